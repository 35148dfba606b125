#pragma once

#include "receiver/channels/IDeviceFactoryHolder.h"
#include "receiver/usb/PhysicalUsbDeviceSessionIce.h"

#include <string>

// The receiver session's keeper of its USB channel. USB devices are not forwarded on this
// platform (isSupported is false, so none is built in practice): it pairs a USB device session
// through the factory and keeps its own switch, which reaches no device. Threads as
// AudioSession's (ReceiverSession::withUsbSession).
namespace Receiver {

class UsbSession {
public:
    // Throws what the factory throws: OrvCore::SessionAuthorizeException when the sender refuses
    // the channel (logged at DEBUG), IceUtil::NullHandleException without a factory (logged).
    explicit UsbSession(IDeviceFactoryHolder& session);
    virtual ~UsbSession();
    UsbSession(const UsbSession&) = delete;
    UsbSession& operator=(const UsbSession&) = delete;

    bool isEnabled() const { return m_enabled; }
    void enable(bool on) { m_enabled = on; }
    std::string getSessionId() const;

    static bool isSupported() { return OrvUsb::PhysicalUsbDeviceSessionIce::isSupported(); }
    const OrvUsb::PhysicalUsbDeviceSessionIcePtr& device() const { return m_device; }

private:
    IDeviceFactoryHolder& m_session;
    OrvUsb::PhysicalUsbDeviceSessionIcePtr m_device;
    bool m_enabled = false;
};

} // namespace Receiver
