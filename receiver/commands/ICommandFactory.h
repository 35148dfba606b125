#pragma once

#include "receiver/commands/ICommand.h"
#include "receiver/connection/EmbeddedUtilities.h"

#include <memory>
#include <string>

namespace Receiver {

// Makes the commands of one session; the caller owns each command, which must not outlive the
// session.
class ICommandFactory {
public:
    virtual std::shared_ptr<ICommand> createConnectCommand() = 0;
    virtual ~ICommandFactory() = default;
    virtual std::shared_ptr<ICommand> createReconnectCommand(const std::string& cookie) = 0;
    virtual std::shared_ptr<ICommand> createDisconnectCommand(EmbeddedDisconnectReason reason) = 0;
};

} // namespace Receiver
