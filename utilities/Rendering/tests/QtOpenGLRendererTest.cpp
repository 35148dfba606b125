#include "utilities/Rendering/QtOpenGLRenderer.h"
#include "utilities/Exception.h"
#include "utilities/Rendering/Surfaces/VideoFrameResource.h"
#include "utilities/Rendering/testing/GLTestView.h"
#include "utilities/Rendering/testing/ReferenceSampler.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace Utilities::Rendering;
using Utilities::Rendering::Testing::GLTestView;
using Utilities::Rendering::Testing::ReferenceSampler;
using Utilities::Rendering::Testing::WidgetOutputView;

namespace {

using Picture = std::vector<unsigned int>;

// Opaque pixels (the read-back converts through premultiplied alpha otherwise), every one
// different from its neighbours.
Picture pattern(int width, int height, unsigned int seed = 0)
{
    Picture pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y * width + x)] = 0xff000000u |
                                                              ((static_cast<unsigned int>(x * 7 + seed) & 0xff) << 16) |
                                                              ((static_cast<unsigned int>(y * 11 + seed) & 0xff) << 8) |
                                                              ((static_cast<unsigned int>(x * y) + seed) & 0xff);
    return pixels;
}

// A smooth picture, so that a read a hair off a texel boundary changes little.
Picture smooth(int width, int height)
{
    Picture pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto channel = [&](double fx, double fy, double phase) {
                return static_cast<unsigned int>(127.5 + 120.0 * std::sin(x * fx + phase) * std::cos(y * fy));
            };
            pixels[static_cast<std::size_t>(y * width + x)] =
                0xff000000u | channel(0.9, 0.5, 0.0) << 16 | channel(0.6, 0.8, 1.0) << 8 | channel(1.3, 0.3, 2.0);
        }
    return pixels;
}

// A surface over a frame whose rows lie `pitchPixels` apart (padding when wider than the picture).
IRenderResourcePtr surfaceOf(const Picture& pixels, unsigned int width, unsigned int height,
                             unsigned int pitchPixels = 0)
{
    if (pitchPixels == 0)
        pitchPixels = width;
    auto frame = MediaFactory::createMedia(MediaId::RawMedia,
                                           createFrameInfo(FrameInfo::Size{width, height},
                                                           FrameInfo::Size{pitchPixels, height + 3},
                                                           MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8)),
                                           nullptr);
    frame->map(MapMode::ReadWrite);
    FrameData& data = frame->getWritableVideoData();
    std::memset(data.bits(), 0x77, data.bytesPerLine() * (height + 3));
    for (unsigned int y = 0; y < height; ++y)
        std::memcpy(data.bits() + y * data.bytesPerLine(), pixels.data() + y * width, width * 4);
    return std::make_shared<VideoFrameResource>(frame);
}

void handOver(GLTestView& view, IRenderResourcePtr surface)
{
    // The hand-over never waits for the paint, so the UI thread itself may hand over.
    view.renderer->updateWithSurface(surface, false, false);
}

// Pixels of the image that differ from the picture drawn at (left, top).
int mismatches(const QImage& image, const Picture& picture, int width, int height, int left = 0, int top = 0)
{
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            wrong += image.pixel(left + x, top + y) != picture[static_cast<std::size_t>(y * width + x)];
    return wrong;
}

} // namespace

TEST(QtOpenGLRenderer, PaddedFramesComeOutStraight)
{
    GLTestView view(61, 37);
    const Picture first = pattern(61, 37);
    handOver(view, surfaceOf(first, 61, 37, 64));
    QImage image = view.grab();
    ASSERT_EQ(image.size(), QSize(61, 37));
    EXPECT_EQ(mismatches(image, first, 61, 37), 0) << "full upload";
    // The next picture of the same size goes through the pixel buffer.
    const Picture second = pattern(61, 37, 99);
    handOver(view, surfaceOf(second, 61, 37, 70));
    image = view.grab();
    EXPECT_EQ(mismatches(image, second, 61, 37), 0) << "pixel-buffer transfer";
}

