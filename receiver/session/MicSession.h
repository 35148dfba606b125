#pragma once

namespace Receiver {

class IReceiverSession;

// The receiver session's keeper of its microphone channel. Until that channel exists it is a
// null channel: it asks the device factory for nothing and carries nothing. UI thread.
class MicSession {
public:
    explicit MicSession(IReceiverSession& session) : m_session(session) {}
    virtual ~MicSession() = default;
    MicSession(const MicSession&) = delete;
    MicSession& operator=(const MicSession&) = delete;

    IReceiverSession& session() const { return m_session; }

private:
    IReceiverSession& m_session;
};

} // namespace Receiver
