// The display view under Xvfb with the real OpenGL renderer: a known picture painted and read
// back, mouse positions mapped through the renderer's viewport to sender pixels, and the focus
// hand-over with a keyboard grab. Leaves a screenshot of the window in the build tree.

#include "receiver/view/DisplayView.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "utilities/Rendering/QtOpenGLRenderer.h"
#include "utilities/Rendering/Surfaces/VideoFrameResource.h"
#include "utilities/Rendering/testing/GLTestView.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace Receiver {
namespace Testing {
namespace {

using namespace Utilities::Rendering;

constexpr int kRemoteWidth = 320, kRemoteHeight = 200;
constexpr unsigned kLeft = 0xff2060a0u, kRight = 0xffc08020u;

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
            const unsigned color = x < kRemoteWidth / 2 ? kLeft : kRight;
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

class DisplayViewGLTest : public ::testing::Test {
protected:
    void SetUp() override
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
    }
    void TearDown() override
    {
        renderer.reset();
        render().renderer.reset();
        area.reset();
        PropertiesGlobalAccessor::ClearInstance();
    }

    GLRenderState& render() { return static_cast<GLRenderState&>(model->getComponent<IRenderState>()); }
    FakeInputState& input() { return static_cast<FakeInputState&>(model->getComponent<IInputState>()); }
    QImage paint()
    {
        IRenderResourcePtr surface = splitSurface();
        renderer->updateWithSurface(surface, false, false);
        return view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    }

    std::shared_ptr<UserProperties> table;
    FakeReceiverSession session;
    ComponentJournal journal;
    std::shared_ptr<DisplayModel> model;
    std::shared_ptr<QtOpenGLRenderer> renderer;
    std::unique_ptr<QScrollArea> area;
    DisplayView* view = nullptr;
};

TEST_F(DisplayViewGLTest, PaintsTheRemotePictureScaledToTheView)
{
    view->changeScalingMode(true); // "isotropic" by default: the aspect is kept, and 2x fits exactly
    QApplication::processEvents();
    ASSERT_EQ(view->size(), QSize(2 * kRemoteWidth, 2 * kRemoteHeight));
    const QImage image = paint();
    ASSERT_EQ(image.size(), view->size() * view->devicePixelRatio());
    EXPECT_EQ(image.pixel(10, 10), kLeft);
    EXPECT_EQ(image.pixel(kRemoteWidth - 10, 2 * kRemoteHeight - 10), kLeft);
    EXPECT_EQ(image.pixel(kRemoteWidth + 10, 10), kRight);
    EXPECT_EQ(image.pixel(2 * kRemoteWidth - 10, 2 * kRemoteHeight - 10), kRight);

    const QString folder = QStringLiteral(TELVANE_VIEW_ARTEFACTS);
    QDir().mkpath(folder);
    EXPECT_TRUE(area->grab().save(folder + "/DisplayViewWindow.png"));
}

TEST_F(DisplayViewGLTest, MouseEventsMapToSenderCoordinatesThroughTheViewport)
{
    view->changeScalingMode(true);
    QApplication::processEvents();
    paint();
    // Mouse events within the first moments of a view are taken as a gesture's.
    view->setGestureStamp(std::chrono::steady_clock::now() - DisplayView::kGestureWindow);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(401.4, 99.6), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    ASSERT_EQ(input().events, (std::vector<std::string>{"press 401,100"}));
    EXPECT_EQ(view->translateToViewPort(Utilities::Pixel::Point(401, 100)), Utilities::Pixel::Point(200, 50));
    EXPECT_EQ(view->translateToViewPort(Utilities::Pixel::Point(639, 399)), Utilities::Pixel::Point(319, 199));
}

TEST_F(DisplayViewGLTest, FocusOutReleasesAKeyboardGrab)
{
    area->activateWindow();
    QApplication::setActiveWindow(area.get());
    view->setFocus();
    QApplication::processEvents();
    QWidget grabber;
    grabber.show();
    grabber.grabKeyboard();
    ASSERT_EQ(QWidget::keyboardGrabber(), &grabber);
    int outs = 0;
    QObject::connect(view, &DisplayView::signalFocusOut, [&] { ++outs; });
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(view, &out);
    EXPECT_EQ(outs, 1);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

} // namespace
} // namespace Testing
} // namespace Receiver
