#pragma once

#include "utilities/EnumParser.h"

#include <cstdint>
#include <ostream>
#include <string>

// The life state of a property: active, or deprecated with the version in which it goes away and
// the name of the property that replaces it. A value type, copied freely; no lock.
class PropertyState {
public:
    CXX_MEMBER_ENUM(State, Active, Deprecated)

    PropertyState() = default;
    PropertyState(State state, std::uint32_t expirationMajor, std::uint32_t expirationMinor,
                  std::uint32_t expirationPatch, std::string replacementName);
    virtual ~PropertyState() = default;

    PropertyState(const PropertyState&) = default;
    PropertyState& operator=(const PropertyState&) = default;
    PropertyState(PropertyState&&) = default;
    PropertyState& operator=(PropertyState&&) = default;

    virtual State getState() const { return m_state; }
    // "major.minor.patch" in decimal.
    virtual std::string getExpirationVersion() const;
    virtual bool isDeprecated() const { return m_state == Deprecated; }
    virtual bool hasReplacement() const { return !m_replacementName.empty(); }
    virtual const std::string& replacement() const { return m_replacementName; }

private:
    State m_state = Active;
    std::uint32_t m_expirationMajor = 0;
    std::uint32_t m_expirationMinor = 0;
    std::uint32_t m_expirationPatch = 0;
    std::string m_replacementName;
};

// "Deprecated[22.2.0]", "Active[0.0.0]".
std::ostream& operator<<(std::ostream& stream, const PropertyState& state);
std::wostream& operator<<(std::wostream& stream, const PropertyState& state);
