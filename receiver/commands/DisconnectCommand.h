#pragma once

#include "receiver/commands/ICommand.h"
#include "receiver/connection/EmbeddedUtilities.h"

#include <memory>

namespace Receiver {

class IMediaControl;
class IReceiverSession;

// Disconnects the session for a reason (3, closed by the receiver, until set). On a media-stream
// connection the streams go first: together with the sender's side while the connection is
// healthy and the receiver closes it, on the receiver's side alone when the sender closed it, the
// connection timed out or its status is not ok. An empty media control stands for the one
// registered when the command runs; with none registered that is logged and the session is
// disconnected all the same.
class DisconnectCommand : public ICommand {
public:
    DisconnectCommand(IReceiverSession& session, std::shared_ptr<IMediaControl> mediaControl);
    ~DisconnectCommand() override;
    void dispatch() override;

    void setReason(EmbeddedDisconnectReason reason) { m_reason = reason; }
    void dispatchMediaStreamDisconnect();
    void dispatchSessionDisconnect();

private:
    IReceiverSession& m_session;
    std::shared_ptr<IMediaControl> m_mediaControl;
    EmbeddedDisconnectReason m_reason = EmbeddedDisconnectReason::ClosedByReceiver;
};

} // namespace Receiver
