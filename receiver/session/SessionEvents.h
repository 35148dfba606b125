#pragma once

#include "core/LegacyProtocol/LegacyProtocolTypes.h"
#include "utilities/CustomEvent.h"

#include <cstdint>
#include <string>
#include <utility>

// The outcomes a session's threads hand to the UI thread. Each is a Qt event of its own type; the
// poster allocates it and Qt's queue owns it once posted.
namespace Receiver {

class ConnectedEvent : public Utilities::CustomEvent<ConnectedEvent> {
public:
    explicit ConnectedEvent(LegacyProtocol::DisplaySize size) : m_size(size) {}
    LegacyProtocol::DisplaySize size() const { return m_size; }

private:
    LegacyProtocol::DisplaySize m_size;
};

class ReconnectedEvent : public Utilities::CustomEvent<ReconnectedEvent> {
public:
    explicit ReconnectedEvent(LegacyProtocol::DisplaySize size) : m_size(size) {}
    LegacyProtocol::DisplaySize size() const { return m_size; }

private:
    LegacyProtocol::DisplaySize m_size;
};

class ConnectFailureNotAuthorizedEvent : public Utilities::CustomEvent<ConnectFailureNotAuthorizedEvent> {
public:
    explicit ConnectFailureNotAuthorizedEvent(std::int32_t status) : m_status(status) {}
    std::int32_t status() const { return m_status; }

private:
    std::int32_t m_status;
};

class ConnectFailedEvent : public Utilities::CustomEvent<ConnectFailedEvent> {
public:
    // The code of a certificate the receiver did not accept.
    static constexpr std::int32_t kCertificateVerificationFailed = 8;
    explicit ConnectFailedEvent(std::int32_t code) : m_code(code) {}
    std::int32_t code() const { return m_code; }

private:
    std::int32_t m_code;
};

// A connect, or a reconnect when reconnecting, ended because the receiver refused what the sender
// offered; reason says what, for the person.
class ConnectRefusedEvent : public Utilities::CustomEvent<ConnectRefusedEvent> {
public:
    explicit ConnectRefusedEvent(std::string reason, bool reconnecting = false)
        : m_reason(std::move(reason)), m_reconnecting(reconnecting)
    {
    }
    const std::string& reason() const { return m_reason; }
    bool reconnecting() const { return m_reconnecting; }

private:
    std::string m_reason;
    bool m_reconnecting;
};

class ConnectFailureConnectTimeoutEvent : public Utilities::CustomEvent<ConnectFailureConnectTimeoutEvent> {};
class ConnectFailureUnknownEvent : public Utilities::CustomEvent<ConnectFailureUnknownEvent> {};
class ConnectFailureNotAuthenticatedEvent : public Utilities::CustomEvent<ConnectFailureNotAuthenticatedEvent> {};
class ConnectFailureDnsLookupEvent : public Utilities::CustomEvent<ConnectFailureDnsLookupEvent> {};
class AuthenticationCancelledEvent : public Utilities::CustomEvent<AuthenticationCancelledEvent> {};
class ConnectFailureSwiftlaneSwitchTimeoutEvent
    : public Utilities::CustomEvent<ConnectFailureSwiftlaneSwitchTimeoutEvent> {};
class DisconnectEvent : public Utilities::CustomEvent<DisconnectEvent> {};
class CodecTypeMismatchEvent : public Utilities::CustomEvent<CodecTypeMismatchEvent> {};
class ConnectionTypeMismatchEvent : public Utilities::CustomEvent<ConnectionTypeMismatchEvent> {};
class UnableToConnectEvent : public Utilities::CustomEvent<UnableToConnectEvent> {};
class ReconnectingErrorEvent : public Utilities::CustomEvent<ReconnectingErrorEvent> {};

} // namespace Receiver
