#pragma once

#include "receiver/channels/IDeviceFactoryHolder.h"
#include "receiver/clipboard/ClipboardDeviceSessionIce.h"

#include <string>

// The receiver session's keeper of its clipboard channel: it asks the device factory for a
// clipboard device session paired with the sender's, registers it with the process's clipboard
// hub (whose local endpoint is the desktop clipboard) and hands it back when destroyed; the
// device session's end tells the hub to drop its endpoint. Threads as AudioSession's
// (ReceiverSession::withClipboardSession).
namespace Receiver {

class ClipboardSession {
public:
    // Throws what the factory throws (IceUtil::NullHandleException without a factory), logged.
    explicit ClipboardSession(IDeviceFactoryHolder& session);
    virtual ~ClipboardSession();
    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;

    virtual void setEnable(bool on);
    // The filter goes to every clipboard endpoint of the process, not only this session's.
    virtual void setFormatFilterString(std::string filter);

    static bool isSupported() { return OrvClipboard::ClipboardDeviceSessionIce::isSupported(); }
    const OrvClipboard::ClipboardDeviceSessionIcePtr& device() const { return m_device; }

private:
    IDeviceFactoryHolder& m_session;
    OrvClipboard::ClipboardDeviceSessionIcePtr m_device;
};

} // namespace Receiver
