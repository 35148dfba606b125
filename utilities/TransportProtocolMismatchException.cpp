#include "TransportProtocolMismatchException.h"

namespace Utilities {

TransportProtocolMismatchException::TransportProtocolMismatchException() : Exception("Protocol mismatch (TCP and UDP).")
{
}

} // namespace Utilities
