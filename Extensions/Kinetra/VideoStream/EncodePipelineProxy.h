#pragma once

#include "InterfaceCreatorTable.h"
#include "ObservableProxy.h"

#include <VideoStreamSourceIce.h>

#include <functional>
#include <string>

// The receiver's wrapper of one of the sender's EncodePipeline objects, made from the untyped
// proxy a pipeline configuration carries (cast without a check). Calls are synchronous on the
// calling thread; Ice failures reach the caller unchanged.
class EncodePipelineProxy
    : public ObservableProxy<VideoStream::EncodePipelinePrx, VideoStream::EncodePipelineObserverPrx> {
public:
    explicit EncodePipelineProxy(const Ice::ObjectPrx& pipeline);

    virtual void requestNextFrame(bool fullUpdate, Ice::Short latency);
    // The same request without waiting for the sender's answer: the caller's thread only queues
    // it on the connection (requests keep their order). A failure arrives later on an Ice client
    // thread as the text handed to onFailure; a failure to queue it is thrown.
    virtual void requestNextFrameAsync(bool fullUpdate, Ice::Short latency,
                                       std::function<void(const std::string&)> onFailure);
    virtual void pause();
    virtual void resume();
    virtual VideoInterfaces getInterfaces() const;
    virtual void installInterfaceCreator(const std::string& name, InterfaceCreator creator);

private:
    InterfaceCreatorTable m_creators;
};
