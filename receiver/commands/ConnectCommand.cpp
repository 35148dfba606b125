#include "ConnectCommand.h"

#include "receiver/session/IReceiverSession.h"

namespace Receiver {

ConnectCommand::ConnectCommand(IReceiverSession& session) : m_session(session) {}

void ConnectCommand::dispatch()
{
    m_session.connectAsync();
}

} // namespace Receiver
