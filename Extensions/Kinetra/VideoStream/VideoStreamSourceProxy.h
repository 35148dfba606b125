#pragma once

#include "DomainPipelineConfiguration.h"
#include "InterfaceCreatorTable.h"
#include "ObservableProxy.h"

#include <VideoStreamSourceIce.h>

// The receiver's wrapper of one of the sender's VideoStreamSource objects. Calls are synchronous
// on the calling thread; every proxy in a result is bound to the connection this wrapper's proxy
// travels over. Ice failures reach the caller unchanged.
class VideoStreamSourceProxy
    : public ObservableProxy<VideoStream::VideoStreamSourcePrx, VideoStream::VideoStreamSourceObserverPrx> {
public:
    explicit VideoStreamSourceProxy(VideoStream::VideoStreamSourcePrx proxy);

    virtual DomainPipelineConfigurations getConfigurations();
    virtual DomainPipelineConfiguration getConfiguration(const std::string& name);
    virtual VideoInterfaces getInterfaces();
    virtual void installInterfaceCreator(const std::string& name, InterfaceCreator creator);

private:
    InterfaceCreatorTable m_creators;
};
