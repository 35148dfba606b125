#pragma once

namespace Receiver {

class IReceiverSession;

// The receiver session's keeper of its USB channel. USB devices are not forwarded on this
// platform, so it is a null channel that only keeps its switch. UI thread.
class UsbSession {
public:
    explicit UsbSession(IReceiverSession& session) : m_session(session) {}
    virtual ~UsbSession() = default;
    UsbSession(const UsbSession&) = delete;
    UsbSession& operator=(const UsbSession&) = delete;

    virtual bool isEnabled() const { return m_enabled; }
    virtual void enable(bool on) { m_enabled = on; }
    IReceiverSession& session() const { return m_session; }

private:
    IReceiverSession& m_session;
    bool m_enabled = true;
};

} // namespace Receiver
