#pragma once

#include "utilities/Exception.h"

#include <string>

namespace OrvDisplayInt {

// A failure to describe the local displays; the message is the whole text.
class DisplaysException : public Utilities::Exception {
public:
    explicit DisplaysException(std::string message);
    ~DisplaysException() override;
};

} // namespace OrvDisplayInt
