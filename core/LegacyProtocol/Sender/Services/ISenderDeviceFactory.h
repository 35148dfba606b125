#pragma once

#include <SessionIceIntf.h>

#include <Ice/Current.h>
#include <Ice/Proxy.h>

#include <memory>
#include <string>

// Where the sender's device factory hands the receiver's channel requests: the router creates
// the sender's channel servants, registers them and returns their proxies, and hears when the
// receiver session pairs with the factory and when the pairing ends.
// Threads: create and remove calls run on Ice server threads, several at once; onConnect and
// onDisconnect arrive one at a time, in the order the pairing changed, and must not send a
// pairing request to the factory itself. Exceptions: the create calls may throw
// OrvCore::SessionException or OrvCore::SessionAuthorizeException, which reach the receiver as
// themselves; anything else as a failed dispatch.
class ISenderDeviceFactoryRouter {
public:
    virtual ~ISenderDeviceFactoryRouter() = default;
    virtual Ice::ObjectPrx createVirtualAudioDevice(const Ice::Current& current) = 0;
    virtual Ice::ObjectPrx createPhysicalMicDevice(const Ice::Current& current) = 0;
    virtual Ice::ObjectPrx createKeybdMouseDevice(const Ice::Current& current) = 0;
    virtual Ice::ObjectPrx createPenDevice(const Ice::Current& current) = 0;
    virtual Ice::ObjectPrx createVirtualUsbDevice(const Ice::Current& current) = 0;
    virtual Ice::ObjectPrx createClipboardDevice(const Ice::Current& current) = 0;
    virtual Ice::ObjectPrx createSmartcardBusTransport(const Ice::Current& current) = 0;
    virtual void removeDeviceSession(const std::string& sessionId, const Ice::Current& current) = 0;
    virtual void onConnect(OrvCore::SessionIceIntfPrx receiverSession) = 0;
    virtual void onDisconnect() = 0;
};

// The sender's device factory as the sender's code sees it. installRouter returns the router it
// replaces (empty if none); thread-safe, a request already running keeps its router.
class ISenderDeviceFactory {
public:
    virtual ~ISenderDeviceFactory() = default;
    virtual std::shared_ptr<ISenderDeviceFactoryRouter>
    installRouter(std::shared_ptr<ISenderDeviceFactoryRouter> router) = 0;
};
