#pragma once

#include "core/LegacyProtocol/Session/DeviceSessionIce.h"
#include "receiver/channels/DeviceWorker.h"
#include "receiver/channels/IResponseHandler.h"
#include "receiver/channels/SmartcardReceiverSessionIntf.h"

#include <ISmartcardBusTransport.h>

#include <memory>

// The smartcard device session: a null object on this platform. create answers a null handle,
// isSupported false, and every operation does nothing; nothing in the receiver builds one.
namespace Smartcard {

class SmartcardReceiverSessionIce : public IResponseHandler,
                                    public OrvCore::DeviceSessionIce<SmartcardReceiverSessionIntf> {
public:
    SmartcardReceiverSessionIce(std::shared_ptr<DeviceWorker> worker, const Ice::CommunicatorPtr& communicator,
                                const Ice::ObjectAdapterPtr& adapter);

    void onDeviceResponse(const std::vector<unsigned char>&) override {}
    void onHandshakeRequest(const std::vector<unsigned char>&) override {}
    void onDeviceError(int) override {}
    void onCardRemoved() override {}
    void onDeviceRequest(const std::vector<unsigned char>&) override {}
    virtual void onDisconnectBus() {}

    void initBusTransport(const OrvCore::SessionIceIntfPrx&) {}
    void start() {}
    void stop() {}

    static IceUtil::Handle<SmartcardReceiverSessionIce> create(const Ice::CommunicatorPtr& communicator,
                                                               const Ice::ObjectAdapterPtr& adapter);
    static bool isSupported() { return false; }

private:
    std::shared_ptr<DeviceWorker> m_deviceWorker;
    ISmartcardBusTransportPrx m_busTransportPrx;
};
typedef IceUtil::Handle<SmartcardReceiverSessionIce> SmartcardReceiverSessionIcePtr;

} // namespace Smartcard