TEST(QtOpenGLRenderer, UnscaledPictureIsCentredOnWholePixels)
{
    GLTestView view(50, 40);
    const Picture picture = pattern(31, 21);
    handOver(view, surfaceOf(picture, 31, 21));
    const QImage image = view.grab();
    EXPECT_EQ(mismatches(image, picture, 31, 21, 9, 9), 0);
    EXPECT_EQ(image.pixel(8, 9), 0xff000000u);
    EXPECT_EQ(image.pixel(40, 30), 0xff000000u);
    const Quad quad = view.renderer->getViewportQuad();
    EXPECT_EQ(quad, (Quad{9, 9, 40, 30}));
}

TEST(QtOpenGLRenderer, ViewIsBlackBeforeTheFirstPicture)
{
    GLTestView view(20, 10);
    const QImage image = view.grab();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(image.pixel(x, y), 0xff000000u);
    EXPECT_FALSE(view.renderer->getLastFrame());
}

TEST(QtOpenGLRenderer, OnlyTheNewestOfTwoHandOversIsShown)
{
    GLTestView view(16, 16);
    const Picture a = pattern(16, 16, 1), b = pattern(16, 16, 2), c = pattern(16, 16, 3), d = pattern(16, 16, 4);
    handOver(view, surfaceOf(a, 16, 16));
    handOver(view, surfaceOf(b, 16, 16));
    EXPECT_EQ(mismatches(view.grab(), b, 16, 16), 0) << "before the texture exists";
    handOver(view, surfaceOf(c, 16, 16));
    handOver(view, surfaceOf(d, 16, 16));
    EXPECT_EQ(mismatches(view.grab(), d, 16, 16), 0) << "through the pixel buffer";
}

TEST(QtOpenGLRenderer, ARepaintWithoutANewPictureKeepsThePicture)
{
    GLTestView view(16, 16);
    const Picture a = pattern(16, 16, 5);
    handOver(view, surfaceOf(a, 16, 16));
    view.grab();
    EXPECT_EQ(mismatches(view.grab(), a, 16, 16), 0);
}

namespace {
class CountingOverlay : public Overlay {
public:
    int initialisations = 0;
    SurfaceAttributes lastDefaults;
    void initializeOverlay() override
    {
        ++initialisations;
        lastDefaults = getDefaultAttributesFromFactory();
    }
};
} // namespace

TEST(QtOpenGLRenderer, ANewPictureSizeGivesANewTextureAndReinitialisesOverlays)
{
    GLTestView view(64, 48);
    auto overlay = std::make_shared<CountingOverlay>();
    view.renderer->getOverlaySystem().installOverlay("Colorizer", overlay);
    handOver(view, surfaceOf(pattern(32, 32), 32, 32));
    view.grab();
    EXPECT_EQ(overlay->initialisations, 1);
    EXPECT_EQ(overlay->lastDefaults.width, 32u);
    const Picture larger = pattern(48, 40, 7);
    handOver(view, surfaceOf(larger, 48, 40));
    const QImage image = view.grab();
    EXPECT_EQ(overlay->initialisations, 2);
    EXPECT_EQ(overlay->lastDefaults.width, 48u);
    EXPECT_EQ(overlay->lastDefaults.height, 40u);
    EXPECT_EQ(mismatches(image, larger, 48, 40, 8, 4), 0);
}

constexpr int kReferenceViewWidth = 32, kReferenceViewHeight = 20;

// Each program draws a known picture enlarged to the view; the read-back matches what the
// program's formula gives on the processor.
class ShaderProgram : public ::testing::TestWithParam<InterpolationMode> {};

// How far a drawn picture (0 to 255 a channel) lies from a program's formula: reads that fall
// near a texel boundary may round to either side, so a few channels may be off by more.
struct Closeness {
    int outliers = 0;
    double mean = 0;
    int samples = 0;
    bool matches() const { return outliers < samples / 50 && mean < 1.5; }
};

