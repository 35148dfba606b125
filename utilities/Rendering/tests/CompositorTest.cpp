// The compositors against a renderer without a screen: what the direct path hands over (the
// decoded frame itself, or a BGRA conversion of an NV12 one), the scene geometry, the threaded
// path's composite under several producer threads and a blocked renderer, scene changes, a
// compositor without a renderer, a thread whose loop fails, and an idle thread that sleeps.
#include "utilities/Rendering/SingleOutputCompositor.h"
#include "utilities/Rendering/ThreadedSingleOutputCompositor.h"
#include "utilities/Rendering/testing/RecordingRenderer.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/SettingInfo.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/RateControllers/HighPerformanceRateController.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/RawVideoFrame.h"
#include "video/Frames/VideoFrameAccessor.h"
#include "video/Frames/VideoFrameConversionSystem.h"
#include "video/Frames/testing/FramePixels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <random>
#include <sstream>
#include <thread>

namespace Utilities {
namespace Rendering {
namespace {

using Testing::RecordingRenderer;
using Rect = Utilities::Geometry::Rectangle;

// A frame that counts how often its pixels were mapped: every copy out of it maps it once.
class CountingFrame : public RawVideoFrame {
public:
    using RawVideoFrame::RawVideoFrame;
    // Atomic because a test may read the count while a compositor's thread or producer threads are
    // still at work.
    std::atomic<int> maps{0};

protected:
    // Counts the call and then does the ordinary mapping, so the frame behaves like any
    // RawVideoFrame. The mode is not looked at: a map for writing counts like one for reading.
    void mapBits(MutableFrameData& data, MapMode mode) override
    {
        ++maps;
        RawVideoFrame::mapBits(data, mode);
    }
};

// Gives a frame with a tracker, no marked changes and a map count of 0. The colour is used for
// BGRA only; an NV12 frame ignores it and its caller must fill the buffer.
std::shared_ptr<CountingFrame> makeFrame(int width, int height, std::uint32_t colour,
                                         PixelLayout layout = PixelLayout::BGRA)
{
    auto frame = std::make_shared<CountingFrame>(
        createFrameInfo(static_cast<unsigned long>(width), static_cast<unsigned long>(height),
                        MediaInfo(layout, ComponentBits::Bits_8, MediaId::RawMedia)));
    // One 32-bit value per pixel fits BGRA only, so other layouts are left unfilled.
    if (layout == PixelLayout::BGRA)
        FramesTesting::setPixels(*frame, std::vector<std::uint32_t>(static_cast<size_t>(width * height), colour));
    frame->setChangeTracker(
        std::make_shared<BlockmapChangeTracker>(width, height, FrameOrientation::Default, Resolution16));
    // Filling the pixels above may itself map the frame, so the count is cleared last. What a test
    // reads later comes from the code under test alone.
    frame->maps = 0;
    return frame;
}

// Marks an area as changed without touching a pixel. Rect holds edges while addDirty takes a
// position and a size: Rect{16, 0, 48, 16} is passed on as 16, 0, 32, 16.
void markChanged(IVideoFrame& frame, const Rect& area)
{
    frame.changeTracker()->addDirty(area.left, area.top, area.width(), area.height());
}

// The rect is the place of the source in the scene, not the changed area, which travels in the
// frame's tracker. Fields of the source other than id and rect keep their defaults.
ScreenInfo screen(const IVideoFramePtr& frame, std::uint32_t id, const Rect& rect)
{
    ScreenInfo info;
    info.frame = VideoPoolCheckout(frame, {});
    info.source.id = id;
    info.source.rect = rect;
    return info;
}

// Leaves orientation, primary and dpi at their defaults, which the text form in SourceInfoTest
// shows as Default, 0 and 96.
SourceInfo source(std::uint32_t id, const Rect& rect)
{
    SourceInfo info;
    info.id = id;
    info.rect = rect;
    return info;
}

// What the callbacks saw, thread-safe; the composited callback keeps the shown picture's pixels
// (it runs while the compositor holds its scene lock, so the buffer is stable).
struct Callbacks {
    // Guards the vectors below, which a compositor's thread may fill while the test reads them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<SingleOutputCompositor::Size> configured;
    std::vector<Rect> compositedExtents;
    std::vector<IRenderResourcePtr> compositedSurfaces;
    std::vector<IChangeTrackerPtr> trackers;
    // The last composited picture, row by row without padding, so pixel (x, y) lies at y * width +
    // x. Each composited call replaces it whole; it stays empty while keepPixels is off.
    std::vector<std::uint32_t> shown;
    // This flag and throwing are read without the mutex, so a test sets them before it makes the
    // compositor.
    bool keepPixels = false;
    bool throwing = false;

