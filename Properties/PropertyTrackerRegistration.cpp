/*
 * Ties a tracker's stay on a property to the life of an object: the constructor installs it and
 * the destructor takes it off.
 */
#include "PropertyTrackerRegistration.h"

#include "utilities/Exception.h"

#include <utility>

namespace Utilities {

PropertyTrackerRegistration::PropertyTrackerRegistration(std::weak_ptr<IProperty> property,
                                                         std::shared_ptr<IPropertyChangeTracker> tracker)
    : m_property(std::move(property))
{
    if (!tracker) {
        throw Exception("Invalid tracker");
    }
    m_trackerId = tracker->id();
    m_tracker = tracker;
    // The locked pointer keeps the property alive through both calls.
    if (const auto watched = m_property.lock()) {
        watched->registerTracker(tracker);
        m_propertyName = watched->getName();
    }
}

PropertyTrackerRegistration::~PropertyTrackerRegistration()
{
    try {
        const auto watched = m_property.lock();
        const auto mine = m_tracker.lock();
        // The id is checked before getTracker asks for it; comparing pointers then tells this
        // tracker from another with an equal id.
        if (watched && mine && watched->isTrackerInstalled(m_trackerId) && watched->getTracker(m_trackerId) == mine) {
            watched->removeTracker(m_trackerId);
        }
    } catch (...) {
        // Ending a registration must not fail; the property is on its way out anyway.
    }
}

} // namespace Utilities
