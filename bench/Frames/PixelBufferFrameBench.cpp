// A 1080p pixel-buffer frame's upload (mapped for writing, a packed system picture copied in row
// by row at the buffer's padded stride, unmapped) and read-back (mapped for reading, copied out),
// and its take-over of another pixel buffer's picture through the pixel transfer, in MB/s, next
// to memcpy of the same bytes between two packed buffers. The ratios memcpy time / our time are
// printed after the table; run with --benchmark_repetitions=5 on a shared machine, and the
// medians are compared.
#include "PeerRatios.h"

#include "video/Frames/CVFrame.h"
#include "video/Frames/CVHardwareDevice.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kWidth = 1920, kHeight = 1080, kRow = 4 * kWidth, kBytes = kRow * kHeight;

std::shared_ptr<CVFrame> makeFrame()
{
    const MediaInfo bgra(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::CVMedia);
    return std::static_pointer_cast<CVFrame>(CVHardwareDevice().createFrame(createFrameInfo(kWidth, kHeight, bgra)));
}

std::vector<unsigned char> picture()
{
    std::vector<unsigned char> bytes(kBytes);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 13);
    return bytes;
}

void upload(benchmark::State& state)
{
    auto frame = makeFrame();
    const std::vector<unsigned char> from = picture();
    for (auto _ : state) {
        VideoFrameAccessor access(frame.get(), MapMode::Write, true);
        FrameData& to = access.writable();
        for (unsigned long y = 0; y < kHeight; ++y)
            std::memcpy(to.bits() + y * to.bytesPerLine(), from.data() + y * kRow, kRow);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void readBack(benchmark::State& state)
{
    auto frame = makeFrame();
    std::vector<unsigned char> to(kBytes);
    for (auto _ : state) {
        VideoFrameAccessor access(frame.get(), MapMode::Read, true);
        const FrameData& from = access.readable();
        for (unsigned long y = 0; y < kHeight; ++y)
            std::memcpy(to.data() + y * kRow, from.bits() + y * from.bytesPerLine(), kRow);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void transfer(benchmark::State& state)
{
    auto source = makeFrame();
    auto frame = makeFrame();
    for (auto _ : state) {
        if (!frame->convertFromBaseType(source->pixelBuffer())) {
            state.SkipWithError("transfer failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void memcpyPeer(benchmark::State& state)
{
    const std::vector<unsigned char> from = picture();
    std::vector<unsigned char> to(kBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("pixelBuffer/upload/1080p", upload)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("pixelBuffer/readBack/1080p", readBack)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("pixelBuffer/transfer/1080p", transfer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("memcpy/1080p", memcpyPeer)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print("memcpy time / our time (1.00 = as fast):", {{"pixelBuffer/upload/1080p", "memcpy/1080p"},
                                                                {"pixelBuffer/readBack/1080p", "memcpy/1080p"},
                                                                {"pixelBuffer/transfer/1080p", "memcpy/1080p"}});
    benchmark::Shutdown();
    return 0;
}
