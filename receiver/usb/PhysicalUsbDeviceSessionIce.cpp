#include "receiver/usb/PhysicalUsbDeviceSessionIce.h"

#include "receiver/usb/PhysicalUsbDeviceSessionIceImpl.h"

namespace OrvUsb {

IceUtil::Handle<PhysicalUsbDeviceSessionIce>
PhysicalUsbDeviceSessionIce::create(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter)
{
    IceUtil::Handle<PhysicalUsbDeviceSessionIce> session = new PhysicalUsbDeviceSessionIce(communicator, adapter);
    session->m_servant = new PhysicalUsbDeviceSessionIceImpl(OrvCore::SessionIntfPtr(session.get()));
    return session;
}

PhysicalUsbDeviceSessionIce::PhysicalUsbDeviceSessionIce(const Ice::CommunicatorPtr& communicator,
                                                         const Ice::ObjectAdapterPtr& adapter)
    : OrvCore::DeviceSessionIce<PhysicalUsbDeviceSessionIntf>(communicator, adapter)
{
    m_sessionName = "PhysicalUsbDeviceSessionIce";
    m_enabled = false;
}

} // namespace OrvUsb
