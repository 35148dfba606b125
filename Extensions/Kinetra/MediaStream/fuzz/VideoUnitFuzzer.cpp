// Video units as a sender could send them, into the pipeline manager: the first byte is the
// slice count, the second picks the sender's version (trailer of 28 or 32 bytes), the third the
// generation; the rest is the unit's data. Pipelines are counting sinks, so the parse of the
// stream's parameter sets, the trailer checks and the waiting limits are what runs.
#include "Extensions/Kinetra/MediaStream/ClientPipelineManager.h"

#include "receiver/connection/contract/testing/NullConnection.h"
#include "utilities/Rendering/ICompositor.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace {

using namespace KinetraMediaStream;

class FuzzConnection : public NullConnection {
public:
    Version getRemoteVersion() override { return version; }
    Version version{8, 0, 0, 0};
};

class FuzzCompositor : public ICompositor {
public:
    IHardwareDevicePtr getHardwareDevice(const SourceInfo&) const override { return nullptr; }
    std::vector<MediaInfo> getSupportedMediaInfo(const SourceInfo&, bool) const override { return {}; }
    void configureScene(const SceneDescription&) override {}
    void resetScene() override {}
    void composite(const ScreenInfo&) override {}
    std::shared_ptr<Receiver::ILocalCursor> cursor() const override { return nullptr; }
    void lock() const override {}
    void unlock() const override {}
};

class DroppingSink : public IVideoSink {
public:
    void onDataReceived(DecoderData) override {}
    void onQualityChanged(const QualityData&) override {}
    SourceInfo getSourceImageInfo() const override { return SourceInfo(); }
    void start() override {}
    void stop() override {}
};

class QuietControl : public IMediaStreamVideoControl {
public:
    void updateRate(float, std::weak_ptr<IFeedbackController>) override {}
    void requestFullScreen() override {}
    void setQuality(unsigned int) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 3)
        return 0;
    static FuzzConnection connection;
    connection.version = (bytes[1] & 1) ? Version(7, 6, 0, 0) : Version(8, 0, 0, 0);
    WaitingLimits limits;
    limits.maxUnits = 8;
    ClientPipelineManager manager(
        &connection, std::make_shared<FuzzCompositor>(), std::make_shared<QuietControl>(),
        [](const DecoderConfig&, const SinkInterfaces&) -> std::shared_ptr<IVideoSink> {
            return std::make_shared<DroppingSink>();
        },
        limits);
    const std::vector<long long> generation{bytes[2], 1};
    std::vector<std::uint8_t> data(bytes + 3, bytes + size);
    // The same unit a few times over: later copies meet the pipelines the first one built.
    for (int i = 0; i < 3; ++i) {
        try {
            manager.onVideoUpdate(generation, 0, bytes[0], data);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
