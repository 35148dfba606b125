#pragma once

#include "CursorSource.h"
#include "IDomainIceInterface.h"
#include "IVideoStreamController.h"
#include "IceProxyHelper.h"
#include "SenderServants.h"
#include "VideoStreamControllerObserverProxy.h"
#include "VideoStreamSource.h"

#include "Extensions/Kinetra/Pipeline/VideoSourceManagerObserver.h"
#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Pipeline {
class VideoSourceManager;
}

// The VideoStream controller of one connection: mirrors every source of the video source manager
// as a source servant, publishes the connection's cursor source and tells the receiver when the
// sources change. Threads: the manager's (its notifications, under its lock) and Ice server
// threads; a mutex guards the source servants and the observer, never held while the receiver is
// called or a source object is built or released.
class VideoStreamSourceManagerObserver : public Pipeline::VideoSourceManagerObserver,
                                         public IVideoStreamController,
                                         public IDomainIceInterface {
public:
    // Throws the network lookup's errors, "VideoStreamSourceManagerObserver needs a video source
    // manager" and those of the cursor source's registration.
    VideoStreamSourceManagerObserver(ConnectionHolder holder, std::shared_ptr<Pipeline::VideoSourceManager> manager,
                                     std::shared_ptr<VideoStreamControllerObserverProxy> observer = {});

    void sourcesChanging() override;
    void sourcesChanged(const Pipeline::SourceTable& sources) override;
    void sourcesStopped() override;
    bool isAttachedToPrimary() const override;
    void onObserverAdded(VideoStream::VideoStreamControllerObserverPrx observer) override;
    VideoStream::SourceUpdateMap getVideoSources() override;
    VideoStream::SourceUpdate getVideoSource(const std::string& id) override;
    VideoStream::CursorSourcePrx getCursorSource() override;
    VideoStream::InterfaceMap getInterfaces() override { return {}; }
    std::string getId() override { return "VideoStreamService"; }

    void removeAllSources();
    // The service's end: the sources are closed now, while the connection is alive, and the
    // manager's later notifications make no new ones.
    void close();

private:
    using SourceServant = IceProxyHelper<VideoStreamSourceService, VideoStreamSource>;

    static VideoStream::SourceUpdate sourceUpdate(const SourceServant& servant);
    std::shared_ptr<VideoStreamControllerObserverProxy> observer() const;

    ConnectionHolder m_holder;
    std::shared_ptr<Pipeline::VideoSourceManager> m_manager;
    std::shared_ptr<IceNetwork> m_network;
    mutable std::mutex m_mutex;
    std::shared_ptr<VideoStreamControllerObserverProxy> m_observer;
    std::map<unsigned short, std::shared_ptr<SourceServant>> m_sources;
    std::atomic<bool> m_closed{false};
    std::shared_ptr<IceProxyHelper<CursorSourceService, CursorSource>> m_cursor;
};
