#pragma once

#include <ISecurityIntf.h>
#include <ISenderIntf.h>

#include <cstdint>

namespace SecurityNS {

// The outcome of one attempt to authenticate and authorise; always paired with a SecurityStatus.
enum AuthenticationResult : std::int32_t {
    AuthSuccess = 0,
    AuthFailure = 1,
    AuthUnused = 2,
    AuthCancelled = 3,
    AuthNotAuthenticated = 4,
    AuthNotAuthorized = 5,
    AuthHostNotResolved = 6,
    AuthTimedOut = 7,
    AuthTlsFailure = 8
};

struct AuthResult {
    AuthenticationResult result;
    SecurityStatus status;
};

// What secureConnection hands back; sender is set only with (AuthSuccess, Success).
struct SecureConnectionResult {
    AuthenticationResult result = AuthNotAuthenticated;
    SecurityStatus status = SecurityFailure2;
    Sender::ISenderIntfPrx sender;
};

} // namespace SecurityNS
