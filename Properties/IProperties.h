#pragma once

#include "IProperty.h"
#include "IPropertyParser.h"
#include "PropertyTrackerRegistration.h"

#include "utilities/CxxConvert.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QString;

namespace Utilities {

// A property system: the properties of one namespace under a root id, addressed by dotted names
// with or without the root id. Every name N also answers as "N.IsMutable", the companion that
// reads and writes N's mutability.
//
// Threads: tree operations are serialised by the tree's locks; the properties themselves carry no
// lock (see Property).
class IProperties {
public:
    using PropertyMap = std::map<std::string, std::shared_ptr<IProperty>>;
    using PropertyList = std::vector<std::shared_ptr<IProperty>>;
    using Filter = std::function<PropertyList(const PropertyMap&)>;
    using Source = IProperty::Source;

    virtual ~IProperties() = default;

    // Throws Utilities::Exception for an empty name, a name already in the tree (namespaces
    // included) or a companion name.
    virtual void registerProperty(PropertyInfo info, Source source) = 0;
    // False, and nothing changes, when the name already exists.
    virtual bool addProperty(PropertyInfo info, Source source) = 0;
    virtual bool doesPropertyExist(const std::string& name) const = 0;
    // Throws Utilities::Exception "No property registered with name: " and the key.
    virtual std::shared_ptr<IProperty> getProperty(const std::string& name) const = 0;
    // Every property by full name, namespace nodes included.
    virtual PropertyMap properties() const = 0;
    virtual PropertyList filterProperties(Filter filter) const = 0;
    virtual bool isSourceUnrestricted(const Source& source) const = 0;
    // Installs the tracker on the named property until the registration is released. Throws as
    // getProperty does.
    virtual std::shared_ptr<PropertyTrackerRegistration>
    registerForChanges(const std::string& name, std::shared_ptr<IPropertyChangeTracker> tracker) const;
    // Applies every entry named with the root id and "." under the parser's source; an entry that
    // cannot be applied is logged and skipped. Throws Utilities::Exception for a null parser.
    virtual void parseProperties(const std::shared_ptr<IPropertyParser>& parser) = 0;
    virtual std::string getRootId() const = 0;
    virtual std::shared_ptr<IProperty> createProperty(PropertyInfo info, Source source) const = 0;
    virtual std::shared_ptr<IProperties> createSubProperties(std::string subId) const = 0;
    // A refused change is logged at WARN, not thrown; an unknown name throws as getProperty does.
    virtual void setPropertyValue(const std::string& name, const std::string& value, const Source& source) = 0;
    // For a companion name, "1" or "0" for the property's combined mutability.
    virtual std::string getPropertyValue(const std::string& name) const = 0;
    // The tree owns the property; throws as getProperty does.
    virtual IProperty* operator[](const std::string& name) const = 0;
    virtual void removeProperty(const std::string& name) = 0;
    virtual bool hasMutableSuffix(const std::string& name) const = 0;

    // The current value (getPropertyValue) as T: a copy for text, QString from UTF-8, otherwise
    // Cxx::Internal::fromString into a zero value, unchecked (a list of enum names, for example).
    // Throws as getProperty does for an unknown name.
    template <typename T> T get(const std::string& name) const
    {
        T value{};
        Cxx::Internal::fromString<T>()(value, getPropertyValue(name));
        return value;
    }
};

template <> inline std::string IProperties::get<std::string>(const std::string& name) const
{
    return getPropertyValue(name);
}
template <> QString IProperties::get<QString>(const std::string& name) const;

} // namespace Utilities