Closeness closeness(const std::function<double(int x, int y, int c)>& drawn, const ReferenceSampler& reference,
                    InterpolationMode mode)
{
    Closeness result;
    double total = 0;
    for (int y = 0; y < kReferenceViewHeight; ++y)
        for (int x = 0; x < kReferenceViewWidth; ++x) {
            const auto expected =
                reference.program(mode, (x + 0.5f) / kReferenceViewWidth, (y + 0.5f) / kReferenceViewHeight);
            for (int c = 0; c < 3; ++c) {
                const double difference = std::fabs(drawn(x, y, c) - expected[c] * 255.0);
                total += difference;
                result.outliers += difference > 6.0;
                ++result.samples;
            }
        }
    result.mean = total / result.samples;
    return result;
}

TEST_P(ShaderProgram, MatchesItsFormula)
{
    const ReferenceSampler reference(smooth(16, 12), 16, 12);
    GLTestView view(kReferenceViewWidth, kReferenceViewHeight);
    view.renderer->setScaleMode(ScaleToWindow);
    view.renderer->setInterpolationMode(GetParam());
    handOver(view, surfaceOf(smooth(16, 12), 16, 12));
    const QImage image = view.grab();
    const Closeness result = closeness(
        [&](int x, int y, int c) {
            const QRgb got = image.pixel(x, y);
            return double(c == 0 ? qRed(got) : c == 1 ? qGreen(got) : qBlue(got));
        },
        reference, GetParam());
    EXPECT_TRUE(result.matches()) << "mode " << GetParam() << ": " << result.outliers << " of " << result.samples
                                  << " channels off, mean " << result.mean;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ShaderProgram,
                         ::testing::Values(BasicNearest, BasicLinear, BiLinear, Super, BiCubicTriang, BiCubicBSpline,
                                           BiCubicCatMull, BiCubicBell, Lanzcos),
                         [](const ::testing::TestParamInfo<InterpolationMode>& info) {
                             return "Mode" + std::to_string(static_cast<int>(info.param));
                         });

// A picture drawn by any other distinct program would fail the comparison above, so the test can
// tell the programs apart.
TEST(ShaderProgramReference, TheProgramsAreDistinguishable)
{
    const ReferenceSampler reference(smooth(16, 12), 16, 12);
    const InterpolationMode distinct[] = {BasicNearest,   BasicLinear,    BiLinear,   BiCubicTriang,
                                          BiCubicBSpline, BiCubicCatMull, BiCubicBell};
    for (InterpolationMode drawnBy : distinct)
        for (InterpolationMode expected : distinct) {
            if (drawnBy == expected)
                continue;
            const Closeness result = closeness(
                [&](int x, int y, int c) {
                    const auto value =
                        reference.program(drawnBy, (x + 0.5f) / kReferenceViewWidth, (y + 0.5f) / kReferenceViewHeight);
                    return std::round(value[c] * 255.0);
                },
                reference, expected);
            EXPECT_FALSE(result.matches()) << drawnBy << " passes for " << expected;
        }
}

TEST(QtOpenGLRenderer, AutoModeChoosesTheProgramByTheDrawnSize)
{
    struct Row {
        const char* name;
        ScaleMode mode;
        float factor;
        SurfaceScaling scaling;
        float viewWidth, viewHeight;
        InterpolationMode chosen;
    };
    const std::vector<Row> rows = {
        {"unscaled", ScaleFactor, 1.0f, ScaledWithView, 1920, 1080, BasicNearest},
        {"unscaled in a larger view", ScaleFactor, 1.0f, ScaledWithView, 2000, 1500, BasicNearest},
        {"enlarged", ScaleToWindow, 1.0f, ScaledWithView, 3840, 2160, BasicLinear},
        {"half size", ScaleFactor, 0.5f, ScaledWithView, 1920, 1080, BiCubicCatMull},
        {"quarter size", ScaleFactor, 0.25f, ScaledWithView, 1920, 1080, BiCubicBSpline},
        {"fills the view", ScaleFactor, 0.25f, FillView, 1920, 1080, BasicNearest},
    };
    for (const Row& row : rows) {
        QtOpenGLRenderer renderer;
        renderer.setScaleMode(row.mode);
        renderer.setScaleFactor(row.factor);
        SurfaceAttributes attributes;
        attributes.width = 1920;
        attributes.height = 1080;
        attributes.scaling = row.scaling;
        EXPECT_EQ(
            renderer.selectShaderMode(attributes, 1920, 1080, SizeF{1920, 1080}, SizeF{row.viewWidth, row.viewHeight}),
            row.chosen)
            << row.name;
    }
    QtOpenGLRenderer fixed;
    fixed.setScaleMode(ScaleToWindow);
    fixed.setInterpolationMode(BiCubicBell);
    SurfaceAttributes attributes;
    attributes.width = 100;
    attributes.height = 100;
    EXPECT_EQ(fixed.selectShaderMode(attributes, 100, 100, SizeF{100, 100}, SizeF{150, 150}), BiCubicBell);
}

