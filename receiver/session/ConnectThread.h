#pragma once

#include "receiver/session/ConnectReconnectThread.h"

#include <exception>

namespace Receiver {

// One connect attempt: waits at the session's connect gate, runs the post-authentication half of
// the connect, and retries once when the sender turns out to have been replaced by a fresh
// instance (after checking that the new instance's certificate is still trusted, since the retry
// resends the stored credentials). Holds the session's connect mutex for its whole body.
class ReceiverSession::ConnectThread : public ReceiverSession::ConnectReconnectThread {
public:
    using ConnectReconnectThread::ConnectReconnectThread;
    void run() override;

private:
    void body();
    // Handles what connectSync threw; retries once after an Ice failure when allowed.
    void handleFailure(const std::exception_ptr& failure, bool mayRetry);
    void retry();
};

} // namespace Receiver
