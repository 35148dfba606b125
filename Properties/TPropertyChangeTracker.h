#pragma once

#include "IPropertyChangeTracker.h"

#include "utilities/CxxConvert.h"
#include "utilities/EnumParser.h"

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

// A tracker that calls back with the new value converted to T (a copy for text, the enum parser
// for an enum, Cxx::Internal::fromString otherwise, starting from T's zero value and not checked,
// so a text that does not convert passes zero). Either callback may be empty. The callbacks run on
// the thread that changed the property; an enum name the declaration lacks fails as the enum's
// Cxx::defaultValue does, which the property logs.
template <typename T> class TPropertyChangeTracker : public IPropertyChangeTracker {
public:
    using ValueCallback = std::function<void(T)>;
    using MutableCallback = std::function<void(bool)>;

    TPropertyChangeTracker(ValueCallback onValue, std::string id, MutableCallback onMutable = MutableCallback())
        : m_onValue(std::move(onValue)), m_id(std::move(id)), m_onMutable(std::move(onMutable))
    {
    }

    void propertyChanged(const std::string& value) override
    {
        if (m_onValue) {
            m_onValue(convert(value));
        }
    }

    void propertyMutableChanged(bool mutableNow) override
    {
        if (m_onMutable) {
            m_onMutable(mutableNow);
        }
    }

    std::string id() const override { return m_id; }

private:
    static T convert(const std::string& text)
    {
        if constexpr (std::is_same<T, std::string>::value) {
            return text;
        } else if constexpr (std::is_enum<T>::value) {
            return Cxx::getParser<T>().fromString(text);
        } else {
            T value{};
            Cxx::Internal::fromString<T>()(value, text);
            return value;
        }
    }

    ValueCallback m_onValue;
    std::string m_id;
    MutableCallback m_onMutable;
};
