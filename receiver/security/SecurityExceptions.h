#pragma once

#include "utilities/Exception.h"

#include <ISecurityIntf.h>

#include <cstdint>
#include <string>

// The failures of a security context; what() is the fixed text alone.
namespace SecurityNS {

class StatusException : public Utilities::Exception {
public:
    StatusException(const char* text, SecurityStatus status) : Utilities::Exception(text), m_status(status) {}
    virtual SecurityStatus getSecurityStatus() const { return m_status; }

private:
    SecurityStatus m_status;
};

class NotAuthenticatedException : public StatusException {
public:
    explicit NotAuthenticatedException(SecurityStatus status)
        : StatusException("Receiver could not be authenticated.", status)
    {
    }
};

class NotAuthorizedException : public StatusException {
public:
    explicit NotAuthorizedException(SecurityStatus status)
        : StatusException("Receiver not authorized to connect.", status)
    {
    }
};

class ExpiredCredentialsException : public StatusException {
public:
    ExpiredCredentialsException() : StatusException("Credentials expired.", PasswordChangeRequired) {}
};

class BadSenderSecurityContextException : public StatusException {
public:
    explicit BadSenderSecurityContextException(SecurityStatus status)
        : StatusException("Sender security context failure.", status)
    {
    }
};

class AuthenticationCancelledException : public Utilities::Exception {
public:
    AuthenticationCancelledException() : Utilities::Exception("Authentication cancelled.") {}
};

class SecurityContextException : public Utilities::Exception {
public:
    SecurityContextException(const std::string& text, std::int32_t errorId)
        : Utilities::Exception(text), m_errorId(errorId)
    {
    }
    virtual std::int32_t getErrorId() const { return m_errorId; }

private:
    std::int32_t m_errorId;
};

} // namespace SecurityNS
