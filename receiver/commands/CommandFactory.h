#pragma once

#include "receiver/commands/ICommandFactory.h"

#include <memory>

namespace Receiver {

class IMediaControl;
class IReceiverSession;

// The commands of one session, bound to it by reference. The media control is the process's
// control of the media streams; empty for the one registered when a disconnect runs (with none
// registered the disconnect still ends the session). Lives for its caller's scope.
class CommandFactory : public ICommandFactory {
public:
    explicit CommandFactory(IReceiverSession& session, std::shared_ptr<IMediaControl> mediaControl = {});
    std::shared_ptr<ICommand> createConnectCommand() override;
    std::shared_ptr<ICommand> createReconnectCommand(const std::string& cookie) override;
    std::shared_ptr<ICommand> createDisconnectCommand(EmbeddedDisconnectReason reason) override;

private:
    IReceiverSession& m_session;
    std::shared_ptr<IMediaControl> m_mediaControl;
};

} // namespace Receiver
