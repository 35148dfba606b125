#pragma once

#include "DomainSourceUpdate.h"
#include "InterfaceCreatorTable.h"
#include "ObservableProxy.h"
#include "VideoStreamProxiesFwd.h"

#include <VideoStreamIce.h>

// The receiver's wrapper of the sender's VideoStreamController, the protocol's entry point.
// Calls are synchronous on the calling thread; every proxy in a result is bound to the connection
// this wrapper's proxy travels over. Ice failures reach the caller unchanged.
class VideoStreamControllerProxy
    : public ObservableProxy<VideoStream::VideoStreamControllerPrx, VideoStream::VideoStreamControllerObserverPrx> {
public:
    explicit VideoStreamControllerProxy(VideoStream::VideoStreamControllerPrx proxy);

    virtual DomainSourceUpdates getVideoSources();
    virtual DomainSourceUpdate getVideoSource(const std::string& name);
    virtual CursorSourceProxyPtr getCursorSource();
    virtual VideoInterfaces getInterfaces();
    void installInterfaceCreator(const std::string& name, InterfaceCreator creator);

private:
    InterfaceCreatorTable m_creators;
};
