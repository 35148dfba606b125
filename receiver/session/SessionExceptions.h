#pragma once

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

namespace Utilities {

// A connect that cannot go on, with the text shown to the user ("Connection failed.").
class ConnectionFailureException : public Exception {
public:
    using Exception::Exception;
};

} // namespace Utilities
