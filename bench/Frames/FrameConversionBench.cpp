// Each system frame conversion and same-layout copy between two raw frames at 1080p and 4K,
// next to libyuv's own call on the same planes (and memcpy of the same bytes for copies), one
// thread. The ratios peer time / our time are printed after the table; run with
// --benchmark_repetitions=5 on a shared machine, and the medians are compared.
#include "PeerRatios.h"

#include "video/Frames/RawVideoFrame.h"
#include "video/Frames/VideoFrameAccessor.h"
#include "video/Frames/VideoFrameConversionSystem.h"

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Peer = std::function<void(const FrameData& in, FrameData& out, int w, int h)>;

// The name is used both to register the benchmarks and to find their results again. memcpyPeer is
// set only where from and to are the same layout.
struct Case {
    const char* name;
    PixelLayout from;
    PixelLayout to;
    Peer libyuv;
    bool memcpyPeer;
};

// FrameData gives its strides as unsigned long while libyuv takes int; the strides here, such as
// 3840 * 4 = 15,360, fit easily.
int s(unsigned long stride)
{
    return static_cast<int>(stride);
}

// Serves the NV12 and YV12 copies only: anything that isn't NV12 is taken to have three separate
// planes.
void copyPlanes(const FrameData& in, FrameData& out, int w, int h)
{
    if (in.pixelLayout() == PixelLayout::NV12) {
        libyuv::CopyPlane(in.yPtr(), s(in.yStride()), out.yPtr(), s(out.yStride()), w, h);
        // U and V are interleaved at half width each, so a row is again w bytes, and there are
        // half as many rows: 1920 x 540 for a 1080p frame.
        libyuv::CopyPlane(in.uvPtr(), s(in.uvStride()), out.uvPtr(), s(out.uvStride()), w, h / 2);
    } else {
        // The planes are passed by name, so it doesn't matter that YV12 stores V ahead of U while
        // I420 has U first.
        libyuv::I420Copy(in.yPtr(), s(in.yStride()), in.uPtr(), s(in.uStride()), in.vPtr(), s(in.vStride()), out.yPtr(),
                         s(out.yStride()), out.uPtr(), s(out.uStride()), out.vPtr(), s(out.vStride()), w, h);
    }
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all{
        {"NV12ToRGBA", PixelLayout::NV12, PixelLayout::RGBA,
         [](const FrameData& i, FrameData& o, int w, int h) {
             // libyuv names its formats from the high byte of a little-endian word down, so its
             // ABGR is R, G, B, A in memory. That is why RGBA pairs with the ABGR calls and BGRA
             // with the ARGB calls throughout this table.
             libyuv::NV12ToABGR(i.yPtr(), s(i.yStride()), i.uvPtr(), s(i.uvStride()), o.bits(), s(o.bytesPerLine()), w,
                                h);
         },
         false},
        {"NV12ToBGRA", PixelLayout::NV12, PixelLayout::BGRA,
         [](const FrameData& i, FrameData& o, int w, int h) {
             libyuv::NV12ToARGB(i.yPtr(), s(i.yStride()), i.uvPtr(), s(i.uvStride()), o.bits(), s(o.bytesPerLine()), w,
                                h);
         },
         false},
        {"NV12ToYV12", PixelLayout::NV12, PixelLayout::YV12,
         [](const FrameData& i, FrameData& o, int w, int h) {
             libyuv::NV12ToI420(i.yPtr(), s(i.yStride()), i.uvPtr(), s(i.uvStride()), o.yPtr(), s(o.yStride()),
                                o.uPtr(), s(o.uStride()), o.vPtr(), s(o.vStride()), w, h);
         },
         false},
        {"YV12ToRGBA", PixelLayout::YV12, PixelLayout::RGBA,
         [](const FrameData& i, FrameData& o, int w, int h) {
             libyuv::I420ToABGR(i.yPtr(), s(i.yStride()), i.uPtr(), s(i.uStride()), i.vPtr(), s(i.vStride()), o.bits(),
                                s(o.bytesPerLine()), w, h);
         },
         false},
        {"YV12ToBGRA", PixelLayout::YV12, PixelLayout::BGRA,
         [](const FrameData& i, FrameData& o, int w, int h) {
             libyuv::I420ToARGB(i.yPtr(), s(i.yStride()), i.uPtr(), s(i.uStride()), i.vPtr(), s(i.vStride()), o.bits(),
                                s(o.bytesPerLine()), w, h);
         },
         false},
        {"YV12ToNV12", PixelLayout::YV12, PixelLayout::NV12,
         [](const FrameData& i, FrameData& o, int w, int h) {
             libyuv::I420ToNV12(i.yPtr(), s(i.yStride()), i.uPtr(), s(i.uStride()), i.vPtr(), s(i.vStride()), o.yPtr(),
                                s(o.yStride()), o.uvPtr(), s(o.uvStride()), w, h);
         },
         false},
        {"RGBAToNV12", PixelLayout::RGBA, PixelLayout::NV12,
         [](const FrameData& i, FrameData& o, int w, int h) {
             libyuv::ABGRToNV12(i.bits(), s(i.bytesPerLine()), o.yPtr(), s(o.yStride()), o.uvPtr(), s(o.uvStride()), w,
                                h);
         },
         false},
        {"RGBAToYV12", PixelLayout::RGBA, PixelLayout::YV12,
         [](const FrameData& i, FrameData& o, int w, int h) {
             libyuv::ABGRToI420(i.bits(), s(i.bytesPerLine()), o.yPtr(), s(o.yStride()), o.uPtr(), s(o.uStride()),
                                o.vPtr(), s(o.vStride()), w, h);
         },
         false},
        {"RGBAToBGRA", PixelLayout::RGBA, PixelLayout::BGRA,
         [](const FrameData& i, FrameData& o, int w, int h) {
             libyuv::ABGRToARGB(i.bits(), s(i.bytesPerLine()), o.bits(), s(o.bytesPerLine()), w, h);
         },
         false},
        {"BGRAToNV12", PixelLayout::BGRA, PixelLayout::NV12,
         [](const FrameData& i, FrameData& o, int w, int h) {
             libyuv::ARGBToNV12(i.bits(), s(i.bytesPerLine()), o.yPtr(), s(o.yStride()), o.uvPtr(), s(o.uvStride()), w,
                                h);
         },
         false},
        {"BGRAToYV12", PixelLayout::BGRA, PixelLayout::YV12,
         [](const FrameData& i, FrameData& o, int w, int h) {
             libyuv::ARGBToI420(i.bits(), s(i.bytesPerLine()), o.yPtr(), s(o.yStride()), o.uPtr(), s(o.uStride()),
                                o.vPtr(), s(o.vStride()), w, h);
         },
         false},
        {"BGRAToRGBA", PixelLayout::BGRA, PixelLayout::RGBA,
         [](const FrameData& i, FrameData& o, int w, int h) {
             libyuv::ARGBToABGR(i.bits(), s(i.bytesPerLine()), o.bits(), s(o.bytesPerLine()), w, h);
         },
         false},
        {"CopyBGRA", PixelLayout::BGRA, PixelLayout::BGRA,
         [](const FrameData& i, FrameData& o, int w, int h) {
             // A copy moves four-byte pixels unchanged, so the channel order plays no part.
             libyuv::ARGBCopy(i.bits(), s(i.bytesPerLine()), o.bits(), s(o.bytesPerLine()), w, h);
         },
         true},
        {"CopyNV12", PixelLayout::NV12, PixelLayout::NV12, copyPlanes, true},
        {"CopyYV12", PixelLayout::YV12, PixelLayout::YV12, copyPlanes, true},
    };
    return all;
}

