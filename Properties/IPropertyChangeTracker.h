#pragma once

#include <string>

// Observer of one property. Called synchronously on the thread that changed the property, in
// ascending order of id among the property's trackers. A tracker that throws is logged by the
// property and does not stop the others.
class IPropertyChangeTracker {
public:
    virtual ~IPropertyChangeTracker() = default;

    // After an accepted change; value is the property's new value.
    virtual void propertyChanged(const std::string& value) = 0;
    // After a change of either mutability switch.
    virtual void propertyMutableChanged(bool mutableNow) = 0;
    // Unique among the trackers of one property.
    virtual std::string id() const = 0;
};
