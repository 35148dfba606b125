#include "receiver/session/UsbSession.h"

#include "receiver/session/ChannelWrapperSupport.h"

#include <SessionIceIntf.h>

namespace Receiver {

UsbSession::UsbSession(IDeviceFactoryHolder& session) : m_session(session)
{
    try {
        m_device = OrvUsb::PhysicalUsbDeviceSessionIcePtr::dynamicCast(
            requireDeviceFactory(m_session)->createPhysicalUsbDevice());
        if (!m_device) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
    } catch (const OrvCore::SessionAuthorizeException&) {
        LOG_DEBUG("UsbSession::UsbSession() USB session not authorized!");
        throw;
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("UsbSession::UsbSession() Exception creating usb session. " << ex);
        throw;
    }
    m_device->setIsochReadPacking(true);
}

UsbSession::~UsbSession()
{
    removeFromDeviceFactory(m_session, m_device, "UsbSession::~UsbSession() Exception removing usb session. ");
    m_device = nullptr;
}

std::string UsbSession::getSessionId() const
{
    if (!m_device) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return m_device->getSessionId();
}

} // namespace Receiver
