#include "receiver/usb/PhysicalUsbDeviceSessionIce.h"

#include "core/LegacyProtocol/Session/SessionIceImpl.h"

#include <PhysicalUsbDeviceSessionIceIntf.h>

namespace OrvUsb {
namespace {

class NullUsbServant : public OrvCore::DeviceSessionIceImpl<PhysicalUsbDeviceSessionIceIntf> {
public:
    using OrvCore::DeviceSessionIceImpl<PhysicalUsbDeviceSessionIceIntf>::DeviceSessionIceImpl;

    void SendMsg(const UsbByteSeq&, const Ice::Current&) override {}
};

} // namespace

IceUtil::Handle<PhysicalUsbDeviceSessionIce>
PhysicalUsbDeviceSessionIce::create(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter)
{
    IceUtil::Handle<PhysicalUsbDeviceSessionIce> session = new PhysicalUsbDeviceSessionIce(communicator, adapter);
    session->m_servant = new NullUsbServant(OrvCore::SessionIntfPtr(session.get()));
    return session;
}

PhysicalUsbDeviceSessionIce::PhysicalUsbDeviceSessionIce(const Ice::CommunicatorPtr& communicator,
                                                         const Ice::ObjectAdapterPtr& adapter)
    : OrvCore::DeviceSessionIce<PhysicalUsbDeviceSessionIntf>(communicator, adapter)
{
    m_sessionName = "PhysicalUsbDeviceSessionIce";
}

} // namespace OrvUsb
