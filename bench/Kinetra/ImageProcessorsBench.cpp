// The sending side's image processors next to their peers, one thread, in one run: the block
// differencer on unchanged, sparsely and fully changed 1080p frames against memcmp of the same
// bytes; CRC-32C on the instruction (and the table form) in bytes per second; the resizer from
// 1440p to 1080p and the rotator's three turns at 1080p against libyuv's own calls on the same
// planes. The ratios peer time / our time are printed after the table; run with
// --benchmark_repetitions=5 on a shared machine, and the medians are compared.
#include "Extensions/Kinetra/ImageProcessors/Crc32c.h"
#include "Extensions/Kinetra/ImageProcessors/SoftwareDifferencer.h"
#include "Extensions/Kinetra/ImageProcessors/SoftwareResizer.h"
#include "Extensions/Kinetra/ImageProcessors/SoftwareRotator.h"
#include "bench/Frames/PeerRatios.h"

#include "utilities/Statistics/Statistics.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/RawHardwareDevice.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <libyuv/rotate_argb.h>
#include <libyuv/scale_argb.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

FrameInfo info(unsigned w, unsigned h, FrameOrientation orientation = FrameOrientation::Default)
{
    MutableFrameData data =
        createFrameInfo(w, h, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia));
    data.setOrientation(orientation);
    return data;
}

IVideoFramePtr randomFrame(const FrameInfo& description, unsigned seed)
{
    IVideoFramePtr frame = MediaFactory::createMedia(FrameData(description));
    VideoFrameAccessor access(frame.get(), MapMode::Write, true);
    FrameData& data = access.writable();
    std::mt19937 random(seed);
    for (unsigned y = 0; y < frame->getHeight(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data.bits() + y * data.bytesPerLine());
        for (unsigned x = 0; x < frame->getWidth(); ++x)
            row[x] = static_cast<std::uint32_t>(random());
    }
    return frame;
}

ImageProcessorConfig config(ImageProcessorRole role, StreamResolution resolution = StreamResolution::SR_Source)
{
    ImageProcessorConfig c;
    c.roles = ImageProcessorRoles{role};
    c.resolution = resolution;
    c.statistics = Utilities::Statistics::create("Bench");
    return c;
}

IPSourceInfo source(const FrameInfo& description)
{
    return IPSourceInfo{description, std::make_shared<RawHardwareDevice>()};
}

void markChanged(IVideoFrame& frame)
{
    auto tracker =
        std::make_shared<BlockmapChangeTracker>(static_cast<int>(frame.getWidth()), static_cast<int>(frame.getHeight()),
                                                FrameOrientation::Default, Resolution16);
    tracker->markAllDirty();
    frame.setChangeTracker(tracker);
}

uint8_t* bits(const IVideoFramePtr& frame)
{
    return const_cast<uint8_t*>(frame->getReadableVideoData().bits());
}

int stride(const IVideoFramePtr& frame)
{
    return static_cast<int>(frame->getReadableVideoData().bytesPerLine());
}

// Held mapped for the whole run, as the processors find them mapped by their accessors.
struct Mapped {
    explicit Mapped(IVideoFramePtr f) : frame(std::move(f)) { frame->map(MapMode::ReadWrite); }
    ~Mapped() { frame->unmap(); }
    IVideoFramePtr frame;
};

// How many 8-pixel groups change between two frames: none, one pixel in every 64th block row
// position (sparse), or every pixel.
enum class Change { None, Sparse, Full };

constexpr unsigned kW = 1920, kH = 1080;

// The three frames of a differencer run: two inputs that alternate (identical to each other, or
// differing as asked) and the copy the differencer keeps; either way each run finds exactly that
// much to copy.
struct DifferFrames {
    explicit DifferFrames(Change change) : first(randomFrame(info(kW, kH), 1))
    {
        a = first->copyFrame();
        b = first->copyFrame();
        VideoFrameAccessor access(b.get(), MapMode::ReadWrite, true);
        FrameData& data = access.writable();
        for (unsigned y = 0; y < kH; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data.bits() + y * data.bytesPerLine());
            for (unsigned x = 0; x < kW; ++x) {
                if (change == Change::Full || (change == Change::Sparse && y % 16 == 5 && x % 256 == 7))
                    row[x] ^= 0x00010101u;
            }
        }
    }
    IVideoFramePtr first, a, b;
};

void differencer(benchmark::State& state, Change change)
{
    SoftwareDifferencer processor(config(ImageProcessorRole::Differ), source(info(kW, kH)));
    DifferFrames frames(change);
    markChanged(*frames.first);
    IVideoFramePtr out = processor.run(VideoPoolCheckout(frames.first, {}), 1, UpdateMode::Partial).getFrame();
    markChanged(*frames.a);
    markChanged(*frames.b);
    Mapped ma(frames.a), mb(frames.b), mo(out);
    unsigned long long id = 2;
    for (auto _ : state) {
        const IVideoFramePtr& input = (id & 1) ? frames.a : frames.b;
        processor.run(VideoPoolCheckout(input, {}), id++, UpdateMode::Partial);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH * 4 * 2);
}

