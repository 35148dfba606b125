// The local cursor's cost per move: one posted position handled on the UI thread, for a
// monochrome shape (back buffer read, composition, new pointer) and a full-colour one with the
// virtual cursor on (an overlay move), at 32 and 64 pixels a side over a 1080p picture. The peer
// is Qt's own road to the same monochrome pointer: the picture piece cut out of a QImage, the
// image drawn over it with an XOR raster operation, then a pixmap and a QCursor. The ratio peer
// time / our time is printed after the table. Runs offscreen.
#include "PeerRatios.h"

#include "receiver/display/LocalCursor.h"
#include "receiver/display/testing/FakeRenderer.h"
#include "receiver/display/testing/FakeStateComponents.h"
#include "utilities/Rendering/Surfaces/VideoFrameResource.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <benchmark/benchmark.h>

using namespace Receiver;

namespace {

constexpr int kPictureWidth = 1920, kPictureHeight = 1080;

class RenderStateWithRenderer : public Testing::FakeRenderState {
public:
    RenderStateWithRenderer() : FakeRenderState(nullptr, nullptr, "render") {}
    std::shared_ptr<Utilities::Rendering::IRenderer> getRenderer() override { return renderer; }
    std::shared_ptr<Testing::FakeRenderer> renderer = std::make_shared<Testing::FakeRenderer>();
};

CursorShapeData shapeOf(int side, bool monochrome)
{
    CursorShapeData shape;
    shape.width = side;
    shape.height = side;
    const std::size_t maskBytes = static_cast<std::size_t>((side + 7) / 8) * static_cast<std::size_t>(side);
    if (monochrome) {
        shape.xorBitsPerPixel = 1;
        shape.xorPixels.assign(maskBytes, 0x5A);
        shape.andBitsPerPixel = 1;
        shape.andPixels.assign(maskBytes, 0xF0);
    } else {
        shape.xorBitsPerPixel = 32;
        shape.xorPixels.assign(4u * static_cast<std::size_t>(side * side), 0xC0);
    }
    return shape;
}

void ours(benchmark::State& state, bool monochrome)
{
    const int side = static_cast<int>(state.range(0));
    QWidget view;
    RenderStateWithRenderer renderState;
    renderState.renderer->setLastFrame(
        std::make_shared<Utilities::Rendering::VideoFrameResource>(MediaFactory::createMedia(
            MediaId::RawMedia,
            createFrameInfo(kPictureWidth, kPictureHeight,
                            MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia)),
            nullptr)));
    LocalCursor cursor(&view, renderState);
    cursor.updateCursorShape(shapeOf(side, monochrome));
    QCoreApplication::sendPostedEvents();
    if (!monochrome)
        cursor.setVirtualCursorState(true, true);
    QCoreApplication::sendPostedEvents();
    int step = 0;
    for (auto _ : state) {
        ++step;
        cursor.updateCursorPosition({(step * 7) % (kPictureWidth - side), (step * 5) % (kPictureHeight - side)});
        QCoreApplication::sendPostedEvents();
    }
}

void qtPeer(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_ARGB32);
    picture.fill(0xFF336699u);
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(0xFF5A5A5Au);
    int step = 0;
    for (auto _ : state) {
        ++step;
        QImage piece =
            picture.copy((step * 7) % (kPictureWidth - side), (step * 5) % (kPictureHeight - side), side, side);
        {
            QPainter painter(&piece);
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.drawImage(0, 0, image);
        }
        QCursor pointer(QPixmap::fromImage(piece), 0, 0);
        benchmark::DoNotOptimize(pointer);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int side : {32, 64}) {
        benchmark::RegisterBenchmark("ours/monochrome", ours, true)->Arg(side)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("ours/fullColourVirtual", ours, false)->Arg(side)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("qt/monochrome", qtPeer)->Arg(side)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    PeerRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print("peer time / our time per move (Qt's crop, XOR draw and pointer):",
                   {{"ours/monochrome/32", "qt/monochrome/32"}, {"ours/monochrome/64", "qt/monochrome/64"}});
    benchmark::Shutdown();
    return 0;
}