TEST(QtOpenGLRenderer, AdvertisesOnlyMediaItCanCreate)
{
    QtOpenGLRenderer renderer;
    const auto formats = renderer.getSupportedMediaFormats();
    ASSERT_FALSE(formats.empty());
    for (const MediaInfo& format : formats) {
        auto frame =
            MediaFactory::createMedia(format.mediaId(), createFrameInfo(4, 4, format), renderer.getHardwareDevice());
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->getMediaId(), format.mediaId());
    }
}

TEST(QtOpenGLRenderer, AttachingNeedsAnOpenGLWidget)
{
    QtOpenGLRenderer renderer;
    QWidget plain;
    try {
        renderer.attachToWindow(std::make_shared<WidgetOutputView>(&plain));
        FAIL();
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "This Renderer is only supported with a GLWidget");
    }
}

TEST(QtOpenGLRenderer, VSyncGoesToTheViewsSurfaceFormat)
{
    auto renderer = std::make_unique<QtOpenGLRenderer>();
    Testing::GLTestWidget widget(*renderer);
    renderer->setVSync(false);
    renderer->attachToWindow(std::make_shared<WidgetOutputView>(&widget));
    EXPECT_EQ(widget.format().swapInterval(), 0);
    renderer->setVSync(true);
    EXPECT_EQ(widget.format().swapInterval(), 1);
    EXPECT_TRUE(renderer->isVSync());
}

namespace {
class CountingObserver : public IRendererPerformanceObserver {
public:
    int frames = 0;
    void frameRendered(int milliseconds) override
    {
        ++frames;
        EXPECT_GE(milliseconds, 0);
    }
};
} // namespace

TEST(QtOpenGLRenderer, PerformanceObserversHearOfEveryFrame)
{
    GLTestView view(8, 8);
    auto observer = std::make_shared<CountingObserver>();
    view.renderer->installPerformanceObserver("tool", observer);
    try {
        view.renderer->installPerformanceObserver("tool", observer);
        FAIL();
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "OverlayRenderer::installPerformanceObserver - name[tool] is already registered");
    }
    view.grab();
    view.grab();
    EXPECT_EQ(observer->frames, 2);
    view.renderer->removePerformanceObserver("tool");
    view.renderer->removePerformanceObserver("unknown");
    view.grab();
    EXPECT_EQ(observer->frames, 2);
}

// The road of a picture from a producer thread: stored and copied there (the producer goes on at
// once), then uploaded and drawn by the UI thread's next paint.
TEST(QtOpenGLRenderer, APictureFromAProducerThreadIsShownByTheNextPaint)
{
    GLTestView view(24, 16);
    handOver(view, surfaceOf(pattern(24, 16, 1), 24, 16));
    view.grab();
    const Picture next = pattern(24, 16, 42);
    IRenderResourcePtr surface = surfaceOf(next, 24, 16, 30);
    std::thread producer([&] { view.renderer->updateWithSurface(surface, false, false); });
    producer.join();
    EXPECT_EQ(view.renderer->getLastFrame(), surface);
    const QImage image = view.grab();
    EXPECT_EQ(mismatches(image, next, 24, 16), 0);
}

// ---- The hand-over of decoded frames: the producer never waits, a paint takes every change ----

