#pragma once

#include "core/LegacyProtocol/Sender/Services/IReceiverProxy.h"
#include "core/LegacyProtocol/Sender/Services/ISenderDeviceFactory.h"
#include "core/LegacyProtocol/Sender/Services/ISenderServices.h"

#include <memory>

// The sender half of the legacy protocol for one connection: the sender's display, stream-control,
// codec and lens services and its device factory, registered in the connection's network, and,
// once the receiver has registered its callback object, the proxy through which the sender's code
// calls the receiver back. Through the accessors the sender's code installs its routers.
// Threads: any; receiverRegistered and receiverProxy may run concurrently. The accessors return
// objects that live as long as the system.
class ISenderSystem {
public:
    virtual ~ISenderSystem() = default;
    // Takes the proxy registered as remote service "Receiver"; a second call replaces the first.
    // Utilities::Exception when the network is no IceNetwork or nothing is registered.
    virtual void receiverRegistered() = 0;
    virtual ISenderDisplayService& senderDisplay() = 0;
    virtual IStreamControlService& streamControl() = 0;
    virtual ICodecService& codecControl() = 0;
    virtual ILensService& lensControl() = 0;
    virtual ISenderDeviceFactory& deviceFactory() = 0;
    // Empty before a successful receiverRegistered.
    virtual std::shared_ptr<IReceiverProxy> receiverProxy() = 0;
};
