#pragma once

#include "receiver/connection/ConnectExceptions.h"
#include "utilities/Exception.h"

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

} // namespace Receiver