namespace {

using Rect = Utilities::Geometry::Rectangle;

// Writes a distinct pattern into one rectangle of a picture.
void repaintArea(Picture& picture, int width, const Rect& area, unsigned int seed)
{
    const Picture fresh = pattern(width, area.bottom, seed);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            picture[static_cast<std::size_t>(y * width + x)] = fresh[static_cast<std::size_t>(y * width + x)];
}

// A frame as the direct road hands it over: the whole decoded picture in a frame of its own,
// with a tracker that reports only the given rectangles as changed since the frame before.
IRenderResourcePtr decodedFrame(const Picture& pixels, unsigned int width, unsigned int height,
                                const std::vector<Rect>& changed, unsigned int pitchPixels = 0)
{
    IRenderResourcePtr surface = surfaceOf(pixels, width, height, pitchPixels);
    auto tracker = std::make_shared<BlockmapChangeTracker>(static_cast<int>(width), static_cast<int>(height),
                                                           FrameOrientation::Default, Resolution16);
    for (const Rect& area : changed)
        tracker->addDirty(area.left, area.top, area.width(), area.height());
    surface->getFrame()->setChangeTracker(tracker);
    return surface;
}

// A run of decoded frames, each changing some rectangles of the picture before it.
struct FrameRun {
    FrameRun(int width, int height) : width(width), height(height), picture(pattern(width, height, 3)) {}

    IRenderResourcePtr next(const std::vector<Rect>& changed)
    {
        for (const Rect& area : changed)
            repaintArea(picture, width, area, ++seed * 37);
        // Odd frames are padded, as pool frames of another pitch would be.
        const unsigned int pitch = seed % 2 ? static_cast<unsigned int>(width + 5) : 0;
        return decodedFrame(picture, static_cast<unsigned int>(width), static_cast<unsigned int>(height), changed,
                            pitch);
    }

    int width, height;
    Picture picture;
    unsigned int seed = 0;
};

// As the compositor's direct road hands a decoded frame over.
void handOverChanges(GLTestView& view, IRenderResourcePtr surface)
{
    view.renderer->updateWithChangedSurface(surface);
}

} // namespace

// While the UI thread is held busy (a paint cannot run), a decode thread hands over frame after
// frame without waiting for it. A hand-over that waited for the paint would be held at least
// kHeldFrames times its bounded wait of 50 ms, which is how long the UI thread stays held.
TEST(QtOpenGLRenderer, ADecodeThreadNeverWaitsForAPaint)
{
    constexpr int kHeldFrames = 40;
    GLTestView view(64, 48);
    FrameRun run(64, 48);
    handOver(view, run.next({Rect{0, 0, 64, 48}}));
    view.grab();
    std::promise<void> handedOver;
    std::future<void> done = handedOver.get_future();
    std::thread decoder([&] {
        for (int frame = 0; frame < kHeldFrames; ++frame) {
            const int column = (frame % 4) * 16, row = (frame / 4 % 3) * 16;
            IRenderResourcePtr surface = run.next({Rect{column, row, column + 16, row + 16}});
            view.renderer->updateWithChangedSurface(surface);
        }
        handedOver.set_value();
    });
    // The UI thread is held here: no paint runs until the decode thread is through or the bound
    // is spent.
    const bool finished = done.wait_for(std::chrono::milliseconds(kHeldFrames * 50)) == std::future_status::ready;
    decoder.join();
    EXPECT_TRUE(finished) << "the decode thread waited for the UI thread's paint";
    EXPECT_EQ(mismatches(view.grab(), run.picture, 64, 48), 0) << "the paint after the run";
}

