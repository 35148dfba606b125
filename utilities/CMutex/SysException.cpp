#include "SysException.h"

#include "utilities/Cxx.h"

#include <system_error>
#include <utility>

namespace Utilities {

SysException::SysException(std::string message, int error) : Exception(std::move(message)), m_error(error) {}

int SysException::getErr() const
{
    return m_error;
}

} // namespace Utilities

std::string getErrString(int error)
{
    // The generic category gives the C library's text without strerror's shared buffer.
    return std::error_code(error, std::generic_category()).message();
}

std::ostream& operator<<(std::ostream& stream, const Utilities::SysException& exception)
{
    return stream << exception.what() << ": " << getErrString(exception.getErr());
}

std::wostream& operator<<(std::wostream& stream, const Utilities::SysException& exception)
{
    return stream << Cxx::stringToWstring(exception.what()) << L": "
                  << Cxx::stringToWstring(getErrString(exception.getErr()));
}
