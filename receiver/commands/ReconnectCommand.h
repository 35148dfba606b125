#pragma once

#include "receiver/commands/ICommand.h"

#include <string>

namespace Receiver {

class IReceiverSession;

// Reconnects the session with the sender's reconnect cookie. The cookie is a credential: it is
// never written to the log.
class ReconnectCommand : public ICommand {
public:
    explicit ReconnectCommand(IReceiverSession& session);
    void dispatch() override;
    virtual void setCookie(const std::string& cookie);

private:
    IReceiverSession& m_session;
    std::string m_cookie;
};

} // namespace Receiver
