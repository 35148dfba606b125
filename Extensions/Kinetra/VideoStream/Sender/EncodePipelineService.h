#pragma once

#include "IVideoStreamPipeline.h"

#include "Extensions/Kinetra/VideoStream/IObservable.h"

#include <memory>
#include <utility>

// The servant of one encode pipeline: forwards every Slice operation unchanged to its domain
// object, which checks, locks and reports; observer registration is IObservable's. Ice server threads.
class EncodePipelineService : public IObservable<VideoStream::EncodePipeline, VideoStream::EncodePipelineObserverPrx> {
public:
    explicit EncodePipelineService(std::shared_ptr<IVideoStreamPipeline> object)
        : IObservable(object), m_object(std::move(object))
    {
    }
    void requestNextFrame(bool fullUpdate, Ice::Short count, const Ice::Current&) override
    {
        m_object->requestNextFrame(fullUpdate, count);
    }
    void pause(const Ice::Current&) override { m_object->pause(); }
    void resume(const Ice::Current&) override { m_object->resume(); }
    VideoStream::InterfaceMap getInterfaces(const Ice::Current&) override { return m_object->getInterfaces(); }

private:
    std::shared_ptr<IVideoStreamPipeline> m_object;
};
