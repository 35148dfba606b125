#include "IProperties.h"

#include <QString>

namespace Utilities {

std::shared_ptr<PropertyTrackerRegistration>
IProperties::registerForChanges(const std::string& name, std::shared_ptr<IPropertyChangeTracker> tracker) const
{
    return std::make_shared<PropertyTrackerRegistration>(getProperty(name), std::move(tracker));
}

} // namespace Utilities

template <> QString Utilities::IProperties::get<QString>(const std::string& name) const
{
    return QString::fromStdString(getPropertyValue(name));
}
