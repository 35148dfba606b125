#pragma once

#include "core/LegacyProtocol/ImageCodec.h"
#include "receiver/connection/IAuthenticationSession.h"

#include <memory>
#include <string>

class IReceiverControlRouter;
class IReceiverVideoRouter;
class IReceiverFloorControlRouter;

namespace SecurityNS {
class ReceiverSecurityContext;
}

// What the connect sequence's own steps need of the session, beside authenticating: where the
// sender's legacy callbacks go, what a reconnect presents, and what authentication leaves with the
// session. Called on the thread running the sequence, except onCodecChanged (see there). The
// session outlives the sequence.
class IConnectSequenceSession : public IAuthenticationSession {
public:
    // The session's receiver of the legacy protocol's callbacks, in its three roles; members are
    // empty for a session without one. The receiver service keeps them weakly.
    struct ReceiverRouters {
        std::shared_ptr<IReceiverControlRouter> control;
        std::shared_ptr<IReceiverVideoRouter> video;
        std::shared_ptr<IReceiverFloorControlRouter> floorControl;
    };
    virtual ReceiverRouters receiverRouters() = 0;

    // The cookie the sender gave for a reconnect; empty when it gave none.
    virtual std::string getReconnectCookie() const = 0;
    virtual void setSenderId(const std::string& senderId) = 0;
    virtual void setSecurityContext(std::shared_ptr<SecurityNS::ReceiverSecurityContext> context) = 0;
    // The video extension changed the connection's active codec; runs on the thread that made the
    // change (an extension thread).
    virtual void onCodecChanged(LegacyProtocol::ImageCodec codec) = 0;
};
