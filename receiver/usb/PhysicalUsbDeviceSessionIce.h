#pragma once

#include "core/LegacyProtocol/Session/DeviceSessionIce.h"
#include "receiver/usb/PhysicalUsbDeviceSessionIntf.h"

#include <atomic>

// The receiver's end of the USB channel. USB devices are not forwarded on this platform
// (isSupported is false): the session pairs with the sender's virtual USB device, calls none of
// its operations, and its servant drops every message the sender sends. Threads: the
// framework's.
namespace OrvUsb {

class PhysicalUsbDeviceSessionIce : public OrvCore::DeviceSessionIce<PhysicalUsbDeviceSessionIntf> {
public:
    // Unpaired, with its servant set; a null adapter is allowed.
    static IceUtil::Handle<PhysicalUsbDeviceSessionIce> create(const Ice::CommunicatorPtr& communicator,
                                                               const Ice::ObjectAdapterPtr& adapter);
    static bool isSupported() { return false; }

    // Kept for the wrapper's sake; nothing on this platform reads it.
    void setIsochReadPacking(bool packing) { m_isochReadPacking = packing; }
    bool isochReadPacking() const { return m_isochReadPacking; }

protected:
    PhysicalUsbDeviceSessionIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter);

private:
    std::atomic<bool> m_isochReadPacking{false};
};
typedef IceUtil::Handle<PhysicalUsbDeviceSessionIce> PhysicalUsbDeviceSessionIcePtr;

} // namespace OrvUsb
