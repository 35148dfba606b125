#pragma once

#include "core/LegacyProtocol/Receiver/Services/IReceiverSystem.h"
#include "core/LegacyProtocol/Sender/Services/IReceiverProxy.h"
#include "core/LegacyProtocol/Sender/Services/ISenderSystem.h"
#include "receiver/connection/contract/IConnection.h"

#include <memory>

// Entry points of the legacy protocol layer. Connect-path thread; failures as the created
// classes document.
class LegacyProtocolFactory {
public:
    static std::shared_ptr<IReceiverSystem> createReceiverSystem(IConnection* connection);
    // The sender half of one connection; throws as SenderSystem documents.
    static std::shared_ptr<ISenderSystem> createSenderSystem(IConnection* connection);
    static std::shared_ptr<ICursorMediaPlaneProxy> createCursorMediaPlaneProxy(Ice::ObjectPrx proxy);
    // The receiver's callback object as the sender half sees it; the proxy is narrowed unchecked.
    static std::shared_ptr<IReceiverProxy> createReceiverProxy(const Ice::ObjectPrx& proxy);
};
