// The display view under Xvfb with the real OpenGL renderer: a known picture painted and read
// back, mouse positions mapped through the renderer's viewport to sender pixels, and the focus
// hand-over with a keyboard grab. Leaves a screenshot of the window in the build tree.

#include "receiver/view/DisplayView.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "core/LegacyProtocol/Factory/testing/SenderLoopbackTest.h"
#include "core/LegacyProtocol/Receiver/Services/ReceiverRouters.h"
#include "core/LegacyProtocol/Sender/Services/IReceiverProxy.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "utilities/Rendering/QtOpenGLRenderer.h"
#include "utilities/Rendering/Surfaces/VideoFrameResource.h"
#include "utilities/Rendering/testing/GLTestView.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"
#include "video/decoder/Image.h"
#include "video/decoder/ThreadedDecoder.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace Receiver {
namespace Testing {
namespace {

using namespace Utilities::Rendering;

constexpr int kRemoteWidth = 320, kRemoteHeight = 200;
constexpr unsigned kLeft = 0xff2060a0u, kRight = 0xffc08020u;

unsigned splitColor(int x)
{
    return x < kRemoteWidth / 2 ? kLeft : kRight;
}

// Left half one colour, right half another, so scaling and placement both show in the pixels.
IRenderResourcePtr splitSurface()
{
    auto frame = MediaFactory::createMedia(
        MediaId::RawMedia,
        createFrameInfo(kRemoteWidth, kRemoteHeight, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8)), nullptr);
    frame->map(MapMode::ReadWrite);
    FrameData& data = frame->getWritableVideoData();
    for (int y = 0; y < kRemoteHeight; ++y)
        for (int x = 0; x < kRemoteWidth; ++x) {
            const unsigned color = splitColor(x);
            std::memcpy(data.bits() + y * data.bytesPerLine() + x * 4, &color, 4);
        }
    return std::make_shared<VideoFrameResource>(frame);
}

// The render state of these tests: the real renderer, whose viewport quad maps the input.
class GLRenderState : public FakeRenderState {
public:
    using FakeRenderState::FakeRenderState;
    Quad getViewportQuad() override { return renderer ? renderer->getViewportQuad() : Quad{}; }
    std::uint32_t getRemoteDisplayWidth() override { return kRemoteWidth; }
    std::uint32_t getRemoteDisplayHeight() override { return kRemoteHeight; }
    void setScaleMode(ScaleMode mode) override
    {
        FakeRenderState::setScaleMode(mode);
        if (renderer)
            renderer->setScaleMode(mode);
    }
};

// A view over the component fakes (with the real renderer) in a shown scroll area, as its
// display window hosts it, set up for the remote size.
struct ViewRig {
    ViewRig()
    {
        SettingsTestEnvironment::prepare();
        table = std::make_shared<UserProperties>();
        PropertiesGlobalAccessor::Initialize(table);
        registerTouchPreference(false);
        auto makers = fakeComponentMakers(&journal);
        makers[0] = [this](IDisplaySession&, IDisplayModel* m) { return new GLRenderState(m, &journal, "render"); };
        model = std::make_shared<DisplayModel>(session, makers);
        renderer = std::make_shared<QtOpenGLRenderer>();
        render().renderer = renderer;
        render().desiredSize = QSize(2 * kRemoteWidth, 2 * kRemoteHeight);

        area = std::make_unique<QScrollArea>();
        view = new DisplayView(session, nullptr, "DisplayView", model);
        area->setWidget(view);
        area->resize(2 * kRemoteWidth + 40, 2 * kRemoteHeight + 40);
        area->show();
        renderer->attachToWindow(std::make_shared<Utilities::Rendering::Testing::WidgetOutputView>(view));
        view->setup(kRemoteWidth, kRemoteHeight);
        view->changeScalingMode(true); // "isotropic" by default: the aspect is kept, and 2x fits exactly
        QApplication::processEvents();
    }
    ~ViewRig()
    {
        renderer.reset();
        render().renderer.reset();
        area.reset();
        PropertiesGlobalAccessor::ClearInstance();
    }

