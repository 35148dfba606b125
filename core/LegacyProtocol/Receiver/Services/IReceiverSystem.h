#pragma once

#include "core/LegacyProtocol/Receiver/Services/CursorMediaPlaneService.h"
#include "core/LegacyProtocol/Receiver/Services/IReceiverService.h"
#include "core/LegacyProtocol/Receiver/Services/SenderProxies.h"
#include "receiver/connection/contract/ISenderProxy.h"

#include <memory>
#include <string>

// The receiver side of the legacy protocol for one connection: its callback servants, registered
// in the connection's network, and the domain proxies of the sender's objects. Holds no lock: it
// is created, set up and destroyed on its connection's connect and teardown path.
class IReceiverSystem {
public:
    virtual ~IReceiverSystem() = default;
    virtual IReceiverService& receiver() = 0;
    // Throws Utilities::Exception when none was created.
    virtual ICursorMediaPlaneService& cursorMediaPlane() = 0;
    virtual void initializeRemoteProxies(std::shared_ptr<ISenderProxy> senderProxy) = 0;
    virtual std::shared_ptr<ISenderProxy> senderProxy() = 0;
    virtual std::shared_ptr<ICodecProxy> codecProxy() = 0;
    virtual std::shared_ptr<ILensProxy> lensProxy() = 0;
    virtual std::shared_ptr<ISenderDisplayProxy> displayProxy() = 0;
    virtual std::shared_ptr<IStreamControlProxy> streamControlProxy() = 0;
    virtual void createCursorMediaPlane(std::string name) = 0;
    virtual void installReceiverService() = 0;
};
