#pragma once

#include "Extensions/Kinetra/MediaStream/ValueLimiter.h"
#include "Extensions/Kinetra/Pipeline/DisplaysFactory.h"
#include "Extensions/Kinetra/Pipeline/StreamConfiguration.h"
#include "Extensions/Kinetra/Pipeline/VideoSourceManagerObserver.h"
#include "core/LegacyProtocol/ImageCodec.h"
#include "core/LegacyProtocol/LegacyProtocolTypes.h"
#include "receiver/extensions/IProtocolObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class ISystemInterface;
namespace Pipeline {
class ICursorUpdaterObserver;
class VideoSourceManager;
} // namespace Pipeline

// The DisplayStream protocol's one lasting object on a sender, shared by every DisplayStream
// connection: the stream configuration the DisplayStream encode pipelines are built from (one per
// source, all under one pipeline id), the legacy codecs' registry keys and the update-rate limiter
// that arbitrates between receivers. Quality, experience, rate and bandwidth requests count only
// from an observer that still exists and stands for the primary receiver; with apply false they
// are stored without telling the pipelines.
//
// Held by std::shared_ptr (the pipeline maker it installs refers to it weakly). Threads: Ice
// server threads (the routers), the video source manager's layout thread (through the maker) and
// the host's. Every operation on the settings takes one recursive mutex, also while it calls the
// video source manager, whose own lock comes after it; the maker, which that manager calls under
// its lock, takes only the configuration's leaf lock. Exceptions of the manager, the builder or a
// pipeline pass to the caller with the locks released.
class DisplayStreamSourceManager : public IProtocolObject,
                                   public std::enable_shared_from_this<DisplayStreamSourceManager> {
public:
    using Observer = std::weak_ptr<Pipeline::VideoSourceManagerObserver>;
    using RateLimiter = KinetraMediaStream::ValueLimiter<unsigned short, Pipeline::VideoSourceManagerObserver>;
    static constexpr int kInitialQuality = 65;
    static constexpr unsigned int kDefaultUpperRate = 240;

    // Throws Utilities::Exception "Invalid system interface supplied", "Invalid source manager
    // supplied", or the codec keys' collision (LegacyCodecKeys::pieceIds).
    DisplayStreamSourceManager(ISystemInterface* system, std::shared_ptr<Pipeline::VideoSourceManager> manager);
    ~DisplayStreamSourceManager() override;
    DisplayStreamSourceManager(const DisplayStreamSourceManager&) = delete;
    DisplayStreamSourceManager& operator=(const DisplayStreamSourceManager&) = delete;

    std::string id() override { return "Display Stream Source Manager"; }
    // Whether source 0 holds a DisplayStream pipeline; "Invalid source id" while there is no source 0.
    virtual bool isActive() const;
    virtual void setQuality(int quality, Observer observer, bool apply);
    virtual void setExperienceMode(LegacyProtocol::ExperienceMode mode, Observer observer, bool apply);
    virtual void setMinimumImageQuality(unsigned int value, Observer observer, bool apply);
    virtual void setMinimumUpdateRate(unsigned int value, Observer observer, bool apply);
    virtual void setDesiredBandwidth(unsigned int value, Observer observer, bool apply);
    // The lower quality limit in force.
    virtual unsigned int getMinimumImageQuality() const;
    // Only while no DisplayStream pipeline exists; otherwise nothing changes. The codec's name is
    // the registry's for its key, "Unknown" when the registry lacks it.
    virtual void setCodec(LegacyProtocol::ImageCodec codec);
    virtual LegacyProtocol::ImageCodec getCodec();
    // Builds the pipelines when none is active, counts the observer in and attaches it to the
    // video source manager, which reports the current sources to it before this returns.
    virtual void installObserver(const Observer& observer);
    // Counts one observer out; the last one removes the pipelines and their maker.
    virtual void onDisconnect();
    virtual void addCursorObserver(std::weak_ptr<Pipeline::ICursorUpdaterObserver> observer);
    virtual std::string defaultPipelineId() const;
    virtual void waitForThreadToExit();
    // RAW, carrying its own registry key, so that its pieces name their codec.
    virtual CodecInformation generateCodecInfo();
    virtual void setDesiredRate(unsigned int rate, bool apply);
    virtual void updateExperience(bool apply);
    // Installs the maker for sources that come later and a pipeline for every display a fresh
    // query counts that the video source manager already holds, and still holds when its pipeline
    // is installed.
    virtual void createPipeline() const;
    unsigned short pipelineCount() const;

    // Where the desktop layout is read; the video source manager's own displays.
    Pipeline::DisplaysFactory displays() const;
    // Copies read under the mutex, for the routers' answers and for tests.
    Pipeline::StreamConfiguration configuration() const;
    int quality() const;
    unsigned int minimumQuality() const;
    int observerCount() const;
    std::shared_ptr<RateLimiter> rateLimiter() const { return m_rateLimiter; }

private:
    static bool honoured(const Observer& observer);
    bool adaptive() const { return m_configuration.experience.automation; }
    std::pair<std::string, std::shared_ptr<Pipeline::IEncodePipeline>> makePipeline(unsigned short index) const;
    // Builds and installs the display's pipeline; nothing when the table no longer holds it.
    void installIfHeld(unsigned short index) const;

    mutable std::recursive_mutex m_mutex;
    std::shared_ptr<Pipeline::VideoSourceManager> m_manager;
    // Guards m_configuration alone and is taken last, held only to copy or change it: the
    // pipeline maker reads the configuration through it while the video source manager holds its
    // lock, so it must never wait for m_mutex.
    mutable std::mutex m_configurationMutex;
    Pipeline::StreamConfiguration m_configuration;
    int m_quality = kInitialQuality;
    unsigned int m_minimumQuality = 0;
    std::shared_ptr<RateLimiter> m_rateLimiter;
    std::map<LegacyProtocol::ImageCodec, std::uint64_t> m_codecKeys;
    std::string m_pipelineId = "Default";
    int m_observerCount = 0;
};

using DisplayStreamSourceManagerPtr = std::shared_ptr<DisplayStreamSourceManager>;