struct Frames {
    std::shared_ptr<RawVideoFrame> source;
    std::shared_ptr<RawVideoFrame> target;
};

Frames makeFrames(const Case& c, int w, int h)
{
    auto make = [&](PixelLayout layout) {
        return std::make_shared<RawVideoFrame>(
            createFrameInfo(w, h, MediaInfo(layout, ComponentBits::Bits_8, MediaId::RawMedia)));
    };
    Frames frames{make(c.from), make(c.to)};
    // Gives a varied but repeatable pattern between 16 and 215: byte 28 becomes 16 + 196 = 212,
    // and byte 29 wraps to 16 + 3 = 19. Ours and the peers thus work on identical input.
    for (size_t i = 0; i < frames.source->getBuffer().size(); ++i)
        frames.source->getBuffer()[i] = static_cast<std::uint8_t>(16 + (i * 7) % 200);
    // Writes the whole target once so that the first timed iteration doesn't pay for touching new
    // pages.
    std::memset(frames.target->getBuffer().data(), 0, frames.target->getBuffer().size());
    return frames;
}

void ours(benchmark::State& state, const Case& c)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Frames frames = makeFrames(c, w, h);
    for (auto _ : state) {
        // Takes the frames themselves, so whatever access to the planes the conversion needs is
        // inside our time, unlike in libyuvPeer.
        if (!VideoFrameConversion::System::convertFrame(frames.source.get(), frames.target.get()))
            state.SkipWithError("conversion refused");
        benchmark::ClobberMemory();
    }
}