// memcmp over as many bytes as the differencer reads, each of two inputs in turn against a kept
// copy like the differencer's; the frames are equal, so memcmp reads every byte instead of
// stopping at the first difference.
void memcmpPeer(benchmark::State& state)
{
    DifferFrames frames(Change::None);
    IVideoFramePtr kept = frames.first->copyFrame();
    Mapped ma(frames.a), mb(frames.b), mk(kept);
    unsigned long long id = 2;
    for (auto _ : state) {
        const IVideoFramePtr& input = (id++ & 1) ? frames.a : frames.b;
        int result = 0;
        for (unsigned y = 0; y < kH; ++y)
            result |= std::memcmp(bits(input) + y * stride(input), bits(kept) + y * stride(kept), kW * 4);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH * 4 * 2);
}

void crcHardware(benchmark::State& state)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(state.range(0)));
    std::mt19937 random(2);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(random());
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32c(bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.SetLabel(crc32cUsesHardware() ? "instruction" : "table");
}

void crcTable(benchmark::State& state)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(state.range(0)), 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32cTable(bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Every 16 x 16 block of a 1080p frame, as the CRC differencer checksums it.
void crcBlocks(benchmark::State& state)
{
    IVideoFramePtr frame = randomFrame(info(kW, kH), 3);
    Mapped m(frame);
    const auto* pixels = reinterpret_cast<const unsigned int*>(bits(frame));
    const unsigned pitch = static_cast<unsigned>(stride(frame) / 4);
    for (auto _ : state) {
        std::uint32_t all = 0;
        for (unsigned y = 0; y < kH; y += 16)
            for (unsigned x = 0; x < kW; x += 16)
                all ^= computeBlockCRC(pixels + y * pitch + x, std::min(16u, kH - y), 16, pitch);
        benchmark::DoNotOptimize(all);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH * 4);
}

void resizer(benchmark::State& state)
{
    SoftwareResizer processor(config(ImageProcessorRole::Resize, StreamResolution::SR_1080p), source(info(2560, 1440)));
    IVideoFramePtr input = randomFrame(info(2560, 1440), 4);
    Mapped mi(input), mo(processor.run(VideoPoolCheckout(input, {}), 1, UpdateMode::Partial).getFrame());
    unsigned long long id = 2;
    for (auto _ : state)
        processor.run(VideoPoolCheckout(input, {}), id++, UpdateMode::Partial);
}

void resizePeer(benchmark::State& state)
{
    IVideoFramePtr input = randomFrame(info(2560, 1440), 4), out = randomFrame(info(1920, 1080), 5);
    Mapped mi(input), mo(out);
    for (auto _ : state)
        libyuv::ARGBScale(bits(input), stride(input), 2560, 1440, bits(out), stride(out), 1920, 1080,
                          libyuv::kFilterBilinear);
}

void rotator(benchmark::State& state, FrameOrientation orientation)
{
    SoftwareRotator processor(config(ImageProcessorRole::Rotate), source(info(kW, kH, orientation)));
    IVideoFramePtr input = randomFrame(info(kW, kH, orientation), 6);
    Mapped mi(input), mo(processor.run(VideoPoolCheckout(input, {}), 1, UpdateMode::Partial).getFrame());
    unsigned long long id = 2;
    for (auto _ : state)
        processor.run(VideoPoolCheckout(input, {}), id++, UpdateMode::Partial);
}

void rotatePeer(benchmark::State& state, libyuv::RotationMode mode)
{
    const bool sideways = mode == libyuv::kRotate90 || mode == libyuv::kRotate270;
    IVideoFramePtr input = randomFrame(info(kW, kH), 6);
    IVideoFramePtr out = randomFrame(sideways ? info(kH, kW) : info(kW, kH), 7);
    Mapped mi(input), mo(out);
    for (auto _ : state)
        libyuv::ARGBRotate(bits(input), stride(input), bits(out), stride(out), kW, kH, mode);
}

} // namespace

BENCHMARK_CAPTURE(differencer, Unchanged, Change::None)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(differencer, Sparse, Change::Sparse)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(differencer, Full, Change::Full)->Unit(benchmark::kMicrosecond);
BENCHMARK(memcmpPeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(crcHardware)->Arg(1024)->Arg(1 << 20);
BENCHMARK(crcTable)->Arg(1 << 20);
BENCHMARK(crcBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(resizer)->Unit(benchmark::kMicrosecond);
BENCHMARK(resizePeer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rotator, 90, FrameOrientation::Rotated90)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rotatePeer, 90, libyuv::kRotate90)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rotator, 180, FrameOrientation::Rotated180)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rotatePeer, 180, libyuv::kRotate180)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rotator, 270, FrameOrientation::Rotated270)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rotatePeer, 270, libyuv::kRotate270)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print("peer time / our time (1.00 = as fast as the peer)", {{"differencer/Unchanged", "memcmpPeer"},
                                                                         {"differencer/Sparse", "memcmpPeer"},
                                                                         {"differencer/Full", "memcmpPeer"},
                                                                         {"resizer", "resizePeer"},
                                                                         {"rotator/90", "rotatePeer/90"},
                                                                         {"rotator/180", "rotatePeer/180"},
                                                                         {"rotator/270", "rotatePeer/270"}});
    benchmark::Shutdown();
    return 0;
}
