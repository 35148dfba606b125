// The X display capturer plug-in on the test's own Xvfb: an X client's window showing a known
// picture covers the screen, the source manager finds the display through Qt's screens, and the
// picture that comes out of the encode pipeline (RAW, decoded as a receiver would) is the
// window's, pixel for pixel. The capturer learns of changes from the X server's damage: a capture
// on a still screen waits until a client draws and then reads what it drew, marked changed there
// and not over the whole screen.
#include "Extensions/Kinetra/Pipeline/testing/XShmCapturer.h"
#include "Extensions/Kinetra/Pipeline/StreamConfiguration.h"
#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/Pipeline/VideoSourceManager.h"
#include "Extensions/Kinetra/Pipeline/testing/CapturerPlugins.h"
#include "Extensions/Kinetra/Pipeline/testing/DecodingObserver.h"
#include "Extensions/Kinetra/Pipeline/testing/QuietLayoutMonitor.h"
#include "Extensions/Kinetra/Pipeline/testing/SyntheticScreen.h"
#include "Properties/PropertiesSystem.h"
#include "utilities/Statistics/Statistics.h"
#include "video/Frames/IChangeTracker.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

// Last: the X headers define short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace Pipeline;
using namespace KinetraCaptureTesting;

namespace {

using SenderTesting::QuietLayoutMonitor;

// A real X client: a borderless window over the whole screen showing the picture.
class PictureWindow {
public:
    explicit PictureWindow(std::vector<std::uint32_t>& pixels)
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return;
        const int screen = DefaultScreen(display);
        width = DisplayWidth(display, screen);
        height = DisplayHeight(display, screen);
        pixels.resize(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                    SyntheticScreen::pattern(7, x, y) & 0xFFFFFFu;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(display, screen);
        window =
            XCreateWindow(display, RootWindow(display, screen), 0, 0, unsigned(width), unsigned(height), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XSelectInput(display, window, StructureNotifyMask | ExposureMask);
        XMapRaised(display, window);
        XEvent event;
        do
            XNextEvent(display, &event);
        while (event.type != MapNotify);
        image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                             reinterpret_cast<char*>(pixels.data()), unsigned(width), unsigned(height), 32, width * 4);
        GC gc = XCreateGC(display, window, 0, nullptr);
        XPutImage(display, window, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
        XFreeGC(display, gc);
        XSync(display, False);
    }
    ~PictureWindow()
    {
        if (!display)
            return;
        if (image) {
            image->data = nullptr;
            XDestroyImage(image);
        }
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    Display* display = nullptr;
    Window window = 0;
    XImage* image = nullptr;
    int width = 0;
    int height = 0;
};

} // namespace

TEST(XShmCapturerTest, AnXClientsPictureComesOutOfThePipelineUnchanged)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    std::vector<std::uint32_t> expected;
    PictureWindow window(expected);
    ASSERT_NE(window.display, nullptr);

    CapturerPlugins plugins({XSHM_CAPTURER_PLUGIN}, "20");
    auto statistics = Utilities::Statistics::create("XCaptureTest");
    auto manager =
        std::make_shared<VideoSourceManager>(plugins.properties(), statistics, std::make_shared<QuietLayoutMonitor>(),
                                             std::make_shared<VideoPipelineBuilder>());
    // The display as Qt sees it is the one the capturer reads.
    ASSERT_EQ(manager->sourceCount(), 1);
    ASSERT_EQ(manager->pipelineCount(), 1);
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry().width(), window.width);
    auto source = manager->getSource(0).source;
    const SourceInfo info = source->getSourceInfo();
    EXPECT_EQ(info.rect.right - info.rect.left, window.width);
    EXPECT_EQ(info.rect.bottom - info.rect.top, window.height);

    StreamConfiguration configuration;
    configuration.codecs = {CodecInformation{"RAW", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, true}};
    configuration.properties = plugins.properties();
    configuration.statistics = statistics;
    auto pipeline = manager->getPipelineBuilder()->createEncodePipeline(configuration, source->getSources());
    auto observer = std::make_shared<DecodingObserver>("RAW", true, unsigned(window.width), unsigned(window.height));
    pipeline->addDispatcher(observer);
    manager->installPipeline(0, "x", pipeline);
    ASSERT_TRUE(
        observer->waitUntil([](const DecodingObserver& o) { return !o.pictures.empty(); }, std::chrono::seconds(30)));
    observer->read<int>([&](const DecodingObserver& o) {
        const auto& picture = o.pictures.front();
        EXPECT_EQ(picture.size(), expected.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < picture.size() && i < expected.size(); ++i)
            differing += picture[i] != expected[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);
        return 0;
    });
    manager->removePipeline(0, "x");
    manager.reset();
}