void libyuvPeer(benchmark::State& state, const Case& c)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Frames frames = makeFrames(c, w, h);
    // Mapped once outside the loop: the peer gets the bare planes.
    VideoFrameAccessor in(frames.source.get(), MapMode::Read, true);
    // Declared after frames, so both accessors are destroyed before the frames they refer to.
    VideoFrameAccessor out(frames.target.get(), MapMode::Write, true);
    for (auto _ : state) {
        c.libyuv(in.readable(), out.writable(), w, h);
        benchmark::ClobberMemory();
    }
}

void memcpyPeer(benchmark::State& state, const Case& c)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Frames frames = makeFrames(c, w, h);
    for (auto _ : state) {
        // Copies the whole buffer in one go, so source and target must have the same size. Only
        // the same-layout cases register this peer: a 1080p RGBA frame needs 8,294,400 bytes of
        // pixels, an NV12 one just 3,110,400.
        std::memcpy(frames.target->getBuffer().data(), frames.source->getBuffer().data(),
                    frames.source->getBuffer().size());
        benchmark::ClobberMemory();
    }
}

// Used for registering and for printing, so the ratios look up exactly the sizes that were run.
const std::vector<std::pair<int, int>> kSizes{{1920, 1080}, {3840, 2160}};

void registerAll()
{
    for (const Case& c : cases()) {
        // Captures c by reference, which is fine because add is called only within this pass of
        // the loop.
        auto add = [&](const std::string& who, void (*run)(benchmark::State&, const Case&)) {
            auto* b = benchmark::RegisterBenchmark((who + "/" + c.name).c_str(), run, c);
            // Each size extends the name with its arguments, giving for example
            // "ours/NV12ToRGBA/1920/1080".
            for (const auto& size : kSizes)
                b->Args({size.first, size.second});
            b->Unit(benchmark::kMicrosecond);
        };
        add("ours", ours);
        add("libyuv", libyuvPeer);
        if (c.memcpyPeer)
            add("memcpy", memcpyPeer);
    }
}

class RatioReporter : public PeerRatios {
public:
    void printRatios() const
    {
        std::printf("\npeer time / our time (1.00 = as fast; goals >= 0.95 libyuv, >= 0.80 memcpy):\n");
        for (const Case& c : cases())
            for (const auto& size : kSizes) {
                // Rebuilds the suffix that Args adds to the name; the two must stay in step or no
                // result is found.
                const std::string args = "/" + std::to_string(size.first) + "/" + std::to_string(size.second);
                // Without a positive time of our own there is nothing to divide by, so the case is
                // left out of the list.
                const double* ours = seconds(std::string("ours/") + c.name + args);
                if (ours == nullptr || *ours <= 0)
                    continue;
                std::printf("  %-11s %4dx%-4d", c.name, size.first, size.second);
                for (const char* peer : {"libyuv", "memcpy"}) {
                    // Peers without a result are passed over, so conversions show libyuv alone and
                    // copies show memcpy too. With a peer at 190 microseconds and ours at 200 the
                    // ratio is 0.95, just meeting the libyuv goal.
                    if (const double* theirs = seconds(std::string(peer) + "/" + c.name + args))
                        std::printf("  %s %.2f", peer, *theirs / *ours);
                }
                std::printf("\n");
            }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // These benchmarks are registered at run time, not by a macro, so this must come before
    // RunSpecifiedBenchmarks.
    registerAll();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Reads the times the reporter gathered during the run, so it can only follow it.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
