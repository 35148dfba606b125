// copyChangesTo between two 1080p BGRA frames - the painter drawing each dirty rectangle - next to
// memcpy of the same rows of the same rectangles on the bare buffers, for a typical desktop update
// (typing, caret, clock, a scrolled window, a hovered button, as the 16-pixel tracker reports them)
// and for the whole frame (a frame whose tracker was never set). Tightly packed raw frames and
// pixel-buffer frames with padded rows. The ratios memcpy time / our time are printed after the
// table; run with --benchmark_repetitions=5 on a shared machine, and the medians are compared.
#include "PeerRatios.h"

#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/VideoFrameAccessor.h"
#include "video/Frames/testing/RecordingChangeTracker.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rect = IChangeTracker::Rectangle;

constexpr int kWidth = 1920, kHeight = 1080;

std::vector<Rect> typicalUpdate()
{
    BlockmapChangeTracker tracker(kWidth, kHeight, FrameOrientation::Default, Resolution16);
    tracker.addDirty(200, 300, 600, 20);   // a line of typing
    tracker.addDirty(805, 300, 2, 20);     // the caret
    tracker.addDirty(1800, 1050, 100, 20); // the clock
    tracker.addDirty(400, 200, 900, 600);  // a scrolled window
    tracker.addDirty(50, 1040, 120, 40);   // a hovered button
    tracker.optimize();
    return tracker.getDirtyAreas();
}

std::vector<Rect> wholeFrame()
{
    return {Rect{0, 0, kWidth, kHeight}};
}

std::int64_t bytesOf(const std::vector<Rect>& areas)
{
    std::int64_t bytes = 0;
    for (const Rect& r : areas)
        bytes += 4LL * r.width() * r.height();
    return bytes;
}

struct Frames {
    IVideoFramePtr source, target;
};

Frames makeFrames(MediaId kind, const std::vector<Rect>& areas)
{
    const MediaInfo bgra(PixelLayout::BGRA, ComponentBits::Bits_8, kind);
    Frames frames{MediaFactory::createMedia(createFrameInfo(kWidth, kHeight, bgra)),
                  MediaFactory::createMedia(createFrameInfo(kWidth, kHeight, bgra))};
    // A fixed list, so the tracker's own pass is not part of the figure.
    auto tracker = std::make_shared<FramesTesting::RecordingChangeTracker>();
    tracker->marks = areas;
    frames.source->setChangeTracker(tracker);
    return frames;
}

void ours(benchmark::State& state, MediaId kind, std::vector<Rect> (*list)())
{
    const std::vector<Rect> areas = list();
    Frames frames = makeFrames(kind, areas);
    for (auto _ : state) {
        frames.source->copyChangesTo(frames.target);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytesOf(areas));
    state.counters["rects"] = static_cast<double>(areas.size());
}

void memcpyPeer(benchmark::State& state, MediaId kind, std::vector<Rect> (*list)())
{
    const std::vector<Rect> areas = list();
    Frames frames = makeFrames(kind, areas);
    VideoFrameAccessor in(frames.source.get(), MapMode::Read, true);
    VideoFrameAccessor out(frames.target.get(), MapMode::ReadWrite, true);
    const FrameData& from = in.readable();
    FrameData& to = out.writable();
    const bool packed = from.bytesPerLine() == 4UL * kWidth && to.bytesPerLine() == 4UL * kWidth;
    for (auto _ : state) {
        for (const Rect& r : areas) {
            if (packed && r.width() == kWidth) {
                std::memcpy(to.bits() + r.top * to.bytesPerLine(), from.bits() + r.top * from.bytesPerLine(),
                            4UL * kWidth * static_cast<unsigned long>(r.height()));
                continue;
            }
            for (int y = r.top; y < r.bottom; ++y)
                std::memcpy(to.bits() + y * to.bytesPerLine() + 4 * r.left,
                            from.bits() + y * from.bytesPerLine() + 4 * r.left,
                            4UL * static_cast<unsigned long>(r.width()));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytesOf(areas));
}

struct Case {
    const char* name;
    MediaId kind;
    std::vector<Rect> (*list)();
};

const Case kCases[] = {
    {"typical/raw", MediaId::RawMedia, typicalUpdate},
    {"typical/paddedRows", MediaId::CVMedia, typicalUpdate},
    {"wholeFrame/raw", MediaId::RawMedia, wholeFrame},
    {"wholeFrame/paddedRows", MediaId::CVMedia, wholeFrame},
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Case& c : kCases) {
        const std::string mine = std::string("copyChangesTo/") + c.name, peer = std::string("memcpy/") + c.name;
        benchmark::RegisterBenchmark(mine.c_str(), ours, c.kind, c.list)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(peer.c_str(), memcpyPeer, c.kind, c.list)->Unit(benchmark::kMicrosecond);
        pairs.emplace_back(mine, peer);
    }
    benchmark::Initialize(&argc, argv);
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print("memcpy time / our time (1.00 = as fast):", pairs);
    benchmark::Shutdown();
    return 0;
}
