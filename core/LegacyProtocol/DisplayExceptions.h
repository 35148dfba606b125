#pragma once

#include "utilities/Exception.h"

#include <string>

// Thrown by the sender display proxy in place of the sender's wire display exceptions; each is
// built from its message text alone.
namespace LegacyProtocol {

class DisplayException : public Utilities::Exception {
public:
    using Utilities::Exception::Exception;
};

class DisplayResolutionNotSupportedException : public DisplayException {
public:
    using DisplayException::DisplayException;
};

class DisplayResolutionNotAuthorizedException : public DisplayException {
public:
    using DisplayException::DisplayException;
};

} // namespace LegacyProtocol
