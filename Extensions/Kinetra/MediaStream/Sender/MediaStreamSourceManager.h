#pragma once

#include "Extensions/Kinetra/DecodePipeline/StreamInfo.h"
#include "Extensions/Kinetra/MediaStream/ValueLimiter.h"
#include "Extensions/Kinetra/Pipeline/StreamConfiguration.h"
#include "receiver/extensions/IProtocolObject.h"

#include <memory>
#include <mutex>
#include <string>

class ISystemInterface;
class MediaStreamManagerObserver;
namespace Pipeline {
class ICursorUpdaterObserver;
class IEncodePipeline;
class VideoSourceManager;
} // namespace Pipeline

// The one lasting MediaStream object of the sending side, shared by every connection's service,
// stream control, manager observer and video signalling plane. It holds the stream configuration
// every MediaStream encode pipeline is built from and the id they are installed under, arbitrates
// the sources' update rate over all receivers (the lowest request wins, bounded by
// "MaxImageUpdateRate"), lets only the primary receiver set the quality, and keeps the pipelines
// from the first attached receiver until the last one leaves.
//
// Threads: Ice dispatch threads of every connection, and the video source manager's layout
// thread through the configuration controller. Two locks: the attach lock serialises the calls
// that change which pipelines exist and is held while the video source manager is called; the
// configuration lock guards the configuration alone and is never held while the video source
// manager is called, so the controller (called under the manager's own lock) cannot deadlock
// with them.
class MediaStreamSourceManager : public IProtocolObject {
public:
    using RateLimiter = KinetraMediaStream::ValueLimiter<unsigned int, MediaStreamManagerObserver>;
    static constexpr unsigned int kDefaultUpperRate = 240;

    // Throws Utilities::Exception "MediaStreamSourceManager::MediaStreamSourceManager - Invalid
    // video source manager supplied"; a setting the property set lacks throws its own error.
    MediaStreamSourceManager(ISystemInterface* system, std::shared_ptr<Pipeline::VideoSourceManager> sources);
    ~MediaStreamSourceManager() override;

    std::string id() override;
    // Keeps the configuration and installs a pipeline built from it on every source. A failure
    // passes on; the configuration and the pipelines installed before it stay.
    virtual void updateConfiguration(Pipeline::StreamConfiguration configuration);
    // Heard only from a live requester on the primary connection.
    virtual void updateQuality(unsigned char quality, std::weak_ptr<MediaStreamManagerObserver> requester);
    virtual void updateRate(unsigned short rate, std::weak_ptr<MediaStreamManagerObserver> requester);
    // The effective update rate; read on every video send.
    virtual unsigned int updateRate() const;
    virtual bool isActive() const;
    virtual void attachObserver(std::weak_ptr<MediaStreamManagerObserver> observer);
    // Source 0's MediaStream pipeline's description; throws when it has none.
    virtual StreamInfo getStreamInfo() const;
    virtual void addCursorObserver(std::weak_ptr<Pipeline::ICursorUpdaterObserver> observer);
    virtual std::string defaultPipelineId() const;
    virtual bool allowsCompabilityPipeline() const;

    void updateExperience() const;
    // Withdraws the observer's rate request; a live observer is counted out, and the last one
    // takes the pipelines and the configuration controller with it.
    void notifyDisconnect(const std::weak_ptr<MediaStreamManagerObserver>& observer);

    unsigned int upperRate() const { return m_rateLimiter->upperLimit(); }
    int attachCount() const;
    Pipeline::StreamConfiguration configuration() const;

private:
    std::shared_ptr<Pipeline::IEncodePipeline> buildPipeline(unsigned short index) const;
    void applyRate();

    std::shared_ptr<Pipeline::VideoSourceManager> m_sources;
    mutable std::mutex m_configurationMutex;
    Pipeline::StreamConfiguration m_configuration;
    std::shared_ptr<RateLimiter> m_rateLimiter;
    mutable std::recursive_mutex m_attachMutex;
    int m_attachCount = 0;
    std::string m_pipelineId = "Default";
    bool m_productionSync = false;
};

using MediaStreamSourceManagerPtr = std::shared_ptr<MediaStreamSourceManager>;
