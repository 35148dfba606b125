#include "SessionControlRouter.h"

#include "receiver/session/ReceiverSession.h"
#include "utilities/Log/LogStream.h"

#include <QSysInfo>

namespace Receiver {

void SessionControlRouter::getPamResponse(const std::vector<LegacyProtocol::PamMessage>& messages,
                                          std::vector<std::string>& responses)
{
    LOG_WARN("the sender's " << messages.size() << " prompts are not answered here");
    responses.assign(messages.size(), std::string());
}

void SessionControlRouter::sync()
{
    m_session.sync();
}

void SessionControlRouter::disconnect()
{
    LOG_INFO("the sender asked to disconnect");
}

void SessionControlRouter::reconnect(const std::string&)
{
    LOG_INFO("the sender asked for a reconnect");
}

void SessionControlRouter::setReconnectCookie(const std::string& cookie)
{
    // The cookie admits a reconnect: it is never logged.
    LOG_DEBUG("");
    m_session.setReconnectCookie(cookie);
}

void SessionControlRouter::getHostName(std::string& name)
{
    name = QSysInfo::machineHostName().toStdString();
}

std::string SessionControlRouter::getVordaReceiverVersion()
{
    return std::string();
}

} // namespace Receiver
