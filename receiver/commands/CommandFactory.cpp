#include "CommandFactory.h"

#include "receiver/commands/ConnectCommand.h"
#include "receiver/commands/DisconnectCommand.h"
#include "receiver/commands/ReconnectCommand.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

CommandFactory::CommandFactory(IReceiverSession& session, std::shared_ptr<IMediaControl> mediaControl)
    : m_session(session), m_mediaControl(std::move(mediaControl))
{
    LOG_DEBUG("CommandFactory::ctor");
}

std::shared_ptr<ICommand> CommandFactory::createConnectCommand()
{
    LOG_DEBUG("CommandFactory::createConnectCommand");
    return std::make_shared<ConnectCommand>(m_session);
}

std::shared_ptr<ICommand> CommandFactory::createReconnectCommand(const std::string& cookie)
{
    LOG_DEBUG("CommandFactory::createReconnectCommand");
    auto command = std::make_shared<ReconnectCommand>(m_session);
    command->setCookie(cookie);
    return command;
}

std::shared_ptr<ICommand> CommandFactory::createDisconnectCommand(EmbeddedDisconnectReason reason)
{
    LOG_DEBUG("CommandFactory::createDisconnectCommand - reason=" << static_cast<int>(reason));
    auto command = std::make_shared<DisconnectCommand>(m_session, m_mediaControl);
    command->setReason(reason);
    return command;
}

} // namespace Receiver