    GLRenderState& render() { return static_cast<GLRenderState&>(model->getComponent<IRenderState>()); }
    FakeInputState& input() { return static_cast<FakeInputState&>(model->getComponent<IInputState>()); }
    QImage grab() { return view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32); }
    QImage paint()
    {
        IRenderResourcePtr surface = splitSurface();
        renderer->updateWithSurface(surface, false, false);
        return grab();
    }
    void expectSplitPicture(const QImage& image)
    {
        ASSERT_EQ(image.size(), view->size() * view->devicePixelRatio());
        EXPECT_EQ(image.pixel(10, 10), kLeft);
        EXPECT_EQ(image.pixel(kRemoteWidth - 10, 2 * kRemoteHeight - 10), kLeft);
        EXPECT_EQ(image.pixel(kRemoteWidth + 10, 10), kRight);
        EXPECT_EQ(image.pixel(2 * kRemoteWidth - 10, 2 * kRemoteHeight - 10), kRight);
    }
    void saveWindow(const QString& name)
    {
        const QString folder = QStringLiteral(TELVANE_VIEW_ARTEFACTS);
        QDir().mkpath(folder);
        EXPECT_TRUE(area->grab().save(folder + "/" + name));
    }

    std::shared_ptr<UserProperties> table;
    FakeReceiverSession session;
    ComponentJournal journal;
    std::shared_ptr<DisplayModel> model;
    std::shared_ptr<QtOpenGLRenderer> renderer;
    std::unique_ptr<QScrollArea> area;
    DisplayView* view = nullptr;
};

class DisplayViewGLTest : public ::testing::Test {
protected:
    void SetUp() override { rig = std::make_unique<ViewRig>(); }
    void TearDown() override { rig.reset(); }
    std::unique_ptr<ViewRig> rig;
};

TEST_F(DisplayViewGLTest, PaintsTheRemotePictureScaledToTheView)
{
    ASSERT_EQ(rig->view->size(), QSize(2 * kRemoteWidth, 2 * kRemoteHeight));
    rig->expectSplitPicture(rig->paint());
}

TEST_F(DisplayViewGLTest, MouseEventsMapToSenderCoordinatesThroughTheViewport)
{
    rig->paint();
    // Mouse events within the first moments of a view are taken as a gesture's.
    rig->view->setGestureStamp(std::chrono::steady_clock::now() - DisplayView::kGestureWindow);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(401.4, 99.6), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rig->view, &press);
    ASSERT_EQ(rig->input().events, (std::vector<std::string>{"press 401,100"}));
    EXPECT_EQ(rig->view->translateToViewPort(Utilities::Pixel::Point(401, 100)), Utilities::Pixel::Point(200, 50));
    EXPECT_EQ(rig->view->translateToViewPort(Utilities::Pixel::Point(639, 399)), Utilities::Pixel::Point(319, 199));
}

