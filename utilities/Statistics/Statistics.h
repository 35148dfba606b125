#pragma once

#include "DataTrackerFwd.h"
#include "IDataTracker.h"
#include "utilities/NamespaceTree/NamespaceTreeNode.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace Utilities {

// One node of the statistics tree (delimiter ":"): the data trackers registered in it, by key.
// The tree stores and finds trackers and formats no text; readers ask the trackers for numbers.
// Every node lives in a shared pointer from the moment it is made (use create).
//
// Threads: every operation holds this node's recursive lock for its whole run; the read-outs
// lock each node they visit, parent before child. A tracker handed out is used without the
// node's lock (trackers lock themselves) and stays usable after it leaves the tree.
class Statistics : public NamespaceTreeNode<Statistics>, public std::enable_shared_from_this<Statistics> {
    struct Private {};

public:
    using TrackerMap = std::unordered_map<std::string, IDataTrackerPtr>;
    using NodeMap = std::unordered_map<std::string, StatisticsPtr>;

    Statistics(Private, const std::string& name, const std::string& path);

    // A new root whose name and path are both name (or the given path).
    static StatisticsPtr create(const std::string& name);
    static StatisticsPtr create(const std::string& name, std::string path);

    StatisticsPtr createNode(const std::string& name, const std::string& path) override;
    static std::string delimiter();

    // Make and store a tracker under name, replacing a tracker under that key. The trackers'
    // constructor exceptions pass out unchanged and nothing is stored.
    virtual DataTrackerPtr createDataTracker(const std::string& name, Math::IMovingAveragePtr averager,
                                             ITimerPtr timer);
    virtual ExecutionDataTrackerPtr createExecutionDataTracker(const std::string& name,
                                                               Math::IMovingAveragePtr averager, ITimerPtr timer,
                                                               double measurementWindowMs, double updateRateWindowMs);
    // Stores the tracker under its getId(), replacing a tracker under that key.
    virtual void addDataTracker(IDataTrackerPtr tracker);

    // This node's own map only: a key is not a path. Throws Utilities::Exception for a missing
    // key, and getDataTracker also for a tracker that is not a DataTracker.
    IDataTrackerPtr getIDataTracker(const std::string& key) const;
    DataTrackerPtr getDataTracker(const std::string& key) const;
    bool deleteDataTracker(const std::string& key);
    TrackerMap getAllDataTrackers() const;

    // Trackers by full path ("Root:node:key") of this node and every node below it.
    TrackerMap getTrackerTree() const;
    // This node and every node below it, by statistics path.
    NodeMap getStatisticsTree();

    void recurseGetAllDataTrackers(const std::string& prefix, TrackerMap& result) const;
    void recurseGetStatsTree(const std::string& prefix, NodeMap& result);

private:
    TrackerMap m_dataTrackers;
};

} // namespace Utilities
