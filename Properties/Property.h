#pragma once

#include "IProperty.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Utilities {

class IProperties;

// The plain property. Created by a property system, which it asks one question: whether a source
// is unrestricted (see IProperties::isSourceUnrestricted).
//
// Threads: every operation may be called from any thread (the UI thread, the automation
// interface's Ice threads, start-up code). Two locks guard a property:
// - the state lock, held only while the value, flags, source or tracker map are read or written,
//   never while anything outside the property runs, so a read never waits for a tracker;
// - the change lock (recursive), held by a change from its rights check to the end of its
//   notifications. Changes of one property are therefore serialised: its trackers never run at the
//   same time on two threads, and they see the changes in the order in which they were stored.
// Trackers run on the calling thread under the change lock. A tracker may change this property
// again on the same thread (the lock is recursive) and may change other properties, but must not
// wait for another thread that could itself be changing this property. The owner's rights answer
// is asked before the change lock is taken, so a change never holds it while the property tree
// is locked.
//
// Trackers: notified in ascending id order over a snapshot of the installed trackers, so a tracker
// may install or remove trackers of the same property while it runs (the change takes effect from
// the next notification). A tracker that throws is logged at ERROR and the remaining trackers are
// still called: the stored value or flag and what every other tracker has seen stay in step.
class Property : public IProperty {
public:
    // Throws Utilities::Exception "Invalid properties pointer" for a null owner and "Empty name
    // supplied" for an empty name. The owner is not owned and must outlive the property's use.
    Property(const IProperties* owner, PropertyInfo info, Source source);

    std::string getValue() const override;
    std::string getDefaultValue() const override { return m_defaultValue; }
    std::string getName() const override { return m_name; }
    bool isMutable() const override;
    Source getSource() const override;
    PropertyState getState() const override;
    PropertyInfo getPropertyInfo() const override;

    // "$(inherit)" (also with braces, or mixed) stands for the current value; an empty result
    // means the default. An unchanged result returns at once, before any rights check.
    void setValue(std::string value, const Source& source) override;
    void setMutable(bool isMutable, const Source& source) override;
    void setControlMutable(bool controlMutable) override;

    std::shared_ptr<IPropertyChangeTracker> getTracker(const std::string& id) const override;
    bool isTrackerInstalled(const std::string& id) const override;
    void registerTracker(std::shared_ptr<IPropertyChangeTracker> tracker) override;
    void removeTracker(const std::string& id) override;

    bool canSourceChangeProperty(const Source& source) const;
    // Every inheritance marker replaced by the current value, taken literally.
    std::string handleInheritance(const std::string& value) const;
    std::string handleReset(const std::string& value) const;

private:
    using Trackers = std::map<std::string, std::shared_ptr<IPropertyChangeTracker>>;
    using TrackerList = std::vector<std::shared_ptr<IPropertyChangeTracker>>;

    // The three below need the state lock held.
    std::string resolveLocked(const std::string& value) const;
    bool isMutableLocked() const { return m_info.isMutable && m_controlMutable; }
    TrackerList trackersLocked() const;

    template <typename Call> void notifyTrackers(const TrackerList& trackers, Call call) const;
    void warnIfDeprecated() const;

    const IProperties* m_owner;
    // Fixed at construction, so read without a lock.
    const std::string m_name;
    const std::string m_defaultValue;
    const PropertyState m_state;

    mutable std::mutex m_stateMutex;
    mutable std::recursive_mutex m_changeMutex;
    PropertyInfo m_info;
    Source m_source;
    Trackers m_trackers;
    bool m_controlMutable = true;
};

} // namespace Utilities
