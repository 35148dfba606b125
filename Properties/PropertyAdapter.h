#pragma once

#include "IPropertyAdapter.h"

// The adapter over the system stored in PropertiesGlobalAccessor. No state; any thread. A name
// ending in ".IsMutable" writes the property's own mutability flag, as
// PropertiesSystem::setPropertyValue does.
class PropertyAdapter : public Utilities::IPropertyAdapter {
public:
    std::string getInternalProperty(const std::string& name) const override;
    void setInternalProperty(const std::string& name, const std::string& value,
                             Utilities::IProperty::Source source) override;
    std::shared_ptr<Utilities::IProperty> getProperty(const std::string& name) const override;
};
