#pragma once

#include "IPropertyChangeTracker.h"
#include "PropertyInfo.h"
#include "PropertyState.h"

#include "utilities/EnumParser.h"

#include <memory>
#include <string>

class QString;

namespace Utilities {

// One setting: a dotted name, a text value with its default, the source of the value, two
// mutability switches (its own, and the control switch the property tree drives) and trackers.
// Implementations may be called from any thread; Property says which locks it takes and under
// which its trackers run.
class IProperty {
public:
    // Who supplied a value; decides whether a change of a locked property is allowed.
    CXX_MEMBER_ENUM(Source, CODE, ADMIN_CONFIG, AUTOMATIONAPI, COMMANDLINE, USER_CONFIG, ARCHIVE, USER_INTERACTION,
                    DEFAULT, OTHER)

    virtual ~IProperty() = default;

    virtual std::string getValue() const = 0;
    virtual std::string getDefaultValue() const = 0;
    virtual std::string getName() const = 0;
    // Own flag AND control flag.
    virtual bool isMutable() const = 0;
    virtual Source getSource() const = 0;
    virtual PropertyState getState() const = 0;
    virtual PropertyInfo getPropertyInfo() const = 0;
    // Throws Utilities::Exception when the source may not change the value.
    virtual void setValue(std::string value, const Source& source) = 0;
    // Throws Utilities::Exception when the source may not change the mutability.
    virtual void setMutable(bool isMutable, const Source& source) = 0;
    virtual void setControlMutable(bool controlMutable) = 0;
    // Throws Utilities::Exception when no tracker has the id.
    virtual std::shared_ptr<IPropertyChangeTracker> getTracker(const std::string& id) const = 0;
    virtual bool isTrackerInstalled(const std::string& id) const = 0;
    // Replaces a tracker of the same id. Throws Utilities::Exception for a null tracker or an empty id.
    virtual void registerTracker(std::shared_ptr<IPropertyChangeTracker> tracker) = 0;
    virtual void removeTracker(const std::string& id) = 0;

    // The value converted to T (bool, int, a list of texts or of ints, blank-separated). A value that
    // does not convert is logged at WARN and the default's conversion is returned instead; the
    // stored value stays. Throws as getDefaultValueAs when the default does not convert either.
    template <typename T> T getValueAs() const;
    // The default converted to T (as getValueAs, or QString from UTF-8). Throws Utilities::Exception
    // "Failed to convert to required type. ..." when it does not convert.
    template <typename T> T getDefaultValueAs() const;
};

template <> QString IProperty::getDefaultValueAs<QString>() const;

} // namespace Utilities
