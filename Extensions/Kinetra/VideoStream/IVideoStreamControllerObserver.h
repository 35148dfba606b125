#pragma once

#include "DomainSourceUpdate.h"
#include "IVideoStreamInterfaceProxy.h"

// What the receiver does with the notices of the sender's controller. Called on Ice server
// threads, possibly concurrently; the implementation locks what it shares.
class IVideoStreamControllerObserver {
public:
    virtual ~IVideoStreamControllerObserver() = default;
    virtual void onSourcesChanging() = 0;
    virtual void onSourcesChanged(DomainSourceUpdates sources) = 0;
    virtual void onInterfacesChanged(VideoInterfaces interfaces) = 0;
    // The wrapper of one offered interface; empty when the name has no creator.
    virtual IVideoStreamInterfaceProxyPtr createDomainInterface(const std::string& name, Ice::ObjectPrx object) = 0;
};
