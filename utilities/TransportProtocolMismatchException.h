#pragma once

#include "Exception.h"

namespace Utilities {

// The sender offers none of the video protocols this receiver could use for the connection.
// Its text is "Protocol mismatch (TCP and UDP)." unless the thrower gives its own; the session
// turns it into the connection-type mismatch event.
class TransportProtocolMismatchException : public Exception {
public:
    TransportProtocolMismatchException();
    explicit TransportProtocolMismatchException(std::string message);
};

} // namespace Utilities