TEST_F(DisplayViewGLTest, FocusOutReleasesAKeyboardGrab)
{
    rig->area->activateWindow();
    QApplication::setActiveWindow(rig->area.get());
    rig->view->setFocus();
    QApplication::processEvents();
    QWidget grabber;
    grabber.show();
    grabber.grabKeyboard();
    ASSERT_EQ(QWidget::keyboardGrabber(), &grabber);
    int outs = 0;
    // The view outlives the body and loses its focus on the way out: the counting connection ends
    // with the body.
    const QObject body;
    QObject::connect(rig->view, &DisplayView::signalFocusOut, &body, [&] { ++outs; });
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(rig->view, &out);
    EXPECT_EQ(outs, 1);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

// The receiver's legacy video road as far as it is built: the ReceiverService's frame thread
// hands each piece to the threaded decoder, which decodes into the surface's memory; a complete
// batch goes to the renderer. Stands in for the decoder state.
class DecodeIntoSurface : public IReceiverVideoRouter {
public:
    DecodeIntoSurface(std::shared_ptr<QtOpenGLRenderer> renderer) : m_renderer(std::move(renderer)), m_decoder(2)
    {
        m_frame = MediaFactory::createMedia(
            MediaId::RawMedia,
            createFrameInfo(kRemoteWidth, kRemoteHeight, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8)), nullptr);
        m_frame->map(MapMode::ReadWrite);
        FrameData& data = m_frame->getWritableVideoData();
        m_image = std::make_shared<Imagery::Image>();
        m_image->data = data.bits();
        m_image->width = kRemoteWidth;
        m_image->height = kRemoteHeight;
        m_image->pixelStride = static_cast<uint32_t>(data.bytesPerLine() / 4);
    }

    void beginImageUpdate() override {}
    void putImageUpdate(LegacyProtocol::ImageCodec codec, short x, short y, short width, short height,
                        const std::vector<unsigned char>& bytes) override
    {
        m_decoder.submitDecodingJob(codec, bytes.data(), static_cast<int>(bytes.size()), x, y, width, height,
                                    m_image->pixelStride, m_image);
    }
    void putCopy(short, short, short, short, short, short) override {}
    void endImageUpdate(int pieceCount) override
    {
        for (int i = 0; i < pieceCount; ++i) {
            if (m_decoder.getNextDecodeResult().decoded)
                ++decoded;
            m_decoder.endDecodeResultUsage();
        }
        m_frame->unmap();
        IRenderResourcePtr surface = std::make_shared<VideoFrameResource>(m_frame);
        m_renderer->updateWithSurface(surface, false, false);
        batches = batches + 1;
    }
    void changeDisplayResolution(const LegacyProtocol::DisplaySize&) override {}
    void setCursorShape(const LegacyProtocol::ICursorShapeData&) override {}
    void setCursorPosition(short, short) override {}
    void lensEnabled() override {}
    void lensDisabled() override {}
    void lensViewport(const std::vector<LegacyProtocol::LensViewport>&) override {}

    std::atomic<int> batches{0};
    std::atomic<int> decoded{0};

private:
    std::shared_ptr<QtOpenGLRenderer> m_renderer;
    OrvCodec::ThreadedDecoder m_decoder;
    std::shared_ptr<IVideoFrame> m_frame;
    std::shared_ptr<Imagery::Image> m_image;
};

class DisplayViewFromSenderTest : public LegacyProtocol::Testing::SenderLoopbackTest {
protected:
    void SetUp() override
    {
        SenderLoopbackTest::SetUp();
        rig = std::make_unique<ViewRig>();
        router = std::make_shared<DecodeIntoSurface>(rig->renderer);
        m_loop->receiverSystem->receiver().installRouter(std::weak_ptr<IReceiverVideoRouter>(router));
    }
    void TearDown() override
    {
        m_loop.reset();
        router.reset();
        rig.reset();
    }

    std::unique_ptr<ViewRig> rig;
    std::shared_ptr<DecodeIntoSurface> router;
};

// A frame the sender sends as legacy RAW pieces (one band of rows each) is decoded and shown in
// the view; the window is kept as a screenshot.
TEST_F(DisplayViewFromSenderTest, FrameFromTheSenderIsShownInTheView)
{
    const auto sender = m_loop->senderSystem->receiverProxy();
    ASSERT_TRUE(sender);
    constexpr int kBand = 20;
    sender->beginImageUpdate();
    for (int top = 0; top < kRemoteHeight; top += kBand) {
        std::vector<unsigned char> raw(static_cast<size_t>(kRemoteWidth) * kBand * 4);
        for (int y = 0; y < kBand; ++y)
            for (int x = 0; x < kRemoteWidth; ++x) {
                const unsigned color = splitColor(x);
                std::memcpy(raw.data() + (static_cast<size_t>(y) * kRemoteWidth + x) * 4, &color, 4);
            }
        sender->putImageUpdate(LegacyProtocol::RAW, 0, static_cast<short>(top), kRemoteWidth, kBand, raw);
    }
    sender->endImageUpdate(kRemoteHeight / kBand);
    sender->flushBatches();

    // The batch ends on the receiver's frame thread; the UI thread keeps painting meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (router->batches == 0 && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(router->batches, 1);
    EXPECT_EQ(router->decoded, kRemoteHeight / kBand);
    rig->expectSplitPicture(rig->grab());
    rig->saveWindow("DisplayViewWindow.png");
}

} // namespace
} // namespace Testing
} // namespace Receiver