    // The function returned holds a pointer to this object, as do those of the two methods below,
    // so the Callbacks must outlive the compositor that keeps them.
    SingleOutputCompositor::CompositedCallback composited()
    {
        return [this](const IRenderResourcePtr& surface, const Rect& extents) {
            std::vector<std::uint32_t> pixels;
            // The pixels are read into a local before the mutex is taken, so the lock covers only
            // the pushes and a move.
            if (keepPixels)
                pixels = FramesTesting::pixelsOf(*surface->getFrame());
            {
                std::lock_guard<std::mutex> lock(mutex);
                compositedExtents.push_back(extents);
                compositedSurfaces.push_back(surface);
                if (keepPixels)
                    shown = std::move(pixels);
            }
            // Notified after the lock is released, so a woken waitForShown can take the mutex at
            // once.
            changed.notify_all();
            // Throws last: the call is already recorded and announced, so a test can check both
            // the record and how the failure is handled.
            if (throwing)
                throw std::runtime_error("composited callback failed");
        };
    }
    // Ignores the throwing flag, unlike the other two callbacks, so a scene can be configured
    // while those fail.
    SingleOutputCompositor::ConfiguredCallback configuredCallback()
    {
        return [this](const SingleOutputCompositor::Size& size) {
            std::lock_guard<std::mutex> lock(mutex);
            configured.push_back(size);
        };
    }
    // Keeps the tracker pointer itself, not a copy of its changes, so a test can check whose
    // tracker was handed over. Its changes may have been cleared by the time the test looks.
    SingleOutputCompositor::ChangesCallback changes()
    {
        return [this](const IChangeTrackerPtr& tracker) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                trackers.push_back(tracker);
            }
            if (throwing)
                throw std::runtime_error("changes callback failed");
        };
    }
    // Waits until the shown picture has the colour at the pixel index.
    bool waitForShown(size_t index, std::uint32_t colour)
    {
        // The condition is tested before the first wait, so a colour that is already shown returns
        // at once. The size check covers the time before any picture. After 20 seconds the answer
        // is false instead of a hang; without keepPixels that is the only outcome for a test
        // waiting on a colour.
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20),
                                [&] { return shown.size() > index && shown[index] == colour; });
    }
};

// GoogleTest builds a new fixture for each test, so the renderer's record and the callbacks start
// empty.
class CompositorTest : public ::testing::Test {
protected:
    // Takes the interface pointer so that a test can also pass nullptr. The compositor refers to
    // the fixture's callbacks, so a test keeps it in a local variable, which goes before the
    // fixture does.
    template <typename T = ThreadedSingleOutputCompositor> std::shared_ptr<T> make(std::shared_ptr<IRenderer> renderer)
    {
        return std::make_shared<T>(callbacks.composited(), callbacks.configuredCallback(), callbacks.changes(),
                                   std::move(renderer), nullptr);
    }

    // Shared with the compositor; the fixture keeps its own pointer to ask afterwards what was
    // received.
    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
    Callbacks callbacks;
};

TEST(SourceInfoTest, TextFormIsTheLogLine)
{
    std::wostringstream text;
    text << source(0, Rect{0, 0, 1920, 1080});
    EXPECT_EQ(text.str(), L"[ 0, [ 0, 0, 1920, 1080 ], Default, 0, 96]");
    // This case changes each field from the first one, including a negative edge, so two swapped
    // fields or a fixed text would show up.
    SourceInfo turned = source(3, Rect{-1280, 0, 0, 1024});
    turned.orientation = FrameOrientation::Rotated270;
    turned.primary = true;
    turned.dpi = 144;
    // Empties the stream, which would otherwise still hold the first line.
    text.str(L"");
    text << turned;
    EXPECT_EQ(text.str(), L"[ 3, [ -1280, 0, 0, 1024 ], Rotated270, 1, 144]");
}

// No scene is configured, so there is no thread and no composite buffer. The hand-over happens
// inside composite(), and its results can be checked as soon as the call returns.
TEST_F(CompositorTest, DirectPathHandsTheDecodedFrameItselfToTheRenderer)
{
    auto compositor = make(renderer);
    auto frame = makeFrame(64, 32, 0xFF102030);
    markChanged(*frame, Rect{16, 0, 48, 16});
    // The pixels of a frame that was still mapped could be read without another mapBits, and a
    // count of 0 below would prove nothing.
    ASSERT_FALSE(frame->isMapped());
    compositor->composite(screen(frame, 0, Rect{0, 0, 64, 32}));

    ASSERT_EQ(renderer->handOvers(), 1u);
    const auto received = renderer->received();
    EXPECT_EQ(received[0].frame, frame.get());
    // With its changes, so that the renderer may copy and upload only those.
    EXPECT_TRUE(received[0].changesOnly);
    // Nothing of the frame was read: no copy on the way to the renderer.
    EXPECT_EQ(frame->maps.load(), 0);
    EXPECT_EQ(compositor->convertedFrames(), 0u);
    ASSERT_EQ(callbacks.trackers.size(), 1u);
    EXPECT_EQ(callbacks.trackers[0], frame->changeTracker());
    ASSERT_EQ(callbacks.compositedExtents.size(), 1u);
    EXPECT_EQ(callbacks.compositedExtents[0], (Rect{16, 0, 48, 16}));
    EXPECT_EQ(callbacks.compositedSurfaces[0], received[0].surface);
    // composite() uses up the marks: without a new markChanged, the second call below would find
    // no changes and hand nothing over.
    EXPECT_FALSE(frame->changeTracker()->hasChanges());

    // Source 1 is shown in the same way.
    markChanged(*frame, Rect{0, 0, 16, 16});
    compositor->composite(screen(frame, 1, Rect{64, 0, 128, 32}));
    EXPECT_EQ(renderer->handOvers(), 2u);
    EXPECT_EQ(frame->maps.load(), 0);
}

