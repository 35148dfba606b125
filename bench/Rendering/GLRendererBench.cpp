// One picture's hand-over to the end of the paint that shows it: a producer thread hands the
// same-sized picture over again and again (a copy into the mapped pixel buffer, then the bounded
// wait for the UI thread), while the main thread, as the UI thread, paints: pixel buffer to
// texture, the primary surface, then the active overlays, and waits for the GPU to finish. The
// renderer's own stage timings are reported as counters (milliseconds): drop_off (producer copy),
// thread_transfer (producer's wait), transfer_surface (upload), render (the scene). The view is
// either hidden (drawn into the widget's framebuffer only) or shown (Qt also composes the widget
// into its window). A shown row needs a screen the window fits on (scripts/bench.sh gives the
// program an X server of 3840x2160): a window larger than the screen is not exposed and its paints
// do nothing, so such a row, or one whose paints did not all reach the widget, is skipped with the
// reason rather than timed.
//
// Peer: Qt's own way to show a picture, QOpenGLTexture::setData from the same pixels and a
// QOpenGLTextureBlitter draw, with the same finish. Printed after the table: peer time / our time
// with no overlays, and the cost of 1 and 3 overlays against none.
#include "Properties/IPropertyAdapter.h"
#include "receiver/display/ColorizerOverlay.h"
#include "receiver/display/SetupModeOverlay.h"
#include "receiver/display/WarningOverlay.h"
#include "utilities/Rendering/Surfaces/VideoFrameResource.h"
#include "utilities/Rendering/testing/GLTestView.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLTexture>
#include <QOpenGLTextureBlitter>
#include <QScreen>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>

using namespace Utilities::Rendering;

namespace {

class FixedSetting : public Utilities::IPropertyAdapter {
public:
    std::string getInternalProperty(const std::string&) const override { return "0x80b40000"; }
    void setInternalProperty(const std::string&, const std::string&, Utilities::IProperty::Source) override {}
    std::shared_ptr<Utilities::IProperty> getProperty(const std::string&) const override { return nullptr; }
};

IRenderResourcePtr pictureOf(int width, int height)
{
    auto frame =
        MediaFactory::createMedia(MediaId::RawMedia,
                                  createFrameInfo(static_cast<unsigned long>(width), static_cast<unsigned long>(height),
                                                  MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8)),
                                  nullptr);
    frame->map(MapMode::ReadWrite);
    FrameData& data = frame->getWritableVideoData();
    for (int y = 0; y < height; ++y)
        std::memset(data.bits() + y * data.bytesPerLine(), y & 0xff, data.bytesPerLine());
    return std::make_shared<VideoFrameResource>(frame);
}

void installOverlays(QtOpenGLRenderer& renderer, int count)
{
    auto& overlays = renderer.getOverlaySystem();
    if (count >= 1) {
        overlays.installOverlay("SetupMode", std::make_shared<Receiver::SetupModeOverlay>());
        overlays.activateOverlay("SetupMode");
    }
    if (count >= 3) {
        auto colorizer = std::make_shared<Receiver::ColorizerOverlay>();
        overlays.installOverlay("Colorizer", colorizer);
        overlays.activateOverlay("Colorizer");
        overlays.installOverlay("Warning",
                                std::make_shared<Receiver::WarningOverlay>("", std::make_shared<FixedSetting>()));
        overlays.activateOverlay("Warning");
    }
}

// Counts the paint events the widget receives, so a shown row can tell that it painted.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double averageMs(const QtOpenGLRenderer& renderer, QtOpenGLRenderer::Stats stage)
{
    return renderer.statistics()[static_cast<unsigned long>(stage)]->getAverage();
}

