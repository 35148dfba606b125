#include "IProperty.h"

#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/SecretMask.h"

#include <QString>

#include <vector>

namespace Utilities {

template <typename T> T IProperty::getDefaultValueAs() const
{
    T value{};
    const std::string text = getDefaultValue();
    if (!Cxx::Internal::fromString<T>()(value, text)) {
        throw Exception("Failed to convert to required type. Property[" + getName() + "],Value[" +
                        Log::maskIfSecret(getName(), text) + "]");
    }
    return value;
}

template <typename T> T IProperty::getValueAs() const
{
    T value{};
    const std::string text = getValue();
    if (Cxx::Internal::fromString<T>()(value, text)) {
        return value;
    }
    LOG_WARN("The property value seems to be invalid. Property["
             << getName() << "], Value[" << Log::maskIfSecret(getName(), text) << "]. Reverting to default.");
    return getDefaultValueAs<T>();
}

template <> QString IProperty::getDefaultValueAs<QString>() const
{
    return QString::fromStdString(getDefaultValue());
}

template bool IProperty::getValueAs<bool>() const;
template int IProperty::getValueAs<int>() const;
template std::vector<std::string> IProperty::getValueAs<std::vector<std::string>>() const;
template std::vector<int> IProperty::getValueAs<std::vector<int>>() const;
template bool IProperty::getDefaultValueAs<bool>() const;
template int IProperty::getDefaultValueAs<int>() const;
template std::vector<std::string> IProperty::getDefaultValueAs<std::vector<std::string>>() const;
template std::vector<int> IProperty::getDefaultValueAs<std::vector<int>>() const;

} // namespace Utilities