// One paint after several hand-overs shows the newest picture with every rectangle changed since
// the paint before, however the changes fall.
TEST(QtOpenGLRenderer, APaintShowsTheNewestPictureWithEveryChangeSinceTheLastPaint)
{
    struct Row {
        const char* name;
        std::vector<std::vector<Rect>> frames;
    };
    std::vector<Rect> scattered;
    for (int i = 0; i < 70; ++i)
        scattered.push_back(Rect{(i % 6) * 16, (i / 6 % 4) * 16, (i % 6) * 16 + 16, (i / 6 % 4) * 16 + 16});
    const Row rows[] = {
        {"disjoint rectangles", {{{0, 0, 16, 16}}, {{80, 48, 96, 64}}, {{32, 16, 64, 32}}}},
        {"overlapping rectangles", {{{0, 0, 48, 32}}, {{16, 16, 64, 48}}, {{32, 0, 48, 64}}}},
        {"several rectangles a frame", {{{0, 0, 16, 16}, {48, 32, 96, 48}}, {{16, 48, 32, 64}, {80, 0, 96, 16}}}},
        {"more rectangles than are kept", {scattered, {{0, 0, 16, 16}}, {{80, 48, 96, 64}}}},
    };
    for (const Row& row : rows) {
        GLTestView view(96, 64);
        FrameRun run(96, 64);
        handOver(view, run.next({Rect{0, 0, 96, 64}}));
        view.grab();
        for (const std::vector<Rect>& changes : row.frames)
            handOverChanges(view, run.next(changes));
        EXPECT_EQ(mismatches(view.grab(), run.picture, 96, 64), 0) << row.name;
    }
}

// Only the rectangles a frame reports are taken: a frame whose other pixels differ from the
// picture shown (which a decoder never hands over) shows its reported rectangle and the earlier
// picture around it.
TEST(QtOpenGLRenderer, OnlyTheChangedRectanglesAreUploaded)
{
    GLTestView view(64, 48);
    const Picture before = pattern(64, 48, 11);
    handOver(view, surfaceOf(before, 64, 48));
    view.grab();
    const Picture other = pattern(64, 48, 200);
    const Rect changed{16, 16, 48, 32};
    handOverChanges(view, decodedFrame(other, 64, 48, {changed}));
    Picture expected = before;
    for (int y = changed.top; y < changed.bottom; ++y)
        for (int x = changed.left; x < changed.right; ++x)
            expected[static_cast<std::size_t>(y * 64 + x)] = other[static_cast<std::size_t>(y * 64 + x)];
    EXPECT_EQ(mismatches(view.grab(), expected, 64, 48), 0);
    // A surface handed over without the promise of its changes is taken whole, whatever its
    // tracker holds.
    handOver(view, decodedFrame(other, 64, 48, {changed}));
    EXPECT_EQ(mismatches(view.grab(), other, 64, 48), 0) << "the whole picture";
}

// Partial uploads leave the texture as a full upload of the newest picture would: drawn scaled
// through a linear program (which reads neighbouring texels) the two views give the same pixels.
TEST(QtOpenGLRenderer, PartialUploadsGiveTheSamePixelsAsAFullUpload)
{
    const int width = 80, height = 48;
    GLTestView partial(120, 90), full(120, 90);
    for (GLTestView* view : {&partial, &full}) {
        view->renderer->setScaleMode(ScaleToWindow);
        view->renderer->setInterpolationMode(BiLinear);
    }
    FrameRun run(width, height);
    handOver(partial, run.next({Rect{0, 0, width, height}}));
    partial.grab();
    const std::vector<std::vector<Rect>> frames = {
        {{0, 0, 16, 16}}, {{64, 32, 80, 48}, {16, 16, 48, 32}}, {{32, 0, 48, 48}}, {{0, 32, 80, 48}}};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        handOverChanges(partial, run.next(frames[i]));
        if (i % 2)
            partial.grab();
    }
    handOver(full, surfaceOf(run.picture, width, height));
    const QImage got = partial.grab(), reference = full.grab();
    ASSERT_EQ(got.size(), reference.size());
    int differing = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            differing += got.pixel(x, y) != reference.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

