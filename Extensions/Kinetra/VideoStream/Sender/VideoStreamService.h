#pragma once

#include "IceProxyHelper.h"
#include "SenderServants.h"
#include "VideoStreamSourceManagerObserver.h"

#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/IRemoteService.h"

#include <memory>

namespace Pipeline {
class VideoSourceManager;
}

// A sending connection's VideoStream service: start publishes the controller as
// "VideoStreamService" and attaches it to the video source manager; its end unpublishes the whole
// tree. The host's thread.
class VideoStreamService : public ExtensionObject, public IRemoteService {
public:
    // Throws for a null connection and "Network was not an Ice Network or was empty".
    VideoStreamService(IConnection* connection, std::shared_ptr<Pipeline::VideoSourceManager> manager);
    ~VideoStreamService() override;

    std::string getId() const override { return "VideoStreamService"; }
    unsigned features() override { return 2; }
    unsigned mode() override { return 2; }
    bool start() override;
    void stop() override {}

private:
    std::shared_ptr<Pipeline::VideoSourceManager> m_manager;
    std::shared_ptr<IceNetwork> m_network;
    std::shared_ptr<IceProxyHelper<VideoStreamControllerService, VideoStreamSourceManagerObserver>> m_controller;
};
