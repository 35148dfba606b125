#pragma once

#include "ICursorSource.h"
#include "IExperienceControl.h"
#include "IPipelineControl.h"
#include "IVideoStreamController.h"
#include "IVideoStreamPipeline.h"
#include "IVideoStreamSource.h"

#include "Extensions/Kinetra/VideoStream/IObservable.h"

#include <memory>
#include <utility>

// The sender's servants: each forwards every Slice operation unchanged to its domain object, which
// checks, locks and reports; observer registration is IObservable's. They run on the Ice server
// threads of the connection's adapter and hold nothing but the domain object.

class CursorSourceService
    : public IObservable<VideoStream::CursorSource, VideoStream::CursorSourceObserverPrx> {
public:
    explicit CursorSourceService(std::shared_ptr<ICursorSource> object)
        : IObservable(object), m_object(std::move(object))
    {
    }
    void enableCodecs(const VideoStream::CodecIdSeq& codecs, const Ice::Current&) override
    {
        m_object->enableCodecs(codecs);
    }

private:
    std::shared_ptr<ICursorSource> m_object;
};

class EncodePipelineService
    : public IObservable<VideoStream::EncodePipeline, VideoStream::EncodePipelineObserverPrx> {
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

class ExperienceControlService
    : public IObservable<VideoStream::ExperienceControl, VideoStream::ExperienceObserverPrx> {
public:
    explicit ExperienceControlService(std::shared_ptr<IExperienceControl> object)
        : IObservable(object), m_object(std::move(object))
    {
    }
    void activateAutomation(bool on, const Ice::Current&) override { m_object->activateAutomation(on); }
    void updateExperience(const VideoStream::ExperienceConfiguration& configuration, const Ice::Current&) override
    {
        m_object->updateExperience(configuration);
    }
    void updateQuality(Ice::Int quality, const Ice::Current&) override { m_object->updateQuality(quality); }
    void updateDesiredRate(Ice::Int rate, const Ice::Current&) override { m_object->updateDesiredRate(rate); }

private:
    std::shared_ptr<IExperienceControl> m_object;
};

class PipelineControlService : public VideoStream::PipelineControl {
public:
    explicit PipelineControlService(std::shared_ptr<IPipelineControl> object) : m_object(std::move(object)) {}
    VideoStream::PipelineConfiguration createEncodePipeline(const std::string& name,
                                                            const VideoStream::EncodeConfigurationSeq& configurations,
                                                            const Ice::Current&) override
    {
        return m_object->createEncodePipeline(name, configurations);
    }
    void removeEncodePipeline(const std::string& name, const Ice::Current&) override
    {
        m_object->removeEncodePipeline(name);
    }

private:
    std::shared_ptr<IPipelineControl> m_object;
};

class VideoStreamControllerService
    : public IObservable<VideoStream::VideoStreamController, VideoStream::VideoStreamControllerObserverPrx> {
public:
    explicit VideoStreamControllerService(std::shared_ptr<IVideoStreamController> object)
        : IObservable(object), m_object(std::move(object))
    {
    }
    VideoStream::SourceUpdateMap getVideoSources(const Ice::Current&) override { return m_object->getVideoSources(); }
    VideoStream::SourceUpdate getVideoSource(const std::string& name, const Ice::Current&) override
    {
        return m_object->getVideoSource(name);
    }
    VideoStream::CursorSourcePrx getCursorSource(const Ice::Current&) override { return m_object->getCursorSource(); }
    VideoStream::InterfaceMap getInterfaces(const Ice::Current&) override { return m_object->getInterfaces(); }

private:
    std::shared_ptr<IVideoStreamController> m_object;
};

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
