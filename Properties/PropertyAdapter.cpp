#include "PropertyAdapter.h"

#include "PropertiesGlobalAccessor.h"

#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/SecretMask.h"

std::shared_ptr<Utilities::IProperty> PropertyAdapter::getProperty(const std::string& name) const
{
    return PropertiesGlobalAccessor::Properties()->getProperty(name);
}

std::string PropertyAdapter::getInternalProperty(const std::string& name) const
{
    // The companion name reads the property's lock ("1" or "0"), as the property system does: the
    // value itself would read as a lock that is never open for a text such as "windowed".
    return PropertiesGlobalAccessor::Properties()->getPropertyValue(name);
}

void PropertyAdapter::setInternalProperty(const std::string& name, const std::string& value,
                                          Utilities::IProperty::Source source)
{
    Utilities::IProperties* system = PropertiesGlobalAccessor::Properties();
    const auto property = system->getProperty(name);
    try {
        // The companion name means the property's own lock, as it does for the property system:
        // writing its text into the value would leave the setting open and corrupt it.
        if (system->hasMutableSuffix(name)) {
            bool isMutable = false;
            Cxx::Internal::fromString<bool>()(isMutable, value);
            property->setMutable(isMutable, source);
        } else {
            property->setValue(value, source);
        }
    } catch (const std::exception& e) {
        LOG_DEBUG("Failed to set property: " << name << " with value : " << Utilities::Log::maskIfSecret(name, value)
                                             << ". Reason: " << e.what());
    }
}

namespace Utilities {

std::shared_ptr<IPropertyAdapter> PropertyAdapterFactory::createPropertyAdapter()
{
    return std::make_shared<::PropertyAdapter>();
}

} // namespace Utilities
