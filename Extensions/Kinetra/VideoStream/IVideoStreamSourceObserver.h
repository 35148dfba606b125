#pragma once

#include "DomainPipelineConfiguration.h"
#include "IVideoStreamInterfaceProxy.h"

// What the receiver does with the notices of one of the sender's sources. Called on Ice server
// threads, possibly concurrently; the implementation locks what it shares.
class IVideoStreamSourceObserver {
public:
    virtual ~IVideoStreamSourceObserver() = default;
    virtual void onEncodePipelineCreated(const std::string& name, DomainPipelineConfiguration configuration) = 0;
    virtual void onEncodePipelineDestroyed(const std::string& name) = 0;
    virtual void onInterfacesChanged(VideoInterfaces interfaces) = 0;
    // The wrapper of one offered interface; empty when the name has no creator.
    virtual IVideoStreamInterfaceProxyPtr createDomainInterface(const std::string& name, Ice::ObjectPrx object) = 0;
};
