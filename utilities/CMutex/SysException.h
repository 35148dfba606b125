#pragma once

#include "utilities/Exception.h"

#include <ostream>
#include <string>

namespace Utilities {

// A failed operating-system call, with the system error number that made it fail.
class SysException : public Exception {
public:
    SysException(std::string message, int error);

    virtual int getErr() const;

private:
    int m_error;
};

} // namespace Utilities

// The C library's text for a system error number.
std::string getErrString(int error);

// The message, ": " and the system's text for the error number.
std::ostream& operator<<(std::ostream& stream, const Utilities::SysException& exception);
std::wostream& operator<<(std::wostream& stream, const Utilities::SysException& exception);
