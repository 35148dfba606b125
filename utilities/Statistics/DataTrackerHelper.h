#pragma once

#include "DataTrackerFwd.h"
#include "IDataTracker.h"

#include <memory>
#include <string>
#include <vector>

namespace Utilities {

// What a component keeps to publish its trackers: one node of the statistics tree under the
// component's statistics name (a path below the root), the trackers in the order they were added
// (reached by index), and the removal of the node when the component ends.
//
// No lock: used by its owner's thread or under its owner's lock. Renaming, re-rooting, removal
// and destruction never throw for a node that is gone; an invalid name (beginning or ending with
// ":") throws out of the constructor, setStatisticsName and setStatsRoot.
class DataTrackerHelper {
public:
    DataTrackerHelper();
    // An empty root means the process-wide root.
    DataTrackerHelper(const std::string& name, StatisticsPtr root);
    virtual ~DataTrackerHelper();

    DataTrackerHelper(const DataTrackerHelper&) = delete;
    DataTrackerHelper& operator=(const DataTrackerHelper&) = delete;

    // Moves to a fresh node of the new name; the trackers listed so far are let go.
    void setStatisticsName(const std::string& name);
    // Moves to another root; with an empty name the root itself becomes the node.
    void setStatsRoot(StatisticsPtr root);
    // Takes the node out of the tree; the list of trackers stays.
    void removeCreatedStats();
    std::string statisticsPath() const;
    // The node the trackers are registered in; empty without a name.
    StatisticsPtr statsNode() const { return m_statsNode; }

    // Registers the tracker (not empty) in the node and lists it. Throws Utilities::Exception
    // "No valid stats. Missing Statistics Path" without a node.
    DataTrackerHelper& operator+=(IDataTrackerPtr tracker);
    // The tracker at the index, or a NullDataTracker past the end.
    IDataTrackerPtr operator[](unsigned long index) const;
    // The tracker at the index; std::out_of_range past the end.
    IDataTrackerPtr getDataTracker(unsigned long index) const;

    template <typename T, typename... Args> std::shared_ptr<T> createTracker(const std::string& name, Args... args)
    {
        auto tracker = std::make_shared<T>(name, args...);
        *this += tracker;
        return tracker;
    }

protected:
    StatisticsPtr m_statsNode;

private:
    void dropNode();

    std::string m_statisticsName;
    StatisticsPtr m_statsRoot;
    IDataTrackerPtr m_nullTracker;
    std::vector<IDataTrackerPtr> m_trackers;
};

} // namespace Utilities
