#pragma once

#include <SenderSessionIceIntf.h>

#include <memory>

// The sender's session object as the receiver's channel framework uses it: one create call per
// device channel, answered with the untyped proxy of the sender's new channel (returned
// unchanged, null included). Built with one checkedCast (a remote request); when the object is no
// sender session every create call throws IceUtil::NullHandleException without contacting the
// sender. Declared Slice exceptions and Ice local exceptions reach the caller unchanged. No lock;
// calls block the caller until the reply.
class ISenderDeviceFactoryProxy {
public:
    virtual ~ISenderDeviceFactoryProxy() = default;
    virtual Ice::ObjectPrx createVirtualAudioDevice() = 0;
    virtual Ice::ObjectPrx createPhysicalMicDevice() = 0;
    virtual Ice::ObjectPrx createKeybdMouseDevice() = 0;
    virtual Ice::ObjectPrx createPenDevice() = 0;
    virtual Ice::ObjectPrx createVirtualUsbDevice() = 0;
    virtual Ice::ObjectPrx createClipboardDevice() = 0;
    virtual Ice::ObjectPrx createSmartcardBusTransport() = 0;
};

class SenderDeviceFactoryProxy : public ISenderDeviceFactoryProxy {
public:
    // A null proxy: IceUtil::NullHandleException.
    explicit SenderDeviceFactoryProxy(const Ice::ObjectPrx& proxy);
    Ice::ObjectPrx createVirtualAudioDevice() override;
    Ice::ObjectPrx createPhysicalMicDevice() override;
    Ice::ObjectPrx createKeybdMouseDevice() override;
    Ice::ObjectPrx createPenDevice() override;
    Ice::ObjectPrx createVirtualUsbDevice() override;
    Ice::ObjectPrx createClipboardDevice() override;
    Ice::ObjectPrx createSmartcardBusTransport() override;

private:
    const OrvCore::SenderSessionIceIntfPrx& session() const;

    OrvCore::SenderSessionIceIntfPrx m_session;
};

namespace LegacyProtocolAPI {
std::shared_ptr<ISenderDeviceFactoryProxy> createSenderDeviceFactory(Ice::ObjectPrx proxy);
}
