#pragma once

#include "core/LegacyProtocol/Session/SessionIceImpl.h"
#include "receiver/usb/PhysicalUsbDeviceSessionIntf.h"

#include <PhysicalUsbDeviceSessionIceIntf.h>

// The USB session's servant: the session-level operations come from the framework; a message
// of the sender, of any length, is dropped without an answer or a log line. Ice dispatch threads.
namespace OrvUsb {

class PhysicalUsbDeviceSessionIceImpl : public OrvCore::DeviceSessionIceImpl<PhysicalUsbDeviceSessionIceIntf> {
public:
    using OrvCore::DeviceSessionIceImpl<PhysicalUsbDeviceSessionIceIntf>::DeviceSessionIceImpl;

    void SendMsg(const UsbByteSeq&, const Ice::Current&) override {}
};

} // namespace OrvUsb