// args: height (1080 or 2160), overlays (0, 1, 3), shown (0, 1).
void handOverToPaint(benchmark::State& state)
{
    const int height = static_cast<int>(state.range(0)), width = height * 16 / 9;
    const int overlays = static_cast<int>(state.range(1));
    const bool shown = state.range(2) != 0;
    if (shown) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize available = screen != nullptr ? screen->geometry().size() : QSize();
        if (available.width() < width || available.height() < height) {
            const std::string reason = "the screen (" + std::to_string(available.width()) + "x" +
                                       std::to_string(available.height()) + ") is smaller than the window";
            state.SkipWithError(reason.c_str());
            return;
        }
    }
    Testing::GLTestView view(width, height, shown);
    // A shown view paints only once the window system has exposed it, which takes the X server a
    // while for the first window of the process (processEvents returns at once when nothing is
    // queued, so the wait is bounded by the clock, not by a count of rounds); the first exposure's
    // own paint is let through before timing.
    const auto exposed = [&] { return view.widget->windowHandle() && view.widget->windowHandle()->isExposed(); };
    if (shown) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!exposed() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < settled)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (shown && !exposed()) {
        state.SkipWithError("the window was not exposed");
        return;
    }
    installOverlays(*view.renderer, overlays);
    IRenderResourcePtr picture = pictureOf(width, height);
    // The first picture makes the texture and initialises the overlays at its size.
    view.renderer->updateWithSurface(picture, false, false);
    view.grab();
    if (overlays >= 3) {
        auto colorizer = std::dynamic_pointer_cast<Receiver::ColorizerOverlay>(
            view.renderer->getOverlaySystem().getOverlay("Colorizer"));
        colorizer->addModify(100, 100, 400, 300);
        colorizer->reportChangesComplete();
    }

    PaintCounter counter;
    view.widget->installEventFilter(&counter);
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        IRenderResourcePtr next = picture;
        while (!stop.load())
            view.renderer->updateWithSurface(next, false, false);
    });
    for (auto _ : state) {
        if (shown) {
            // Paints through Qt's path: the widget's framebuffer, then composed into the window.
            view.widget->repaint();
            view.widget->context()->functions()->glFinish();
        } else {
            view.widget->makeCurrent();
            view.renderer->paintGL();
            view.widget->context()->functions()->glFinish();
            view.widget->doneCurrent();
        }
    }
    stop.store(true);
    producer.join();
    view.widget->removeEventFilter(&counter);
    if (shown && counter.paints < static_cast<int>(state.iterations())) {
        const std::string reason = "only " + std::to_string(counter.paints) + " of " +
                                   std::to_string(state.iterations()) + " paints reached the widget";
        state.SkipWithError(reason.c_str());
        return;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drop_off_ms"] = averageMs(*view.renderer, QtOpenGLRenderer::DROP_OFF);
    state.counters["thread_transfer_ms"] = averageMs(*view.renderer, QtOpenGLRenderer::THREAD_TRANSFER);
    state.counters["transfer_surface_ms"] = averageMs(*view.renderer, QtOpenGLRenderer::TRANSFER_SURFACE);
    state.counters["render_ms"] = averageMs(*view.renderer, QtOpenGLRenderer::RENDER);
}

// Qt's texture and blitter on a widget of the same size, hidden.
class BlitWidget : public QOpenGLWidget {
public:
    QImage picture;
    std::unique_ptr<QOpenGLTexture> texture;
    QOpenGLTextureBlitter blitter;

protected:
    void initializeGL() override { blitter.create(); }
    void paintGL() override {}
};

void qtTextureBlit(benchmark::State& state)
{
    const int height = static_cast<int>(state.range(0)), width = height * 16 / 9;
    BlitWidget widget;
    widget.resize(width, height);
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    widget.grabFramebuffer();
    widget.picture = QImage(width, height, QImage::Format_ARGB32);
    widget.picture.fill(0xff336699u);
    widget.makeCurrent();
    widget.texture = std::make_unique<QOpenGLTexture>(widget.picture, QOpenGLTexture::DontGenerateMipMaps);
    for (auto _ : state) {
        widget.makeCurrent();
        widget.texture->setData(0, QOpenGLTexture::BGRA, QOpenGLTexture::UInt8, widget.picture.constBits());
        widget.blitter.bind();
        widget.blitter.blit(widget.texture->textureId(), QMatrix4x4(), QOpenGLTextureBlitter::OriginTopLeft);
        widget.blitter.release();
        widget.context()->functions()->glFinish();
        widget.doneCurrent();
    }
    widget.makeCurrent();
    widget.texture.reset();
    widget.blitter.destroy();
    widget.doneCurrent();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_seconds[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\nQt texture upload and blit time / our hand-over to end of paint (no overlays, hidden):\n");
        for (int height : {1080, 2160}) {
            ratio("  " + std::to_string(height) + "p", name(height, 0, 0), peerName(height));
        }
        std::printf("\nCost of the overlays: time with overlays / time without:\n");
        for (int height : {1080, 2160})
            for (int shown : {0, 1})
                for (int overlays : {1, 3})
                    ratio("  " + std::to_string(height) + "p " + std::to_string(overlays) + " overlay(s) " +
                              (shown ? "shown" : "hidden"),
                          name(height, 0, shown), name(height, overlays, shown));
    }

private:
    static std::string name(int height, int overlays, int shown)
    {
        return "handOverToPaint/" + std::to_string(height) + "/" + std::to_string(overlays) + "/" +
               std::to_string(shown) + "/real_time";
    }
    static std::string peerName(int height) { return "qtTextureBlit/" + std::to_string(height) + "/real_time"; }
    // Prints denominator-run time / numerator-run time as "a / b".
    void ratio(const std::string& label, const std::string& ours, const std::string& other) const
    {
        const auto a = m_seconds.find(ours), b = m_seconds.find(other);
        if (a == m_seconds.end() || b == m_seconds.end() || a->second <= 0)
            return;
        std::printf("%-40s %.2f\n", label.c_str(), b->second / a->second);
    }

    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    for (int height : {1080, 2160}) {
        benchmark::RegisterBenchmark("qtTextureBlit", qtTextureBlit)
            ->Args({height})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (int shown : {0, 1})
            for (int overlays : {0, 1, 3})
                benchmark::RegisterBenchmark("handOverToPaint", handOverToPaint)
                    ->Args({height, overlays, shown})
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
