#pragma once

#include "Extensions/Kinetra/DecodePipeline/testing/RecordingLocalCursor.h"
#include "Extensions/Kinetra/H264/FFMPEGDecoderMetaData.h"
#include "Extensions/Kinetra/H264/testing/TestStreams.h"
#include "Extensions/Kinetra/VideoComponents/BuiltInComponents.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentRegistry.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Extensions/Kinetra/VideoProtocol/Generations.h"
#include "Extensions/Kinetra/VideoProtocol/testing/VideoHost.h"
#include "Properties/PropertiesSystem.h"
#include "receiver/extensions/testing/FakeSystemInterface.h"
#include "utilities/Rendering/ICompositor.h"
#include "utilities/Statistics/Statistics.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/RawHardwareDevice.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace MediaStreamTesting {

using KinetraTesting::ReportedIssue;

// A connection as the MediaStream client sees it: a property set with the generation's settings
// (and the H.264 decoder's, bicubic scaling so frames equal the ffmpeg command's), a statistics
// tree, the sender's version, host and port, and every reported issue. Any thread.
class MediaStreamConnection : public KinetraTesting::ReportingConnection {
public:
    MediaStreamConnection() : ReportingConnection(makeProperties()) {}

    std::shared_ptr<Utilities::Statistics> stats() override { return m_stats; }
    Version getRemoteVersion() override { return version; }
    std::string host() override { return hostName; }
    unsigned int port() override { return portNumber; }
    void set(const std::string& key, const std::string& value)
    {
        properties()->setPropertyValue(key, value, Utilities::IProperty::CODE);
    }

    Version version{8, 0, 0, 0};
    std::string hostName = "127.0.0.1";
    unsigned int portNumber = 0;

private:
    static std::shared_ptr<Utilities::IProperties> makeProperties()
    {
        auto properties = std::make_shared<Utilities::PropertiesSystem>("Telvane");
        MediaStream::registerProperties(properties.get(), Cxx::EnumOptions<ExtensionMode>{ExtensionMode::Client});
        for (PropertyInfo info : FFMPEGDecoderMetaData().properties()) {
            if (info.name == "Video.Decoders.FFMPEG.RescalingAlgorithmFlags")
                info.value = "SWS_BICUBIC";
            properties->addProperty(info, Utilities::IProperty::DEFAULT);
        }
        return properties;
    }

    std::shared_ptr<Utilities::Statistics> m_stats = Utilities::Statistics::create("Telvane");
};

// A compositor that keeps every frame's picture as tightly packed BGRA rows with its source, the
// scenes it was given and how often it was reset, and offers a local cursor. Any thread.
class SceneCompositor : public ICompositor {
public:
    IHardwareDevicePtr getHardwareDevice(const SourceInfo&) const override { return device; }
    std::vector<MediaInfo> getSupportedMediaInfo(const SourceInfo&, bool) const override
    {
        return {MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia)};
    }
    void configureScene(const SceneDescription& scene) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_scenes.push_back(scene);
    }
    void resetScene() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_resets;
    }
    void composite(const ScreenInfo& info) override
    {
        IVideoFrame* frame = info.frame.get();
        VideoFrameAccessor access(frame, MapMode::Read, true);
        const FrameData& data = access.readable();
        const std::size_t row = frame->getWidth() * 4u;
        std::vector<std::uint8_t> picture;
        picture.reserve(row * frame->getHeight());
        for (unsigned y = 0; y < frame->getHeight(); ++y)
            picture.insert(picture.end(), data.bits() + y * data.bytesPerLine(),
                           data.bits() + y * data.bytesPerLine() + row);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.emplace_back(info.source.id, std::move(picture));
        m_changed.notify_all();
    }
    std::shared_ptr<Receiver::ILocalCursor> cursor() const override { return localCursor; }
    void lock() const override {}
    void unlock() const override {}

    // Waits up to five seconds for count frames; true when they came.
    bool waitForFrames(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_frames.size() >= count; });
    }
    std::size_t frameCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames.size();
    }
    // The pictures of one source, in order.
    std::vector<std::vector<std::uint8_t>> framesOf(std::uint32_t source)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& frame : m_frames) {
            if (frame.first == source)
                out.push_back(frame.second);
        }
        return out;
    }
    std::vector<SceneDescription> sceneList()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_scenes;
    }
    int resetCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_resets;
    }

    IHardwareDevicePtr device = std::make_shared<RawHardwareDevice>();
    std::shared_ptr<DecodeTesting::RecordingLocalCursor> localCursor =
        std::make_shared<DecodeTesting::RecordingLocalCursor>();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> m_frames;
    std::vector<SceneDescription> m_scenes;
    int m_resets = 0;
};

// The component registry with the H.264 decoder alone, for one test, over a host whose settings
// leave the decoder's support check at its default.
inline void useH264Registry()
{
    static ExtensionTesting::FakeSystemInterface host = [] {
        ExtensionTesting::FakeSystemInterface system("/nonexistent");
        system.props = std::make_shared<Utilities::PropertiesSystem>("Telvane");
        return system;
    }();
    BuiltInComponents builtIns;
    builtIns.decoders.push_back([] { return std::make_shared<FFMPEGDecoderMetaData>(); });
    VideoComponents::initializeWithRegistry(std::make_shared<VideoComponentRegistry>(&host, builtIns));
}

// The slice trailer as a sender writes it: little-endian, 28 bytes (32-bit slice count) or 32.
inline std::vector<std::uint8_t> trailer(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                                         std::uint32_t index, std::uint64_t count, std::size_t length = 32,
                                         std::uint32_t frameNumber = 0)
{
    std::vector<std::uint8_t> bytes;
    auto put = [&](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    for (std::uint32_t field : {x, y, width, height, index, frameNumber})
        put(field, 4);
    put(count, length == 28 ? 4 : 8);
    return bytes;
}

inline std::vector<std::uint8_t> withTrailer(std::vector<std::uint8_t> unit, const std::vector<std::uint8_t>& tail)
{
    unit.insert(unit.end(), tail.begin(), tail.end());
    return unit;
}

} // namespace MediaStreamTesting