namespace {

// Runs the event loop until the condition holds or 20 s have passed; whether it holds.
bool processEventsUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// What the X server shows of the window.
QImage onScreen(QWindow* window)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// On the screen the picture is drawn once, straight into a native window over the view: a
// hand-over repaints that window and not the widget, whose framebuffer Qt would compose into the
// window in a second full-window pass. A grab of the widget still draws the picture.
TEST(QtOpenGLRenderer, OnTheScreenAPictureIsDrawnOnceIntoANativeWindow)
{
    GLTestView view(64, 48, true);
    ASSERT_TRUE(processEventsUntil([&] { return view.renderer->directWindow() != nullptr; }))
        << "no direct window on " << QGuiApplication::platformName().toStdString();
    DirectOutputWindow* window = view.renderer->directWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window->isExposed() && window->frames() > 0; }));
    EXPECT_TRUE(window->flags() & Qt::WindowTransparentForInput) << "input goes to the view under it";
    const int widgetPaints = view.widget->paints;
    FrameRun run(64, 48);
    IRenderResourcePtr first = run.next({Rect{0, 0, 64, 48}});
    handOverChanges(view, first);
    EXPECT_TRUE(processEventsUntil([&] { return mismatches(onScreen(window), run.picture, 64, 48) == 0; }));
    IRenderResourcePtr second = run.next({Rect{16, 16, 48, 32}});
    handOverChanges(view, second);
    EXPECT_TRUE(processEventsUntil([&] { return mismatches(onScreen(window), run.picture, 64, 48) == 0; }))
        << "the changed rectangle on the screen";
    EXPECT_EQ(view.widget->paints, widgetPaints) << "a hand-over composed the widget's framebuffer";
    EXPECT_EQ(mismatches(view.grab(), run.picture, 64, 48), 0) << "a grab of the widget";
}

// Inside a scroll area (as in the display window) the direct window and its container have
// native windows over the view; the pointer passes through both, so the view hears the moves of
// the real pointer (without a button, which only mouse tracking delivers).
TEST(QtOpenGLRenderer, TheRealPointerReachesTheViewThroughTheDirectWindow)
{
    QScrollArea area;
    auto renderer = std::make_unique<QtOpenGLRenderer>();
    auto* widget = new Utilities::Rendering::Testing::GLTestWidget(*renderer);
    widget->setMouseTracking(true);
    widget->resize(96, 64);
    area.setWidget(widget);
    area.resize(120, 90);
    area.show();
    renderer->attachToWindow(std::make_shared<WidgetOutputView>(widget));
    ASSERT_TRUE(processEventsUntil([&] { return renderer->directWindow() && renderer->directWindow()->isExposed(); }));
    const int before = widget->mouseMoves;
    // A warp of the X pointer: the server sends the motion to the window the pointer is over.
    QCursor::setPos(widget->mapToGlobal(QPoint(30, 20)));
    QCursor::setPos(widget->mapToGlobal(QPoint(40, 30)));
    EXPECT_TRUE(processEventsUntil([&] { return widget->mouseMoves > before; }));
    renderer.reset();
}

// ---- The direct window presents a frame's changed rectangles only, or swaps it whole ----

