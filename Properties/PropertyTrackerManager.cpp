/*
 * Stores each registration under its property's name, ignoring null, so a second one for that name
 * releases the first.
 */
#include "PropertyTrackerManager.h"

#include <utility>

namespace Utilities {

PropertyTrackerManager& PropertyTrackerManager::operator+=(std::shared_ptr<PropertyTrackerRegistration> registration)
{
    if (registration) {
        std::string name = registration->propertyId();
        m_registrations[std::move(name)] = std::move(registration);
    }
    return *this;
}

} // namespace Utilities
