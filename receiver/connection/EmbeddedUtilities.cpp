/*
 * Turns the numeric reasons for a disconnect or a failed connect into fixed English texts, with
 * one switch per enumeration and a shared fallback for numbers that match no enumerator.
 */
#include "receiver/connection/EmbeddedUtilities.h"

namespace Utilities {

namespace {

std::string undefined(int value)
{
    return "undefined value: " + std::to_string(value);
}

} // namespace

std::string EmbeddedUtilities::disconnectReasonToString(EmbeddedDisconnectReason reason)
{
    // There is no default label, so a compiler that checks switches over enumerations can report
    // an enumerator added without a text. An unmatched number leaves the switch and reaches the
    // return after it.
    switch (reason) {
    case EmbeddedDisconnectReason::ClosedByController:
        return "Connection closed by controller";
    case EmbeddedDisconnectReason::ClosedByUser:
        return "Connection closed by user";
    case EmbeddedDisconnectReason::ClosedByReceiver:
        return "Connection closed by receiver";
    case EmbeddedDisconnectReason::ClosedBySender:
        return "Connection closed by sender";
    case EmbeddedDisconnectReason::ConnectionTimeout:
        return "Connection Timeout";
    }
    // The cast is needed because a scoped enumeration does not convert to int by itself.
    return undefined(static_cast<int>(reason));
}

std::string EmbeddedUtilities::connectFailedReasonToString(EmbeddedConnectFailedReason reason)
{
    switch (reason) {
    case EmbeddedConnectFailedReason::AuthenticationFailed:
        return "Authentication failed";
    case EmbeddedConnectFailedReason::PasswordExpired:
        return "Authentication failed (password expired)";
    case EmbeddedConnectFailedReason::AuthorizationFailed:
        return "Authorization failed";
    case EmbeddedConnectFailedReason::AccountLockedOut:
        return "Authorization failed (account locked out)";
    case EmbeddedConnectFailedReason::RemoteConsoleEnabled:
        return "Vantor Remote Console enabled";
    case EmbeddedConnectFailedReason::DnsLookupFailed:
        return "DNS Lookup failed";
    case EmbeddedConnectFailedReason::ConnectTimeout:
        return "Connect Timeout";
    case EmbeddedConnectFailedReason::SwitchTransportFailed:
        return "Failed to switch to Swiftlane";
    }
    // Numbers in the gap between 7 and 14 end here too: 8 gives "undefined value: 8".
    return undefined(static_cast<int>(reason));
}

} // namespace Utilities
