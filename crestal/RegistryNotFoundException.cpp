#include "RegistryNotFoundException.h"

#include <utility>

namespace Crestal {

RegistryNotFoundException::RegistryNotFoundException(std::string message) : m_message(std::move(message)) {}

RegistryNotFoundException::~RegistryNotFoundException() = default;

const char* RegistryNotFoundException::what() const noexcept
{
    return m_message.c_str();
}

} // namespace Crestal
