#pragma once

#include "receiver/session/ReceiverSession.h"
#include "utilities/SyncPulse/SyncPulseThread.h"

namespace Receiver {

// The session's heartbeat: each period, while the session is connected, a oneway sync to the
// sender, started and never waited for. The session outlives it (it stops the thread and waits
// until it is no longer alive before it goes).
class ReceiverSession::SyncPulseThread : public Utilities::SyncPulseThread {
public:
    SyncPulseThread(ReceiverSession& session, int periodMs, const std::string& name);
    // Throws IceUtil::NullHandleException when the session has no oneway sender proxy.
    void sync() override;

private:
    ReceiverSession& m_session;
};

} // namespace Receiver
