#pragma once

#include "receiver/connection/ConnectExceptions.h"
#include "utilities/Exception.h"

#include <string>
#include <utility>

namespace Receiver {

// The connect sequence's failures that were reported on the way (by an event) and only end the
// connect thread quietly.
class AuthenticationException : public Utilities::Exception {
public:
    using Utilities::Exception::Exception;
};

class SwiftlaneSwitchException : public Utilities::Exception {
public:
    using Utilities::Exception::Exception;
};

// The sender answered a desktop the receiver does not take (DesktopSizeLimit). what() is the
// log's text; reason() is what was refused, the size and the limit, for the person.
class DesktopRefusedException : public Utilities::Exception {
public:
    DesktopRefusedException(std::string message, std::string reason)
        : Utilities::Exception(std::move(message)), m_reason(std::move(reason))
    {
    }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_reason;
};

} // namespace Receiver
