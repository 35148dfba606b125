// A MediaStream video unit from the servant's entry to its decode sink, against the least any
// receiver must do: copy the unit out of the message once and hand it over. Both sides include that
// one copy (Ice's read of the byte sequence); the counters say how many bytes each unit cost in
// copies from the message on.
#include "Extensions/Kinetra/MediaStream/ClientPipelineManager.h"
#include "Extensions/Kinetra/MediaStream/VideoServant.h"
#include "Extensions/Kinetra/MediaStream/testing/MediaStreamTestHost.h"
#include "bench/Frames/PeerRatios.h"

#include <Ice/Ice.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace KinetraMediaStream;

// A sink that notes where each unit's bytes live and lets them go.
class CountingSink : public IVideoSink {
public:
    void onDataReceived(DecoderData unit) override
    {
        lastBytes = unit.data.data();
        lastSize = unit.data.size();
    }
    void onQualityChanged(const QualityData&) override {}
    SourceInfo getSourceImageInfo() const override { return SourceInfo(); }
    void start() override {}
    void stop() override {}

    const std::uint8_t* lastBytes = nullptr;
    std::size_t lastSize = 0;
};

class QuietControl : public IMediaStreamVideoControl {
public:
    void updateRate(float, std::weak_ptr<IFeedbackController>) override {}
    void requestFullScreen() override {}
    void setQuality(unsigned int) override {}
};

std::vector<std::uint8_t> wireUnit(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131u);
    return bytes;
}

void servantToSink(benchmark::State& state)
{
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    MediaStreamTesting::MediaStreamConnection connection;
    auto sink = std::make_shared<CountingSink>();
    auto manager = std::make_shared<ClientPipelineManager>(
        &connection, std::make_shared<MediaStreamTesting::SceneCompositor>(), std::make_shared<QuietControl>(),
        [sink](const DecoderConfig&, const SinkInterfaces&) -> std::shared_ptr<IVideoSink> { return sink; });
    VideoServant servant(manager);
    const MediaStream::StreamSequence sequence{11, 12};
    // The stream's first unit sizes its pipeline; every later unit only travels.
    MediaStream::MediaData first(H264Testing::accessUnits(H264Testing::stream("baseline").bytes).at(0));
    servant.sendData(sequence, 0, 1, first, Ice::Current());
    const std::vector<std::uint8_t> wire = wireUnit(size);
    std::uint64_t copiedBytes = 0;
    for (auto _ : state) {
        // What Ice's read of the sequence does: one copy out of the message buffer.
        MediaStream::MediaData data(wire.begin(), wire.end());
        const std::uint8_t* read = data.data();
        servant.sendData(sequence, 0, 1, data, Ice::Current());
        copiedBytes += size + (sink->lastBytes == read ? 0 : sink->lastSize);
        benchmark::DoNotOptimize(sink->lastBytes);
    }
    state.counters["bytesCopiedPerUnit"] = static_cast<double>(copiedBytes) / static_cast<double>(state.iterations());
    state.counters["copiesPerUnit"] = static_cast<double>(copiedBytes) / static_cast<double>(state.iterations() * size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void oneCopyPeer(benchmark::State& state)
{
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    CountingSink sink;
    const std::vector<std::uint8_t> wire = wireUnit(size);
    for (auto _ : state) {
        DecoderData unit;
        unit.data.assign(wire.begin(), wire.end());
        unit.timer.start();
        sink.onDataReceived(std::move(unit));
        benchmark::DoNotOptimize(sink.lastBytes);
    }
    state.counters["bytesCopiedPerUnit"] = static_cast<double>(size);
    state.counters["copiesPerUnit"] = 1;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    auto* mine = benchmark::RegisterBenchmark("servantToSink", servantToSink)->Unit(benchmark::kMicrosecond);
    auto* peer = benchmark::RegisterBenchmark("oneCopy", oneCopyPeer)->Unit(benchmark::kMicrosecond);
    for (const long size : {50L << 10, 200L << 10, 1L << 20, 2L << 20}) {
        mine->Arg(size);
        peer->Arg(size);
        pairs.emplace_back("servantToSink/" + std::to_string(size), "oneCopy/" + std::to_string(size));
    }
    benchmark::Initialize(&argc, argv);
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print("one copy and hand-over / servant to sink (1.00 = as fast):", pairs);
    benchmark::Shutdown();
    return 0;
}