TEST_F(CompositorTest, FrameWithoutChangesOrWithoutFrameDoesNothing)
{
    // Two cases that end early: a frame whose tracker holds no change, and a ScreenInfo without a
    // frame. Even the changes callback is not called. The threaded path treats an unchanged frame
    // differently, as a later test shows.
    auto compositor = make(renderer);
    compositor->composite(screen(makeFrame(32, 32, 0), 0, Rect{0, 0, 32, 32}));
    compositor->composite(ScreenInfo{});
    EXPECT_EQ(renderer->handOvers(), 0u);
    EXPECT_TRUE(callbacks.trackers.empty());
    EXPECT_TRUE(callbacks.compositedExtents.empty());
}

TEST_F(CompositorTest, ThrowingCallbacksWarnOncePerCallAndChangeNothingElse)
{
    Utilities::Testing::LogCapture log(Log::WARN);
    callbacks.throwing = true;
    auto compositor = make(renderer);
    auto frame = makeFrame(32, 32, 0);
    markChanged(*frame, Rect{0, 0, 16, 16});
    // Both callbacks throw inside this one call. Nothing may escape, since an exception here would
    // fail the test, and the frame must still reach the renderer and have its changes cleared.
    compositor->composite(screen(frame, 0, Rect{0, 0, 32, 32}));
    EXPECT_EQ(renderer->handOvers(), 1u);
    EXPECT_FALSE(frame->changeTracker()->hasChanges());
    EXPECT_EQ(log.linesWith("changes callback failed").size(), 1u);
    EXPECT_EQ(log.linesWith("composited callback failed").size(), 1u);
}

TEST_F(CompositorTest, Nv12FrameIsConvertedForABgraRenderer)
{
    auto compositor = make(renderer);
    const int w = 64, h = 32;
    auto nv12 = makeFrame(w, h, 0, PixelLayout::NV12);
    // A fixed seed makes the picture the same on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(16, 235);
    // Fills the whole buffer, brightness and colour planes alike, so an error in either plane
    // changes the converted pixels.
    for (auto& byte : nv12->getBuffer())
        byte = static_cast<std::uint8_t>(sample(random));
    // The expected picture: the same frame converted whole by the conversion system, without the
    // compositor.
    IVideoFramePtr reference = FramesTesting::makePackedFrame(MediaId::RawMedia, w, h);
    ASSERT_TRUE(VideoFrameConversion::System::convertFrame(nv12.get(), reference.get()));

    // Only 16 x 16 of the 64 x 32 pixels are marked, yet the whole picture is compared below. A
    // first conversion limited to the marked part would fail.
    markChanged(*nv12, Rect{0, 0, 16, 16});
    compositor->composite(screen(nv12, 0, Rect{0, 0, w, h}));
    ASSERT_EQ(renderer->handOvers(), 1u);
    IVideoFramePtr shown = renderer->received()[0].surface->getFrame();
    EXPECT_NE(shown.get(), nv12.get());
    EXPECT_EQ(shown->getMediaInfo().pixelLayout(), PixelLayout::BGRA);
    // The conversion surface is shared and its tracker is not the frame's: taken whole.
    EXPECT_FALSE(renderer->received()[0].changesOnly);
    // The first conversion fills the whole surface, later ones only what changed.
    EXPECT_EQ(FramesTesting::pixelsOf(*shown), FramesTesting::pixelsOf(*reference));
    EXPECT_EQ(compositor->convertedFrames(), 1u);

    // A BGRA frame after it still goes over without a copy.
    auto bgra = makeFrame(w, h, 0xFF00FF00);
    markChanged(*bgra, Rect{0, 0, 16, 16});
    compositor->composite(screen(bgra, 0, Rect{0, 0, w, h}));
    EXPECT_EQ(renderer->received()[1].frame, bgra.get());
    EXPECT_EQ(compositor->convertedFrames(), 1u);
}

// One scene and what configuring it must give. The size is that of the smallest box around all
// sources and the origin; buffer says whether both a composite buffer and a running thread are
// expected.
struct SceneCase {
    const char* name;
    std::vector<Rect> rects;
    SingleOutputCompositor::Size size;
    // Left and top edge of that box. Because the box holds the origin, neither value is ever above
    // 0.
    SingleOutputCompositor::Point offset;
    bool buffer;
};

