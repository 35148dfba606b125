#pragma once

#include "IProperty.h"

#include <memory>
#include <string>

namespace Utilities {

// Keeps one tracker installed on one property for as long as the registration exists. Holds the
// property weakly and the tracker weakly too (the property owns it). The destructor removes the
// tracker it installed, when the property still exists and still holds that tracker under the id: a
// later tracker of the same id that replaced it stays. It never throws. Runs on the caller's
// thread; no lock.
class PropertyTrackerRegistration {
public:
    // Throws Utilities::Exception "Invalid tracker" for a null tracker, and the property's refusal
    // for an empty id. A property already gone installs nothing and leaves propertyId() empty.
    PropertyTrackerRegistration(std::weak_ptr<IProperty> property, std::shared_ptr<IPropertyChangeTracker> tracker);
    virtual ~PropertyTrackerRegistration();

    PropertyTrackerRegistration(const PropertyTrackerRegistration&) = delete;
    PropertyTrackerRegistration& operator=(const PropertyTrackerRegistration&) = delete;

    virtual std::string id() const { return m_trackerId; }
    virtual std::string propertyId() const { return m_propertyName; }

private:
    std::weak_ptr<IProperty> m_property;
    std::weak_ptr<IPropertyChangeTracker> m_tracker;
    std::string m_trackerId;
    std::string m_propertyName;
};

} // namespace Utilities
