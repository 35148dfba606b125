#include "Exception.h"

#include <utility>

namespace Utilities {

Exception::Exception() : m_message("Utilities::Exception") {}

Exception::Exception(std::string message) : m_message(std::move(message)) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept
{
    return m_message.c_str();
}

} // namespace Utilities
