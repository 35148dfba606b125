#pragma once

#include "IProperty.h"

#include <memory>
#include <string>

namespace Utilities {

// Reads and writes settings by name without holding the property system (see PropertyAdapter).
class IPropertyAdapter {
public:
    virtual ~IPropertyAdapter() = default;

    // Throws as IProperties::getProperty does.
    virtual std::string getInternalProperty(const std::string& name) const = 0;
    // A refused change is logged at DEBUG, not thrown; an unknown name throws.
    virtual void setInternalProperty(const std::string& name, const std::string& value, IProperty::Source source) = 0;
    virtual std::shared_ptr<IProperty> getProperty(const std::string& name) const = 0;

    // The current value as text; throws as getInternalProperty does.
    std::string get(const std::string& name) const { return getInternalProperty(name); }
};

// Makes the adapters over the global property system.
class PropertyAdapterFactory {
public:
    static std::shared_ptr<IPropertyAdapter> createPropertyAdapter();
};

} // namespace Utilities
