#pragma once

#include <string>

// What authenticating a connection needs of its session: the authenticator the user chose and
// the handlers of the security context's prompts and progress. The handlers run on the thread
// that authenticates (the connector or the reconnect thread) and must have filled their reference
// arguments when they return; the session hands the prompts to the UI thread and waits. The
// session outlives every authentication of its connections.
class IAuthenticationSession {
public:
    virtual ~IAuthenticationSession() = default;

    // The authenticator plug-in the user chose, as UTF-8 text; empty or "default" for none.
    virtual std::string authenticatorId() const = 0;

    virtual void slotGetUsernamePassword(bool& result) = 0;
    virtual void slotGetUsernamePassword(bool& result, std::string& username, std::string& password) = 0;
    virtual void slotGetNewPassword(std::string hostname, bool& result, std::string& username, std::string& oldPassword,
                                    std::string& newPassword) = 0;
    virtual void slotPasswordChangeRequired() = 0;
    virtual void slotPasswordChangeFailure() = 0;
    virtual void slotOldPasswordInvalid() = 0;
    virtual void slotNewPasswordTooShort() = 0;
    virtual void slotStatusAuthorizing() = 0;
    virtual void slotStatusAuthenticating() = 0;
    virtual void slotStatusAuthorized() = 0;
    virtual void slotStatusAuthenticated() = 0;
};
