#pragma once

#include "IProperty.h"

#include <map>
#include <memory>
#include <string>

namespace Utilities {

class IProperties;

// The plain property. Created by a property system, which it asks one question: whether a source
// is unrestricted (see IProperties::isSourceUnrestricted).
//
// Threads: no lock of its own; values are set on the UI thread, the automation interface's
// threads and start-up code, and trackers run on the calling thread inside the change.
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

    std::string getValue() const override { return m_info.value; }
    std::string getDefaultValue() const override { return m_defaultValue; }
    std::string getName() const override { return m_info.name; }
    bool isMutable() const override { return m_info.isMutable && m_controlMutable; }
    Source getSource() const override { return m_source; }
    PropertyState getState() const override { return m_info.state; }
    PropertyInfo getPropertyInfo() const override { return m_info; }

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

    template <typename Call> void notifyTrackers(const char* what, Call call) const;
    void warnIfDeprecated() const;

    const IProperties* m_owner;
    PropertyInfo m_info;
    std::string m_defaultValue;
    Source m_source;
    Trackers m_trackers;
    bool m_controlMutable = true;
};

} // namespace Utilities