namespace {

// A filled rectangle drawn by another X client of the display, flushed to the server.
void fill(PictureWindow& window, unsigned long colour, int x, int y, int width, int height)
{
    GC gc = XCreateGC(window.display, window.window, 0, nullptr);
    XSetForeground(window.display, gc, colour);
    XFillRectangle(window.display, window.window, gc, x, y, unsigned(width), unsigned(height));
    XFreeGC(window.display, gc);
    XSync(window.display, False);
}

std::uint32_t pixelAt(const VideoPoolCheckout& checkout, int x, int y)
{
    VideoFrameAccessor access(checkout.getFrame().get(), MapMode::Read, true);
    const FrameData& data = access.readable();
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, data.bits() + std::size_t(y) * data.bytesPerLine() + std::size_t(x) * 4, 4);
    return pixel & 0xFFFFFFu;
}

} // namespace

TEST(XShmCapturerTest, ACaptureReadsWhatWasDrawnAndMarksOnlyItChanged)
{
    std::vector<std::uint32_t> expected;
    PictureWindow window(expected);
    ASSERT_NE(window.display, nullptr);
    XShmCapturer capturer{CapturerConfig{}};
    // The first capture reads the whole screen.
    VideoPoolCheckout first = capturer.capture({});
    ASSERT_TRUE(first);
    EXPECT_EQ(first.getFrame()->changeTracker()->getChangedExtents().width(), window.width);
    EXPECT_EQ(pixelAt(first, 40, 30), expected[std::size_t(30) * std::size_t(window.width) + 40]);
    first = VideoPoolCheckout{};

    struct Case {
        const char* name;
        bool drawnWhileWaiting; // the capture is already waiting on a still screen
    };
    const Case cases[] = {{"drawn before the capture", false}, {"drawn while it waits", true}};
    unsigned long colour = 0x00FF00u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        colour ^= 0xFF00FFu;
        VideoPoolCheckout changed;
        if (c.drawnWhileWaiting) {
            std::thread capture([&] { changed = capturer.capture({}); });
            fill(window, colour, 32, 24, 16, 12);
            capture.join();
        } else {
            fill(window, colour, 32, 24, 16, 12);
            changed = capturer.capture({});
        }
        ASSERT_TRUE(changed);
        EXPECT_EQ(pixelAt(changed, 40, 30), colour);
        // What another client drew at the screen's far end is what the screen shows there still.
        EXPECT_EQ(pixelAt(changed, window.width - 2, window.height - 2),
                  expected[std::size_t(window.height - 2) * std::size_t(window.width) + std::size_t(window.width - 2)]);
        const IChangeTracker::Rectangle extents = changed.getFrame()->changeTracker()->getChangedExtents();
        // A capture that found nothing drawn in its wait reads the whole screen: drawn while it
        // waits, the rectangle may come just after that read, so the next capture has it.
        if (c.drawnWhileWaiting && extents.width() == window.width) {
            changed = capturer.capture({});
            ASSERT_TRUE(changed);
            EXPECT_EQ(pixelAt(changed, 40, 30), colour);
            continue;
        }
        EXPECT_LE(extents.left, 32);
        EXPECT_LE(extents.top, 24);
        EXPECT_GE(extents.right, 48);
        EXPECT_GE(extents.bottom, 36);
        EXPECT_LT(extents.width(), window.width / 2);
    }
}

// A capture that finds every frame of its pool taken has already read what was drawn and taken the
// damage from the server: the next frame it gives is marked changed there as well as where the
// next drawing went, or the encoder, which sends only what is marked, would never send it.
TEST(XShmCapturerTest, WhatACaptureWithoutAFreeFrameReadIsMarkedOnTheNextFrame)
{
    std::vector<std::uint32_t> expected;
    PictureWindow window(expected);
    ASSERT_NE(window.display, nullptr);
    XShmCapturer capturer{CapturerConfig{}};
    std::vector<VideoPoolCheckout> held;
    for (int i = 0; i < 3; ++i) {
        fill(window, 0x102030u + unsigned(i), 0, 0, 4, 4);
        held.push_back(capturer.capture({}));
        ASSERT_TRUE(held.back()) << "frame " << i;
    }
    fill(window, 0xFF0000u, 200, 160, 16, 12);
    EXPECT_FALSE(capturer.capture({})) << "every frame of the pool is held";
    held.pop_back();
    fill(window, 0x0000FFu, 32, 24, 16, 12);
    VideoPoolCheckout next = capturer.capture({});
    ASSERT_TRUE(next);
    EXPECT_EQ(pixelAt(next, 205, 165), 0xFF0000u);
    const IChangeTracker::Rectangle extents = next.getFrame()->changeTracker()->getChangedExtents();
    EXPECT_LE(extents.left, 32);
    EXPECT_LE(extents.top, 24);
    EXPECT_GE(extents.right, 216) << "the box read while no frame was free";
    EXPECT_GE(extents.bottom, 172) << "the box read while no frame was free";
}
