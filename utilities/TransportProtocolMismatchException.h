#pragma once

#include "Exception.h"

namespace Utilities {

// The sender offers none of the video protocols this receiver could use for the connection.
// Its text is always "Protocol mismatch (TCP and UDP)."; the session turns it into the
// connection-type mismatch event.
class TransportProtocolMismatchException : public Exception {
public:
    TransportProtocolMismatchException();
};

} // namespace Utilities
