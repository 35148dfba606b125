#pragma once

#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <INotificationPlane.h>

namespace KinetraMediaStream {

// The receiver's MediaStream::INotificationPlane: each notice's text goes to the connection as an
// issue (recommendation 2) from the holder's extension object; the code is not used. Ice dispatch
// threads; the connection outlives the servant.
class NotificationServant : public MediaStream::INotificationPlane {
public:
    // Throws Utilities::Exception "Invalid connection supplied" for a holder without a connection.
    explicit NotificationServant(ConnectionHolder holder);

    void notify(Ice::Int reason, const std::string& message, const Ice::Current& current) override;

private:
    ConnectionHolder m_holder;
};

} // namespace KinetraMediaStream
