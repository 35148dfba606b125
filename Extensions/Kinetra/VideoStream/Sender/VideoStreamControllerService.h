#pragma once

#include "IVideoStreamController.h"

#include "Extensions/Kinetra/VideoStream/IObservable.h"

#include <memory>
#include <utility>

// The servant of the connection's controller: forwards every Slice operation unchanged to its domain
// object, which checks, locks and reports; observer registration is IObservable's. Ice server threads.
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
