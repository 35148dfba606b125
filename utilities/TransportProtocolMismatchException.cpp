/*
 * Hands the base class its text: the fixed mismatch sentence by default, otherwise the message the
 * thrower gives.
 */
#include "TransportProtocolMismatchException.h"

#include <utility>

namespace Utilities {

TransportProtocolMismatchException::TransportProtocolMismatchException() : Exception("Protocol mismatch (TCP and UDP).")
{
}

TransportProtocolMismatchException::TransportProtocolMismatchException(std::string message)
    : Exception(std::move(message))
{
}

} // namespace Utilities
