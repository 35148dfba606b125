#pragma once

#include "PropertyTrackerRegistration.h"

#include <map>
#include <memory>
#include <string>

namespace Utilities {

// Keeps at most one registration per property name; destroying it releases them all.
class PropertyTrackerManager {
public:
    // Replaces (and so releases) a registration stored under the same property name.
    PropertyTrackerManager& operator+=(std::shared_ptr<PropertyTrackerRegistration> registration);

    std::size_t size() const { return m_registrations.size(); }

private:
    std::map<std::string, std::shared_ptr<PropertyTrackerRegistration>> m_registrations;
};

} // namespace Utilities
