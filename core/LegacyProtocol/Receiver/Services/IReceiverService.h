#pragma once

#include "core/LegacyProtocol/Receiver/Services/ReceiverRouters.h"

#include <Ice/Identity.h>

#include <memory>

// The receiver's callback servant as the rest of the receiver sees it: the place to install the
// routers. Each installRouter returns the router it replaces (empty if none), so a temporary
// router can be swapped in and the earlier one restored; an empty argument uninstalls.
// Thread-safe; a router installed during a call takes effect for the next call.
class IReceiverService {
public:
    virtual ~IReceiverService() = default;
    virtual std::weak_ptr<IReceiverControlRouter> installRouter(std::weak_ptr<IReceiverControlRouter> router) = 0;
    virtual std::weak_ptr<IReceiverFloorControlRouter>
    installRouter(std::weak_ptr<IReceiverFloorControlRouter> router) = 0;
    virtual std::weak_ptr<IReceiverVideoRouter> installRouter(std::weak_ptr<IReceiverVideoRouter> router) = 0;
    virtual Ice::Identity ident() = 0;
};
