#include "ReconnectCommand.h"

#include "receiver/session/IReceiverSession.h"

namespace Receiver {

ReconnectCommand::ReconnectCommand(IReceiverSession& session) : m_session(session) {}

void ReconnectCommand::dispatch()
{
    m_session.reconnect(m_cookie);
}

void ReconnectCommand::setCookie(const std::string& cookie)
{
    m_cookie = cookie;
}

} // namespace Receiver
