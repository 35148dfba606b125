#include "IProperties.h"

namespace Utilities {

std::shared_ptr<PropertyTrackerRegistration>
IProperties::registerForChanges(const std::string& name, std::shared_ptr<IPropertyChangeTracker> tracker) const
{
    return std::make_shared<PropertyTrackerRegistration>(getProperty(name), std::move(tracker));
}

} // namespace Utilities
