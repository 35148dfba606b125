#include "core/LegacyProtocol/Receiver/Services/SenderDeviceFactoryProxy.h"

#include <IceUtil/Exception.h>

namespace {

Ice::ObjectPrx notNull(const Ice::ObjectPrx& proxy)
{
    if (!proxy) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return proxy;
}

} // namespace

SenderDeviceFactoryProxy::SenderDeviceFactoryProxy(const Ice::ObjectPrx& proxy)
    : m_session(OrvCore::SenderSessionIceIntfPrx::checkedCast(notNull(proxy)->ice_twoway(), Ice::noExplicitContext))
{
}

const OrvCore::SenderSessionIceIntfPrx& SenderDeviceFactoryProxy::session() const
{
    if (!m_session) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return m_session;
}

Ice::ObjectPrx SenderDeviceFactoryProxy::createVirtualAudioDevice()
{
    return session()->createVirtualAudioDevice(Ice::noExplicitContext);
}
Ice::ObjectPrx SenderDeviceFactoryProxy::createPhysicalMicDevice()
{
    return session()->createPhysicalMicDevice(Ice::noExplicitContext);
}
Ice::ObjectPrx SenderDeviceFactoryProxy::createKeybdMouseDevice()
{
    return session()->createKeybdMouseDevice(Ice::noExplicitContext);
}
Ice::ObjectPrx SenderDeviceFactoryProxy::createPenDevice()
{
    return session()->createPenDevice(Ice::noExplicitContext);
}
Ice::ObjectPrx SenderDeviceFactoryProxy::createVirtualUsbDevice()
{
    return session()->createVirtualUsbDevice(Ice::noExplicitContext);
}
Ice::ObjectPrx SenderDeviceFactoryProxy::createClipboardDevice()
{
    return session()->createClipboardDevice(Ice::noExplicitContext);
}
Ice::ObjectPrx SenderDeviceFactoryProxy::createSmartcardBusTransport()
{
    return session()->createSmartcardBusTransport(Ice::noExplicitContext);
}

std::shared_ptr<ISenderDeviceFactoryProxy> LegacyProtocolAPI::createSenderDeviceFactory(Ice::ObjectPrx proxy)
{
    return std::make_shared<SenderDeviceFactoryProxy>(proxy);
}