namespace {

struct PresentCase {
    const char* name;
    ScaleMode scaleMode;
    InterpolationMode interpolation;
    int pictureWidth, pictureHeight;
    // Off: the road taken where GLX cannot copy part of the back buffer.
    bool partial;
};

// The picture as a view of that size on the screen shows it when every frame is swapped whole
// (a framebuffer object's filtered pixels may differ from the window's by a rounding); empty when
// that view failed.
QImage renderedWhole(const PresentCase& c, const Picture& picture, int viewWidth, int viewHeight)
{
    GLTestView full(viewWidth, viewHeight, true);
    full.widget->move(400, 300);
    full.renderer->setScaleMode(c.scaleMode);
    full.renderer->setInterpolationMode(c.interpolation);
    if (!processEventsUntil([&] { return full.renderer->directWindow() != nullptr; }))
        return {};
    DirectOutputWindow* window = full.renderer->directWindow();
    if (!processEventsUntil([&] { return window->isExposed() && window->frames() > 0; }))
        return {};
    window->setPartialPresentAllowed(false);
    const unsigned long before = window->frames();
    handOver(full,
             surfaceOf(picture, static_cast<unsigned int>(c.pictureWidth), static_cast<unsigned int>(c.pictureHeight)));
    if (!processEventsUntil([&] { return window->frames() > before; }))
        return {};
    return onScreen(window);
}

int differingPixels(const QImage& got, const QImage& reference)
{
    if (got.size() != reference.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            differing += got.pixel(x, y) != reference.pixel(x, y);
    return differing;
}

// After a whole frame and two frames that change different rectangles, and again after a resize,
// what the X server shows of the direct window is the picture rendered whole: a changed rectangle
// mapped to the wrong place (GL's rows run bottom-up, a scaled picture spreads a texel over
// several pixels and a filter reads its neighbours) leaves stale pixels on the screen.
void expectWholePictureAfterPartialFrames(const PresentCase& c)
{
    SCOPED_TRACE(c.name);
    GLTestView view(64, 48, true);
    view.renderer->setScaleMode(c.scaleMode);
    view.renderer->setInterpolationMode(c.interpolation);
    ASSERT_TRUE(processEventsUntil([&] { return view.renderer->directWindow() != nullptr; }));
    DirectOutputWindow* window = view.renderer->directWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window->isExposed() && window->frames() > 0; }));
    window->setPartialPresentAllowed(c.partial);
    EXPECT_EQ(window->presentsPartially(), c.partial) << "Mesa's software GLX copies part of the back buffer";
    FrameRun run(c.pictureWidth, c.pictureHeight);
    // Each frame is on the X server once the window has presented it: the copies and the
    // read-back go through the one connection, in order.
    auto present = [&](const std::vector<Rect>& changed) {
        const unsigned long before = window->frames();
        handOverChanges(view, run.next(changed));
        return processEventsUntil([&] { return window->frames() > before; });
    };
    ASSERT_TRUE(present({Rect{0, 0, c.pictureWidth, c.pictureHeight}}));
    const unsigned long partialBefore = window->partialFrames();
    ASSERT_TRUE(present({Rect{0, 0, 16, 16}}));
    ASSERT_TRUE(present({Rect{32, 16, 38, 22}, {34, 24, 40, 30}}));
    EXPECT_EQ(window->partialFrames() - partialBefore, c.partial ? 2u : 0u);
    // A paint of the widget (a grab) takes a change the window has not drawn: the window's next
    // frame, which takes only a later change, shows both.
    handOverChanges(view, run.next({Rect{24, 16, 40, 30}}));
    view.grab();
    ASSERT_TRUE(present({Rect{0, 24, 8, 30}}));
    // The frame after a grab is drawn whole; the one after it is partial again, and its rows lie far
    // from the middle, where rows counted from the wrong edge would land on other rows.
    ASSERT_TRUE(present({Rect{24, 0, 40, 6}}));
    const QImage shown = onScreen(window);
    EXPECT_EQ(differingPixels(shown, renderedWhole(c, run.picture, 64, 48)), 0) << "partial frames";

    // The reference's window, gone, has exposed this one again; a resize shows the new size whole.
    const unsigned long before = window->frames();
    view.widget->resize(80, 60);
    ASSERT_TRUE(processEventsUntil([&] { return window->width() == 80 && window->frames() > before; }));
    ASSERT_TRUE(present({Rect{8, 8, 24, 16}}));
    ASSERT_TRUE(present({Rect{24, 16, 32, 24}}));
    const QImage resized = onScreen(window);
    EXPECT_EQ(differingPixels(resized, renderedWhole(c, run.picture, 80, 60)), 0) << "after a resize";
}

} // namespace

TEST(QtOpenGLRenderer, TheDirectWindowShowsTheWholePictureAfterPartialFramesUnscaled)
{
    expectWholePictureAfterPartialFrames({"rectangles copied", ScaleFactor, Auto, 64, 48, true});
    expectWholePictureAfterPartialFrames({"swapped whole", ScaleFactor, Auto, 64, 48, false});
}

TEST(QtOpenGLRenderer, TheDirectWindowShowsTheWholePictureAfterPartialFramesScaled)
{
    expectWholePictureAfterPartialFrames({"scaled up, bilinear", ScaleToWindow, BiLinear, 40, 30, true});
    expectWholePictureAfterPartialFrames({"scaled down, bicubic", ScaleToWindow, BiCubicCatMull, 96, 80, true});
}
