#include "PropertyAdapter.h"

#include "PropertiesGlobalAccessor.h"

#include "utilities/Log/LogStream.h"
#include "utilities/Log/SecretMask.h"

std::shared_ptr<Utilities::IProperty> PropertyAdapter::getProperty(const std::string& name) const
{
    return PropertiesGlobalAccessor::Properties()->getProperty(name);
}

std::string PropertyAdapter::getInternalProperty(const std::string& name) const
{
    return getProperty(name)->getValue();
}

void PropertyAdapter::setInternalProperty(const std::string& name, const std::string& value,
                                          Utilities::IProperty::Source source)
{
    const auto property = getProperty(name);
    try {
        property->setValue(value, source);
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
