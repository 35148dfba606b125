#pragma once

#include <string>

// Why a session ended: carried by the disconnect command and the session's disconnected
// notifications.
enum class EmbeddedDisconnectReason : int {
    ClosedByController = 1,
    ClosedByUser = 2,
    ClosedByReceiver = 3,
    ClosedBySender = 4,
    ConnectionTimeout = 5
};

// Why a connect failed: carried by the session's connect-failure notifications. Senders number
// the transport switch 14; nothing lies between 7 and 14.
enum class EmbeddedConnectFailedReason : int {
    AuthenticationFailed = 1,
    PasswordExpired = 2,
    AuthorizationFailed = 3,
    AccountLockedOut = 4,
    RemoteConsoleEnabled = 5,
    DnsLookupFailed = 6,
    ConnectTimeout = 7,
    SwitchTransportFailed = 14
};

namespace Utilities {

// The texts shown to the user and handed to the automation interface. A value outside the
// tables gives "undefined value: " and the value in decimal. Any thread.
class EmbeddedUtilities {
public:
    static std::string disconnectReasonToString(EmbeddedDisconnectReason reason);
    static std::string connectFailedReasonToString(EmbeddedConnectFailedReason reason);
};

} // namespace Utilities
