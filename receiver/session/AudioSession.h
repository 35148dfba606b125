#pragma once

namespace Receiver {

class IReceiverSession;

// The receiver session's keeper of its audio playback channel. Until that channel exists it is a
// null channel: it asks the device factory for nothing and carries nothing. UI thread.
class AudioSession {
public:
    explicit AudioSession(IReceiverSession& session) : m_session(session) {}
    virtual ~AudioSession() = default;
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    IReceiverSession& session() const { return m_session; }

private:
    IReceiverSession& m_session;
};

} // namespace Receiver
