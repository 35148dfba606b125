#pragma once

#include "receiver/session/ConnectReconnectThread.h"

#include <string>

namespace Receiver {

// One reconnect with the cookie the sender handed out: waits for a restarted sender, checks that
// its certificate is still trusted (the reconnect resends stored credentials), then runs the
// session's reconnect. Holds the session's connect mutex for its whole body; leaves the session's
// reconnecting state when it ends.
class ReceiverSession::ReconnectThread : public ReceiverSession::ConnectReconnectThread {
public:
    ReconnectThread(ReceiverSession& session, std::string cookie);
    void run() override;

    const std::string& cookie() const { return m_cookie; }

private:
    void body();

    const std::string m_cookie;
};

} // namespace Receiver
