#pragma once

#include "core/LegacyProtocol/Session/DeviceSessionIce.h"
#include "receiver/usb/PhysicalUsbDeviceSessionIntf.h"

// The receiver's end of the USB channel. USB devices are not forwarded on this platform: the
// session pairs with the sender's virtual USB device and its servant drops every message the
// sender sends. Threads: the framework's.
namespace OrvUsb {

class PhysicalUsbDeviceSessionIce : public OrvCore::DeviceSessionIce<PhysicalUsbDeviceSessionIntf> {
public:
    // Unpaired, with its servant set; a null adapter is allowed.
    static IceUtil::Handle<PhysicalUsbDeviceSessionIce> create(const Ice::CommunicatorPtr& communicator,
                                                               const Ice::ObjectAdapterPtr& adapter);

protected:
    PhysicalUsbDeviceSessionIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter);
};
typedef IceUtil::Handle<PhysicalUsbDeviceSessionIce> PhysicalUsbDeviceSessionIcePtr;

} // namespace OrvUsb
