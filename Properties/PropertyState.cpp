/*
 * Turns a property's life state into text; both stream operators go through one helper, so narrow
 * and wide output read the same.
 */
#include "PropertyState.h"

#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"

#include <utility>

PropertyState::PropertyState(State state, std::uint32_t expirationMajor, std::uint32_t expirationMinor,
                             std::uint32_t expirationPatch, std::string replacementName)
    : m_state(state), m_expirationMajor(expirationMajor), m_expirationMinor(expirationMinor),
      m_expirationPatch(expirationPatch), m_replacementName(std::move(replacementName))
{
}

std::string PropertyState::getExpirationVersion() const
{
    const Cxx::Internal::toString<unsigned int> text;
    // The numbers 22, 2 and 0 give "22.2.0". A default state gives "0.0.0", so an active property
    // prints a version too.
    return text(m_expirationMajor) + "." + text(m_expirationMinor) + "." + text(m_expirationPatch);
}

namespace {

std::string printed(const PropertyState& state)
{
    return Cxx::getParser<PropertyState::State>().toString(state.getState()) + "[" + state.getExpirationVersion() + "]";
}

} // namespace

std::ostream& operator<<(std::ostream& stream, const PropertyState& state)
{
    return stream << printed(state);
}

std::wostream& operator<<(std::wostream& stream, const PropertyState& state)
{
    // The text is built narrow and then appended to the wide stream.
    Utilities::Log::appendNarrow(stream, printed(state));
    return stream;
}
