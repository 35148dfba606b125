#pragma once

#include "IVideoStreamSource.h"

#include "Extensions/Kinetra/VideoStream/IObservable.h"

#include <memory>
#include <utility>

// The servant of one source: forwards every Slice operation unchanged to its domain
// object, which checks, locks and reports; observer registration is IObservable's. Ice server threads.
class VideoStreamSourceService
    : public IObservable<VideoStream::VideoStreamSource, VideoStream::VideoStreamSourceObserverPrx> {
public:
    explicit VideoStreamSourceService(std::shared_ptr<IVideoStreamSource> object)
        : IObservable(object), m_object(std::move(object))
    {
    }
    VideoStream::PipelineConfigurationMap getConfigurations(const Ice::Current&) override
    {
        return m_object->getConfigurations();
    }
    VideoStream::PipelineConfiguration getConfiguration(const std::string& name, const Ice::Current&) override
    {
        return m_object->getConfiguration(name);
    }
    VideoStream::InterfaceMap getInterfaces(const Ice::Current&) override { return m_object->getInterfaces(); }

private:
    std::shared_ptr<IVideoStreamSource> m_object;
};