class SceneTest : public CompositorTest, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(SceneTest, BoundingBoxHoldsTheOriginAndOnlyComposedScenesGetABuffer)
{
    // TwoLeftOfTheOrigin runs from x -1280 to 1920 and from y 0 to 1080: size 3200 x 1080, offset
    // -1280, 0. OneAwayFromTheOrigin is itself 1024 x 768, but its box starts at 0, 0 and so
    // measures 1124 x 818. ThreeStacked spans y -32 to 64, which gives height 96 and offset 0,
    // -32.
    auto compositor = make(renderer);
    SceneDescription scene;
    // The ids follow the order of the rectangles: the size is read before the push, so they run 0,
    // 1, 2.
    for (const Rect& rect : GetParam().rects)
        scene.push_back(source(static_cast<std::uint32_t>(scene.size()), rect));
    compositor->configureScene(scene);
    // The callback comes once for any accepted scene, even for the empty one, which reports 0 x 0.
    ASSERT_EQ(callbacks.configured.size(), 1u);
    EXPECT_EQ(callbacks.configured[0], GetParam().size);
    EXPECT_EQ(compositor->sourcesOffset(), GetParam().offset);
    EXPECT_EQ(compositor->isRunning(), GetParam().buffer);
    ASSERT_EQ(compositor->compositeBuffer() != nullptr, GetParam().buffer);
    if (GetParam().buffer) {
        const SurfaceAttributes attributes = compositor->compositeBuffer()->getAttributes();
        EXPECT_EQ(attributes.width, static_cast<unsigned>(GetParam().size.width));
        EXPECT_EQ(attributes.height, static_cast<unsigned>(GetParam().size.height));
        EXPECT_EQ(attributes.blended, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, SceneTest,
    ::testing::Values(
        SceneCase{"Empty", {}, {0, 0}, {0, 0}, false},
        SceneCase{"OneAwayFromTheOrigin", {Rect{100, 50, 1124, 818}}, {1124, 818}, {0, 0}, false},
        SceneCase{
            "TwoLeftOfTheOrigin", {Rect{-1280, 0, 0, 1024}, Rect{0, 0, 1920, 1080}}, {3200, 1080}, {-1280, 0}, true},
        SceneCase{"ThreeStacked",
                  {Rect{0, 0, 64, 32}, Rect{0, 32, 64, 64}, Rect{64, -32, 128, 0}},
                  {128, 96},
                  {0, -32},
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// A scene that must be refused; message is a part of the text looked for both in the exception and
// in the log.
struct HostileSceneCase {
    const char* name;
    std::vector<Rect> rects;
    const char* message;
};

class HostileSceneTest : public CompositorTest, public ::testing::WithParamInterface<HostileSceneCase> {};

TEST_P(HostileSceneTest, OversizedScenesAreRefusedBeforeAnythingChanges)
{
    Utilities::Testing::LogCapture log(Log::ERROR);
    // ExtremeEdges spans 2147483647 - (-2147483648) = 4294967295 columns, more than a signed
    // 32-bit value can hold, so the number in the message also checks the arithmetic. TallSingle
    // shows that the limits hold for a single source too. LargeArea has sides below 32768, but 900
    // million pixels.
    auto compositor = make(renderer);
    SceneDescription scene;
    for (const Rect& rect : GetParam().rects)
        scene.push_back(source(static_cast<std::uint32_t>(scene.size()), rect));
    try {
        compositor->configureScene(scene);
        FAIL() << "accepted";
    } catch (const Utilities::Exception& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
    }
    EXPECT_TRUE(log.anyLineHolds(GetParam().message));
    // The refusal comes before any effect: no callback, no buffer and no thread.
    EXPECT_TRUE(callbacks.configured.empty());
    EXPECT_EQ(compositor->compositeBuffer(), nullptr);
    EXPECT_FALSE(compositor->isRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, HostileSceneTest,
    ::testing::Values(HostileSceneCase{"ExtremeEdges",
                                       {Rect{INT32_MIN, 0, 0, 10}, Rect{0, 0, INT32_MAX, 10}},
                                       "Scene width 4294967295 exceeds the limit of 32768"},
                      HostileSceneCase{"TallSingle", {Rect{0, 0, 10, 40000}}, "Scene height 40000 exceeds the limit"},
                      HostileSceneCase{"LargeArea",
                                       {Rect{0, 0, 30000, 30000}, Rect{0, 0, 10, 10}},
                                       "Scene area 30000 x 30000 exceeds the limit"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sources side by side, each 64 x 32: the composite of n sources is 64n x 32.
SceneDescription row(int count)
{
    // row(3) gives the columns 0-63, 64-127 and 128-191. The row starts at the origin, so the
    // scene's offset is 0 and scene positions equal buffer positions.
    SceneDescription scene;
    for (int i = 0; i < count; ++i)
        scene.push_back(source(static_cast<std::uint32_t>(i), Rect{64 * i, 0, 64 * (i + 1), 32}));
    return scene;
}

// The width is that of the whole composite, not of one source. With width 3200, pixel (31, 47) is
// element 47 * 3200 + 31 = 150431. The index is not checked, so the picture must have arrived
// first.
std::uint32_t pixelAt(const std::vector<std::uint32_t>& pixels, int width, int x, int y)
{
    return pixels[static_cast<size_t>(y * width + x)];
}

TEST_F(CompositorTest, ThreadedPathCopiesOnlyTheChangedExtentsAtTheSourcesPlace)
{
    callbacks.keepPixels = true;
    auto compositor = make(renderer);
    // The scene starts at x -1280, so the left edge of source 0 falls on buffer column -1280 -
    // (-1280) = 0.
    compositor->configureScene(SceneDescription{source(0, Rect{-1280, 0, 0, 1024}), source(1, Rect{0, 0, 1920, 1080})});
    auto left = makeFrame(1280, 1024, 0xFF0000FF);
    markChanged(*left, Rect{0, 16, 32, 48});
    compositor->composite(screen(left, 0, Rect{-1280, 0, 0, 1024}));
    // One read of the frame for the one copy.
    EXPECT_EQ(left->maps.load(), 1);
    // Frame and tracker are checked without waiting: the copy into the buffer is made by the
    // calling thread, inside composite(). Only the showing is left to the compositor's thread.
    EXPECT_FALSE(left->changeTracker()->hasChanges());
    // Row 16, column 0: the first pixel of the changed area.
    ASSERT_TRUE(callbacks.waitForShown(16 * 3200 + 0, 0xFF0000FF));
    std::lock_guard<std::mutex> lock(callbacks.mutex);
    // The changed rows 16-47 and columns 0-31 of the buffer, and nothing else.
    EXPECT_EQ(pixelAt(callbacks.shown, 3200, 31, 47), 0xFF0000FFu);
    // This and the next two checks look one pixel past the right, top and bottom edges of the
    // area; its left edge is the edge of the buffer.
    EXPECT_NE(pixelAt(callbacks.shown, 3200, 32, 47), 0xFF0000FFu);
    EXPECT_NE(pixelAt(callbacks.shown, 3200, 0, 15), 0xFF0000FFu);
    EXPECT_NE(pixelAt(callbacks.shown, 3200, 0, 48), 0xFF0000FFu);
    EXPECT_EQ(callbacks.compositedSurfaces.back(), compositor->compositeBuffer());
    EXPECT_EQ(callbacks.compositedExtents.back(), (Rect{0, 16, 32, 48}));
    // A fresh buffer's tracker holds only what was copied into it so far: taken whole.
    EXPECT_FALSE(renderer->received().back().changesOnly);
}

TEST_F(CompositorTest, FrameOfASourcePlacedFarOutsideTheSceneIsDropped)
{
    Utilities::Testing::LogCapture log(Log::ERROR);
    auto compositor = make(renderer);
    compositor->configureScene(SceneDescription{source(0, Rect{-1280, 0, 0, 1024}), source(1, Rect{0, 0, 1920, 1080})});
    auto frame = makeFrame(64, 32, 0xFF0000FF);
    markChanged(*frame, Rect{0, 0, 64, 32});
    // The place given with the frame contradicts the configured scene. Moving it by the scene's
    // offset would add 1280 to INT32_MAX - 10, which a signed 32-bit sum cannot hold.
    compositor->composite(screen(frame, 1, Rect{INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX}));
    // The frame is dropped before its pixels are read, but its changes are cleared as if it had
    // been shown.
    EXPECT_EQ(frame->maps.load(), 0);
    EXPECT_FALSE(frame->changeTracker()->hasChanges());
    EXPECT_TRUE(log.anyLineHolds("lies outside the scene"));
}

class ProducerThreadsTest : public CompositorTest, public ::testing::WithParamInterface<int> {};

// Every producer is one source and hands over a run of frames of changing colours; the last
// frame of each must be what the compositor finally shows, whatever the interleaving.
TEST_P(ProducerThreadsTest, EveryProducersLastFrameIsShown)
{
    const int producers = GetParam();
    constexpr int kFrames = 40;
    callbacks.keepPixels = true;
    auto compositor = make(renderer);
    compositor->configureScene(row(producers));
    std::vector<std::thread> threads;
    // Each thread needs its own copy of p, which the loop goes on changing. The rest is captured
    // by reference, which holds because the threads are joined before those variables go.
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 1; i <= kFrames; ++i) {
                // The colour names its producer and its frame: producer 2 in its last frame, 40,
                // paints 0xFF020028. A stale or misplaced picture can thus be told from the right
                // one.
                auto frame = makeFrame(64, 32, 0xFF000000u | static_cast<std::uint32_t>(p << 16 | i));
                markChanged(*frame, Rect{0, 0, 64, 32});
                compositor->composite(screen(frame, static_cast<std::uint32_t>(p), Rect{64 * p, 0, 64 * (p + 1), 32}));
            }
        });
    // Joined before the marker is handed over, so that the marker really follows every copy.
    for (auto& thread : threads)
        thread.join();
    // A last marker from source 0 is shown only by a pass that follows every copy before it.
    auto marker = makeFrame(64, 32, 0xFFABCDEF);
    // Marks only columns 0-15 of rows 16-31. The pixel checked for source 0, column 32 of row 0,
    // keeps the colour of that producer's last frame.
    markChanged(*marker, Rect{0, 16, 16, 32});
    compositor->composite(screen(marker, 0, Rect{0, 0, 64, 32}));
    // The first pixel of row 16, where the marker starts. With 3 producers the composite is 192
    // wide and the index is 3072.
    ASSERT_TRUE(callbacks.waitForShown(static_cast<size_t>(16 * 64 * producers), 0xFFABCDEF));
    std::lock_guard<std::mutex> lock(callbacks.mutex);
    for (int p = 0; p < producers; ++p)
        EXPECT_EQ(pixelAt(callbacks.shown, 64 * producers, 64 * p + 32, 0),
                  0xFF000000u | static_cast<std::uint32_t>(p << 16 | kFrames))
            << "producer " << p;
}

// The counts start at 2 because a scene of one source takes the direct path and has no shared
// buffer.
INSTANTIATE_TEST_SUITE_P(Producers, ProducerThreadsTest, ::testing::Values(2, 3, 4));

TEST_F(CompositorTest, FramesWhileTheRendererIsBlockedAreShownByTheNextPass)
{
    callbacks.keepPixels = true;
    auto compositor = make(renderer);
    compositor->configureScene(row(2));
    // Set before the first frame, so the pass that shows it is certain to stop inside the
    // renderer.
    renderer->hold();
    auto first = makeFrame(64, 32, 0xFF111111);
    markChanged(*first, Rect{0, 0, 64, 32});
    compositor->composite(screen(first, 0, Rect{0, 0, 64, 32}));
    ASSERT_TRUE(renderer->waitUntilBlocked());
    // Both producers wait for the scene lock the blocked pass holds.
    std::thread producers([&] {
        // One thread hands over both frames in order: once the third is seen, the second has been
        // copied too. That is why the test waits for the third and then checks the second.
        auto second = makeFrame(64, 32, 0xFF222222);
        markChanged(*second, Rect{0, 0, 64, 32});
        compositor->composite(screen(second, 0, Rect{0, 0, 64, 32}));
        auto third = makeFrame(64, 32, 0xFF333333);
        markChanged(*third, Rect{0, 0, 64, 32});
        compositor->composite(screen(third, 1, Rect{64, 0, 128, 32}));
    });
    // The producers may or may not have reached the lock by now; the final picture must be the
    // same either way.
    renderer->release();
    producers.join();
    // Index 64 is the first pixel of source 1 in the 128 wide composite.
    ASSERT_TRUE(callbacks.waitForShown(64, 0xFF333333));
    std::lock_guard<std::mutex> lock(callbacks.mutex);
    EXPECT_EQ(pixelAt(callbacks.shown, 128, 0, 0), 0xFF222222u);
}

TEST_F(CompositorTest, SecondComposedSceneStopsTheFirstThreadAndShowsInTheNewBuffer)
{
    callbacks.keepPixels = true;
    auto compositor = make(renderer);
    compositor->configureScene(row(2));
    // Holding the first buffer also keeps its address in use, so the comparison below cannot be
    // fooled by a new buffer placed at the same address.
    const IRenderResourcePtr firstBuffer = compositor->compositeBuffer();
    // No reset in between: the earlier thread must be joined, not replaced.
    compositor->configureScene(row(3));
    EXPECT_TRUE(compositor->isRunning());
    EXPECT_NE(compositor->compositeBuffer(), firstBuffer);
    EXPECT_EQ(compositor->compositeBuffer()->getAttributes().width, 192u);
    auto frame = makeFrame(64, 32, 0xFF445566);
    markChanged(*frame, Rect{0, 0, 64, 32});
    // Source 2 exists only in the second scene, at columns 128-191, so its colour can show only if
    // the new scene and buffer are in use.
    compositor->composite(screen(frame, 2, Rect{128, 0, 192, 32}));
    ASSERT_TRUE(callbacks.waitForShown(128, 0xFF445566));
    EXPECT_EQ(callbacks.compositedSurfaces.back(), compositor->compositeBuffer());
}

TEST_F(CompositorTest, ResetThenSingleSceneTakesTheDirectPathAndKeepsTheOldBuffer)
{
    auto compositor = make(renderer);
    compositor->resetScene(); // no thread: returns at once
    compositor->configureScene(row(2));
    const IRenderResourcePtr composed = compositor->compositeBuffer();
    compositor->resetScene();
    EXPECT_FALSE(compositor->isRunning());
    compositor->configureScene(row(1));
    // A single scene does not drop the earlier buffer, so a buffer being there does not mean that
    // frames go through it; isRunning() tells the two paths apart here.
    EXPECT_EQ(compositor->compositeBuffer(), composed);
    auto frame = makeFrame(64, 32, 0xFF000001);
    markChanged(*frame, Rect{0, 0, 16, 16});
    compositor->composite(screen(frame, 0, Rect{0, 0, 64, 32}));
    ASSERT_EQ(renderer->handOvers(), 1u);
    EXPECT_EQ(renderer->received()[0].frame, frame.get());
    EXPECT_EQ(frame->maps.load(), 0);
}

TEST_F(CompositorTest, NegotiationOffersNv12ToPipelinesAndTakesSystemMemory)
{
    auto compositor = make(renderer);
    const SourceInfo only = source(0, Rect{0, 0, 64, 32});
    const MediaInfo bgra(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia);
    const MediaInfo nv12(PixelLayout::NV12, ComponentBits::Bits_8, MediaId::RawMedia);
    // Before any scene is composed, NV12 is offered only when the second argument is true. Once a
    // scene of two sources is configured, it is offered with false as well, after BGRA in both
    // cases.
    EXPECT_EQ(compositor->getSupportedMediaInfo(only, false), std::vector<MediaInfo>{bgra});
    EXPECT_EQ(compositor->getSupportedMediaInfo(only, true), (std::vector<MediaInfo>{bgra, nv12}));
    compositor->configureScene(row(2));
    EXPECT_EQ(compositor->getSupportedMediaInfo(only, false), (std::vector<MediaInfo>{bgra, nv12}));
    EXPECT_TRUE(compositor->supportsInputFrom(std::make_shared<RawHardwareDevice>(), only));
    EXPECT_FALSE(compositor->supportsInputFrom(nullptr, only));
    EXPECT_EQ(compositor->getHardwareDevice(only), renderer->device);
}

TEST_F(CompositorTest, WithoutARendererEveryOperationAnswersOrFailsClearly)
{
    Utilities::Testing::LogCapture log(Log::ERROR);
    auto compositor = make(nullptr);
    const SourceInfo only = source(0, Rect{0, 0, 64, 32});
    EXPECT_EQ(compositor->getHardwareDevice(only), nullptr);
    EXPECT_TRUE(compositor->getSupportedMediaInfo(only, true).empty());
    EXPECT_FALSE(compositor->supportsInputFrom(std::make_shared<RawHardwareDevice>(), only));
    compositor->configureScene(row(1));
    // A single scene needs no buffer, so it is accepted and reported even without a renderer. The
    // scene of two sources below throws and leaves no thread behind.
    EXPECT_EQ(callbacks.configured.back(), (SingleOutputCompositor::Size{64, 32}));
    EXPECT_THROW(compositor->configureScene(row(2)), Utilities::Exception);
    EXPECT_FALSE(compositor->isRunning());
    // Three frames but one log line: the missing renderer is reported once, not per frame. The
    // changes are still cleared each time, and the changes callback is not called.
    for (int i = 0; i < 3; ++i) {
        auto frame = makeFrame(64, 32, 0);
        markChanged(*frame, Rect{0, 0, 16, 16});
        compositor->composite(screen(frame, 0, only.rect));
        EXPECT_FALSE(frame->changeTracker()->hasChanges());
    }
    EXPECT_EQ(log.linesWith("No renderer").size(), 1u);
    EXPECT_TRUE(callbacks.trackers.empty());
}

TEST_F(CompositorTest, RenderRateComesFromTheSetting)
{
    auto properties = std::make_shared<Utilities::PropertiesSystem>(
        "Telvane",
        std::initializer_list<PropertyInfo>{settingInfo("Experience.Renderer.Compositor.MaxRenderRate", "250")});
    PropertiesGlobalAccessor::Initialize(properties);
    // Starts at 60, so the 250 read below can only have come from the setting.
    auto controller = std::make_shared<HighPerformanceRateController>(60);
    auto compositor = make(renderer);
    compositor->setRateController(controller);
    compositor->configureScene(row(2));
    EXPECT_EQ(controller->getMaximumUpdateRate(), 250u);
    // Stops the thread first, so that it is no longer running when the global properties are taken
    // away.
    compositor->resetScene();
    // The accessor is global to the process; left in place, this setting would reach the tests
    // that run later.
    PropertiesGlobalAccessor::ClearInstance();
}

// Fails its first waits with an exception of no standard type, which ends the thread's loop.
class FailingRateController : public HighPerformanceRateController {
public:
    // Not derived from std::exception, so a handler for that type does not catch it.
    struct Failure {};
    explicit FailingRateController(int failures) : HighPerformanceRateController(0), m_failures(failures) {}
    // The first m_failures calls count and throw; later ones pace as the base class does. The
    // inner block releases the mutex before that wait, so failures() is not held up by a sleeping
    // thread.
    void waitForNextUpdate() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_thrown < m_failures) {
                ++m_thrown;
                // Announced before the throw, so waitForFailures can return while the exception is
                // still on its way up. A test that needs its effects must wait for those
                // separately.
                m_changed.notify_all();
                throw Failure{};
            }
        }
        HighPerformanceRateController::waitForNextUpdate();
    }
    int failures()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_thrown;
    }
    bool waitForFailures(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_thrown >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const int m_failures;
    int m_thrown = 0;
};

// An exception that ends the thread's loop ends the thread, with one FATAL line: frames of the scene
// are still taken (copied into the buffer) but not shown, until the scene is configured again.
TEST_F(CompositorTest, ThreadThatEndsLeavesFramesCopiedButUnshownUntilConfiguredAgain)
{
    Utilities::Testing::LogCapture log(Log::WARN);
    callbacks.keepPixels = true;
    auto compositor = make(renderer);
    // Far more failures than the single one expected: a loop that went on after the exception
    // would keep failing, and the count checked below would pass 1.
    auto controller = std::make_shared<FailingRateController>(1000);
    compositor->setRateController(controller);
    compositor->configureScene(row(2));
    ASSERT_TRUE(controller->waitForFailures(1));
    // The failure is counted before the thread has written its log line, so the test polls for
    // that line, for at most 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!log.anyLineHolds("Compositor failed with error: ") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(log.linesWith("FATAL - ").size(), 1u);
    // Still true although the loop has ended: isRunning() does not tell whether frames are being
    // shown.
    EXPECT_TRUE(compositor->isRunning());
    auto frame = makeFrame(64, 32, 0xFF0D0E0F);
    markChanged(*frame, Rect{0, 0, 64, 32});
    EXPECT_NO_THROW(compositor->composite(screen(frame, 0, Rect{0, 0, 64, 32})));
    EXPECT_EQ(controller->failures(), 1) << "the ended thread was started again";
    EXPECT_EQ(renderer->handOvers(), 0u);

    // The old controller has failures left and would end a new thread too, so it is replaced
    // before the scene is configured again.
    compositor->setRateController(std::make_shared<HighPerformanceRateController>(0));
    compositor->configureScene(row(2));
    // The earlier composite() used up the marks, so the same frame is marked again.
    markChanged(*frame, Rect{0, 0, 64, 32});
    compositor->composite(screen(frame, 0, Rect{0, 0, 64, 32}));
    EXPECT_TRUE(callbacks.waitForShown(0, 0xFF0D0E0F));
}

// The threaded path does not test a frame for changes first: a frame without any is drawn (its
// empty extents) and timed like any other, and leaves the buffer with nothing to show.
TEST_F(CompositorTest, ThreadedPathTimesAFrameWithoutChangesAndShowsNothing)
{
    auto compositor = make(renderer);
    compositor->setRateController(std::make_shared<HighPerformanceRateController>(0));
    compositor->configureScene(row(2));
    std::atomic<int> samples{0};
    // The statistics have one entry per source from DISPLAY_COMPOSITE on; + 1 picks source 1, the
    // one the frame below is handed over for.
    const IDataTrackerPtr timer =
        compositor->threadedStatistics()[ThreadedSingleOutputCompositor::DISPLAY_COMPOSITE + 1];
    timer->trackData(
        "test", [&](float, unsigned long long) { ++samples; }, nullptr);
    auto frame = makeFrame(64, 32, 0xFF445566);
    compositor->composite(screen(frame, 1, Rect{64, 0, 128, 32}));
    EXPECT_EQ(samples.load(), 1);
    // The function registered refers to the local samples, which is destroyed before the
    // compositor, so it is removed here.
    timer->removeTracker("test");
    // Stops the thread, so nothing else works on the buffer while its tracker is read.
    compositor->resetScene();
    // Nothing was drawn, so the buffer has nothing to show.
    EXPECT_FALSE(compositor->compositeBuffer()->getFrame()->changeTracker()->hasChanges());
}

TEST_F(CompositorTest, IdleThreadSleepsUntilAFrameArrivesEvenWithoutPacing)
{
    callbacks.keepPixels = true;
    auto compositor = make(renderer);
    // Rate 0: the pacing never sleeps, so only the wait for a copy keeps the thread from spinning.
    compositor->setRateController(std::make_shared<HighPerformanceRateController>(0));
    compositor->configureScene(row(2));
    auto frame = makeFrame(64, 32, 0xFF123456);
    markChanged(*frame, Rect{0, 0, 64, 32});
    compositor->composite(screen(frame, 0, Rect{0, 0, 64, 32}));
    ASSERT_TRUE(callbacks.waitForShown(0, 0xFF123456));
    // Read only after the one frame has been shown, so the passes counted from here on are idle
    // ones.
    const unsigned long before = compositor->idlePasses();
    // Observing that nothing happens needs a stretch of time; a spinning thread would pass
    // millions of times in it, a sleeping one at most once per quarter second.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // At most two quarter-second wake-ups fall within 300 ms; the bound of 4 leaves room for a
    // late check or an extra wake-up.
    EXPECT_LE(compositor->idlePasses() - before, 4u);
    // The idle passes did not hand the unchanged buffer over again.
    EXPECT_EQ(renderer->handOvers(), 1u);
}

} // namespace
} // namespace Rendering
} // namespace Utilities
