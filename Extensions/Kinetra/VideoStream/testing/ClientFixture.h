#pragma once

#include "StreamingSender.h"

#include "Extensions/Kinetra/DecodePipeline/testing/RawUnitDecoder.h"
#include "Extensions/Kinetra/DecodePipeline/testing/RecordingLocalCursor.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentRegistry.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"
#include "video/Frames/RawHardwareDevice.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VideoStreamTesting {

// The component system holds one decoder for "H264" (8 bits, 4:2:0) that takes the sender's RAW
// pictures of 16 x 16 pixels; undone by VideoComponents::resetRegistry.
inline void installRawH264Decoder()
{
    auto decoder = std::make_shared<KinetraTesting::FakeDecoderMetaData>("RawAsH264", 1, KinetraTesting::bgraOutputs(),
                                                                         KinetraTesting::h264Formats());
    decoder->creator = [](DecoderConfig) { return std::make_shared<DecodeTesting::RawUnitDecoder>(16, 16); };
    BuiltInComponents set;
    set.decoders = {[decoder] { return decoder; }};
    VideoComponents::initializeWithRegistry(std::make_shared<VideoComponentRegistry>(nullptr, set));
}

// A compositor on a raw device that takes BGRA frames, counts them per source, and keeps every
// scene it was given; it may have a local cursor. Any thread.
class SceneCompositor : public ICompositor {
public:
    IHardwareDevicePtr getHardwareDevice(const SourceInfo&) const override { return m_device; }
    std::vector<MediaInfo> getSupportedMediaInfo(const SourceInfo&, bool) const override
    {
        return {KinetraTesting::kBgraRaw};
    }
    void configureScene(const SceneDescription& scene) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_scenes.push_back(scene);
    }
    void resetScene() override {}
    void composite(const ScreenInfo& info) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_frames[info.source.id];
            ++m_total;
        }
        m_changed.notify_all();
    }
    std::shared_ptr<Receiver::ILocalCursor> cursor() const override { return localCursor; }
    void lock() const override {}
    void unlock() const override {}

    std::vector<SceneDescription> scenes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_scenes;
    }
    std::size_t framesOf(std::uint32_t source)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames[source];
    }
    std::size_t total()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_total;
    }
    // Waits at most the time-out for count frames of the source.
    bool waitForFramesOf(std::uint32_t source, std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_frames[source] >= count; });
    }

    std::shared_ptr<DecodeTesting::RecordingLocalCursor> localCursor;

private:
    IHardwareDevicePtr m_device = std::make_shared<RawHardwareDevice>();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SceneDescription> m_scenes;
    std::map<std::uint32_t, std::size_t> m_frames;
    std::size_t m_total = 0;
};

} // namespace VideoStreamTesting
