#pragma once

#include "core/LegacyProtocol/Sender/Services/SenderRouters.h"

#include <Ice/Identity.h>

#include <memory>

// The sender's legacy services as the sender's code sees them: the places to install routers.
// Each installRouter returns the router it replaces (empty if none), so a temporary router can be
// swapped in and the earlier one restored; an empty argument uninstalls. Thread-safe: a router
// may be installed while Ice threads dispatch; a request already running keeps the router it
// started with. ident() is the servant's Ice identity, fixed at construction.

class ISenderDisplayService {
public:
    virtual ~ISenderDisplayService() = default;
    virtual std::weak_ptr<ISenderDisplayVideoRouter> installRouter(std::weak_ptr<ISenderDisplayVideoRouter> router) = 0;
    virtual std::weak_ptr<ISenderDisplayPropertiesRouter>
    installRouter(std::weak_ptr<ISenderDisplayPropertiesRouter> router) = 0;
    virtual Ice::Identity ident() = 0;
};

class ICodecService {
public:
    virtual ~ICodecService() = default;
    virtual std::weak_ptr<ICodecRouter> installRouter(std::weak_ptr<ICodecRouter> router) = 0;
    virtual Ice::Identity ident() = 0;
};

class ILensService {
public:
    virtual ~ILensService() = default;
    virtual std::weak_ptr<ILensRouter> installRouter(std::weak_ptr<ILensRouter> router) = 0;
    virtual Ice::Identity ident() = 0;
};

class IStreamControlService {
public:
    virtual ~IStreamControlService() = default;
    virtual std::weak_ptr<IStreamControlRouter> installRouter(std::weak_ptr<IStreamControlRouter> router) = 0;
    virtual Ice::Identity ident() = 0;
};
