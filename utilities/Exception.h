#pragma once

#include <exception>
#include <string>

namespace Utilities {

// Base of the program's exceptions: one message text, formed by the thrower (usually the
// qualified method name, " - " and the detail).
class Exception : public std::exception {
public:
    Exception();
    explicit Exception(std::string message);
    ~Exception() override;

    const char* what() const noexcept override;

private:
    std::string m_message;
};

} // namespace Utilities
