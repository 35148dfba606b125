#pragma once

#include "utilities/Exception.h"

#include <string>

// The failures of dialling a sender's security service and vetting its authenticator, as the
// Ice facade translates Ice's own. Each carries one fixed message text (a connect failure may
// carry its own).
namespace Utilities {

class DnsLookupFailureException : public Exception {
public:
    DnsLookupFailureException() : Exception("DNS Lookup failed.") {}
};

class ConnectTimeoutException : public Exception {
public:
    ConnectTimeoutException() : Exception("Connection timed out.") {}
};

// A connect that cannot go on; without a text it says what the user is shown.
class ConnectionFailureException : public Exception {
public:
    ConnectionFailureException() : Exception("Connection failed.") {}
    explicit ConnectionFailureException(const std::string& message) : Exception(message) {}
};

class SecurityException : public Exception {
public:
    SecurityException() : Exception("Security Exception") {}
};

class ProtocolException : public Exception {
public:
    ProtocolException() : Exception("Protocol Exception") {}
};

class OperationNotSupportedException : public Exception {
public:
    OperationNotSupportedException() : Exception("Operation not supported.") {}
};

class UnhandledIceException : public Exception {
public:
    UnhandledIceException() : Exception("Unhandled Ice Exception") {}
};

class AuthenticatorNotFoundException : public Exception {
public:
    explicit AuthenticatorNotFoundException(const std::string& where)
        : Exception(where + " - Authenticator unavailable with the sender")
    {
    }
};

} // namespace Utilities
