#pragma once

namespace Receiver {

class IReceiverSession;

// The receiver session's keeper of its clipboard channel. Until that channel exists it is a
// null channel: it asks the device factory for nothing and carries nothing. UI thread.
class ClipboardSession {
public:
    explicit ClipboardSession(IReceiverSession& session) : m_session(session) {}
    virtual ~ClipboardSession() = default;
    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;

    IReceiverSession& session() const { return m_session; }

private:
    IReceiverSession& m_session;
};

} // namespace Receiver
