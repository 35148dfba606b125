#pragma once

#include "receiver/commands/ICommand.h"

namespace Receiver {

class IReceiverSession;

// Starts the session's connect and returns; the session ignores it while connected or
// connecting.
class ConnectCommand : public ICommand {
public:
    explicit ConnectCommand(IReceiverSession& session);
    void dispatch() override;

private:
    IReceiverSession& m_session;
};

} // namespace Receiver
