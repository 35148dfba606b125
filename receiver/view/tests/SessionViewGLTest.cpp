// A real receiver session with its real display model and view in a window under Xvfb: the view is
// set up by the session's connect, a frame the sender sends as legacy RAW pieces goes through the
// session's legacy callback object and the decoder state to the screen, and mouse and wheel
// events on the view reach the sender simulator's keyboard-and-mouse peer at sender coordinates,
// for each scaling mode. The window's screenshot is left in the build tree.

#include "receiver/connection/tests/SenderFixture.h"
#include "receiver/view/DisplayView.h"
#include "receiver/view/SessionDisplayView.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Factory/testing/LegacyLoopback.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/Receiver/Services/ReceiverRouters.h"
#include "core/LegacyProtocol/Sender/Services/IReceiverProxy.h"
#include "core/LegacyProtocol/Session/testing/KeyboardMousePeer.h"
#include "crestal/CrestalRegistry.h"
#include "receiver/channels/KeybdMouseSession.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "receiver/display/DisplayModel.h"
#include "receiver/display/RenderState.h"
#include "receiver/input/InputSystemFacade.h"
#include "receiver/inputsystem/InputSystemFactory.h"
#include "receiver/inputsystem/InputSystemToIceTransportAdapter.h"
#include "receiver/inputsystem/InputSystemToQtAdapter.h"
#include "receiver/inputsystem/ReceiverPenSystem.h"
#include "receiver/session/DisplaySessionLink.h"
#include "receiver/session/ReceiverImpl.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace Receiver {
namespace Testing {
namespace {

using namespace std::chrono_literals;

constexpr int kRemoteWidth = 320, kRemoteHeight = 200;
constexpr unsigned kLeft = 0xff2060a0u, kRight = 0xffc08020u;

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

std::vector<DisplayModel::ComponentMaker> realComponents()
{
    return {RenderState::maker(),
            &DisplayModel::makeFloorControlState,
            &DisplayModel::makeDecoderState,
            &DisplayModel::makeResolutionState,
            &DisplayModel::makeInputState,
            &DisplayModel::makeTabletState};
}

// How the view is scaled and the window it sits in.
struct ScalingCase {
    const char* name;
    bool scaling;
    const char* scalingMode; // "ScalingMode" setting
    QSize window;
    // A point of the view and the sender pixel it must reach.
    QPoint viewPoint;
    QPoint senderPoint;
};

void PrintTo(const ScalingCase& row, std::ostream* out)
{
    *out << row.name;
}

// The session connected to the simulator as the connect road leaves it, with the parts the UI
// director adds once it is connected: the keyboard-and-mouse channel, the input system on the
// view's router, the channel given to the input system, and the view told of the connection.
class SessionViewTest : public ConnectionTesting::SenderFixture {
protected:
    void SetUp() override
    {
        SenderFixture::SetUp();
        SettingsTestEnvironment::prepare();
        m_table = std::make_shared<UserProperties>();
        PropertiesGlobalAccessor::Initialize(m_table);
        registerTouchPreference(false);
        IceFacade::destroy();
        IceFacade::Instance()->init(m_communicator);
        m_adapter = m_communicator->createObjectAdapter("");
        m_network.net =
            std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::ssl, m_adapter}}, NetworkMode::ssl,
                                         kTimeout, std::map<std::string, Ice::ObjectPrx>());
    }

    void TearDown() override
    {
        if (m_loop)
            m_loop->receiverSystem->receiver().installRouter(std::weak_ptr<IReceiverVideoRouter>());
        m_loop.reset();
        if (m_facade)
            m_facade->setInputRouterOperator(nullptr);
        if (m_session)
            m_session->disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
        m_link->bind(nullptr);
        m_session.reset();
        QApplication::sendPostedEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Crestal::CrestalRegistry* registry = Crestal::CrestalRegistry::instance();
        registry->remove(
            Crestal::CrestalRegistry::getIdName(m_sessionId, InputSystemToIceTransportAdapter::m_crestalName));
        registry->remove(InputSystemToQtAdapter::m_crestalName);
        m_facade.reset();
        // The view's GL context must outlive the renderer's textures: the model's last holder is
        // the view.
        m_model.reset();
        m_area.reset();
        m_receiverSystem.reset();
        m_network.net.reset();
        IceFacade::destroy();
        PropertiesGlobalAccessor::ClearInstance();
        SenderFixture::TearDown();
    }

    // beforeConnected runs once the view exists, just before the session reports the connection.
    void connectSession(const ScalingCase& row, const std::function<void()>& beforeConnected = {})
    {
        m_table->setProperty("ScalingMode", row.scalingMode, Utilities::IProperty::CODE);
        m_model = std::make_shared<DisplayModel>(*m_link, realComponents());
        m_area = std::make_unique<QScrollArea>();
        m_area->setFrameShape(QFrame::NoFrame);
        m_view = new DisplayView(*m_link, nullptr, "DisplayView", m_model);
        m_area->setWidget(m_view);
        m_area->resize(row.window);
        m_area->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_area.get()));

        SessionCollaborators parts;
        parts.displayModel = m_model;
        parts.displayView = std::make_shared<SessionDisplayView>(m_view, *m_model);
        m_session = std::make_unique<ReceiverSession>(nullptr, "ReceiverSession", parts);
        m_link->bind(m_session.get());
        m_sessionId = m_session->getId();
        m_session->setSocketAddress(std::make_shared<Utilities::SocketAddress>("127.0.0.1", sslPort(), true));
        const auto senderProxy = dial();
        m_receiverSystem = LegacyProtocolFactory::createReceiverSystem(&m_network);
        m_receiverSystem->initializeRemoteProxies(senderProxy);
        m_session->createProxyContainer(m_receiverSystem, senderProxy);
        m_session->setErrorTimeout(4000);
        m_session->connectDeviceFactory();
        ASSERT_TRUE(m_simulator->factory().waitForCall("connectRemoteSession"));

        if (beforeConnected)
            beforeConnected();
        m_session->connected({kRemoteWidth, kRemoteHeight});
        KeybdMouseSession* keyboardMouse = m_session->createKeybdMouseSession();
        ASSERT_NE(keyboardMouse, nullptr);
        m_facade = InputSystemFactory().createInputSystemFacade(m_view->getInputRouter(), m_view, m_sessionId);
        const auto transport = Crestal::CrestalRegistry::instance()->get<InputSystemToIceTransportAdapter>(
            Crestal::CrestalRegistry::getIdName(m_sessionId, InputSystemToIceTransportAdapter::m_crestalName));
        transport->setKeyboardMouseSession(keyboardMouse->getKeybdMouseSession());
        m_view->connected();
        // The connection-status thread's first verdict puts the accepting controllers in force.
        std::thread status([this] { m_facade->handleConnectionOk(); });
        status.join();
        QApplication::sendPostedEvents();
        // The view takes its size for the mode at once; the renderer maps through that size.
        m_view->changeScalingMode(row.scaling);
        QApplication::sendPostedEvents();
        for (SenderSimulator::Peer* peer : m_simulator->devicePeers())
            if (auto* keyboard = dynamic_cast<SenderSimulator::KeyboardMousePeer*>(peer))
                m_peer = keyboard;
        ASSERT_NE(m_peer, nullptr);
    }

    // The sender's picture, left half and right half in two colours, as legacy RAW bands over the
    // wire to the session's legacy callback object.
    void sendSplitFrame()
    {
        m_loop = std::make_unique<LegacyProtocol::Testing::LegacyLoopback>(s_pki->ca, s_pki->sender);
        m_loop->connect();
        m_loop->receiverSystem->receiver().installRouter(
            std::weak_ptr<IReceiverVideoRouter>(m_session->receiverImpl()));
        const auto sender = m_loop->senderSystem->receiverProxy();
        ASSERT_TRUE(sender);
        constexpr int kBand = 20;
        sender->beginImageUpdate();
        for (int top = 0; top < kRemoteHeight; top += kBand) {
            std::vector<unsigned char> raw(static_cast<size_t>(kRemoteWidth) * kBand * 4);
            for (int y = 0; y < kBand; ++y)
                for (int x = 0; x < kRemoteWidth; ++x) {
                    const unsigned color = x < kRemoteWidth / 2 ? kLeft : kRight;
                    std::memcpy(raw.data() + (static_cast<size_t>(y) * kRemoteWidth + x) * 4, &color, 4);
                }
            sender->putImageUpdate(LegacyProtocol::RAW, 0, static_cast<short>(top), kRemoteWidth, kBand, raw);
        }
        sender->endImageUpdate(kRemoteHeight / kBand);
        sender->flushBatches();
    }

    QImage grab() { return m_view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32); }

    void saveWindow(const QString& name)
    {
        const QString folder = QStringLiteral(TELVANE_VIEW_ARTEFACTS);
        QDir().mkpath(folder);
        EXPECT_TRUE(m_area->grab().save(folder + "/" + name));
    }

    // The peer's mouse and wheel calls, once count of them have arrived (oneway calls on a pool:
    // their order is not guaranteed, so they are compared sorted).
    std::vector<std::string> mouseCalls(size_t count)
    {
        EXPECT_TRUE(pumpUntil([&] { return mouseTexts().size() >= count; }, 20s));
        return mouseTexts();
    }
    std::vector<std::string> mouseTexts()
    {
        std::vector<std::string> texts;
        for (const std::string& text : m_peer->input().sortedTexts())
            if (text.rfind("handleMouseEvent", 0) == 0 || text.rfind("handleWheelEvent", 0) == 0)
                texts.push_back(text);
        return texts;
    }

    std::shared_ptr<UserProperties> m_table;
    Ice::ObjectAdapterPtr m_adapter;
    NullConnection m_network;
    std::shared_ptr<IReceiverSystem> m_receiverSystem;
    std::shared_ptr<DisplaySessionLink> m_link = std::make_shared<DisplaySessionLink>();
    std::shared_ptr<DisplayModel> m_model;
    std::unique_ptr<QScrollArea> m_area;
    DisplayView* m_view = nullptr;
    std::unique_ptr<ReceiverSession> m_session;
    int m_sessionId = -1;
    std::shared_ptr<InputSystemFacade> m_facade;
    std::unique_ptr<LegacyProtocol::Testing::LegacyLoopback> m_loop;
    SenderSimulator::KeyboardMousePeer* m_peer = nullptr;
};

class SessionViewScalingTest : public SessionViewTest, public ::testing::WithParamInterface<ScalingCase> {};

TEST_P(SessionViewScalingTest, MouseAndWheelReachTheSenderAtSenderCoordinates)
{
    const ScalingCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectSession(row));
    m_view->setGestureStamp(std::chrono::steady_clock::now() - DisplayView::kGestureWindow);
    // On a loaded machine the size the view takes for the mode can come with a later event: the
    // mapping is judged once the view has had the chance to take it.
    QPoint mapped;
    pumpUntil(
        [&] {
            const Utilities::Pixel::Point point =
                m_view->translateToViewPort(Utilities::Pixel::Point(row.viewPoint.x(), row.viewPoint.y()));
            mapped = QPoint(point.x, point.y);
            return mapped == row.senderPoint;
        },
        5s);
    EXPECT_EQ(mapped, row.senderPoint);

    QTest::mouseMove(m_view, row.viewPoint);
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, row.viewPoint);
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, row.viewPoint);
    // Qt's test library has no wheel in this version.
    QWheelEvent wheel(QPointF(row.viewPoint), QPointF(m_view->mapToGlobal(row.viewPoint)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view, &wheel);

    // Type, x, y, button: the left button (0) down (0) and up (1), a move (2) with no button (3);
    // the wheel's x, y and delta.
    const std::string at = std::to_string(row.senderPoint.x()) + "," + std::to_string(row.senderPoint.y());
    EXPECT_EQ(mouseCalls(4),
              (std::vector<std::string>{"handleMouseEvent(0," + at + ",0)", "handleMouseEvent(1," + at + ",0)",
                                        "handleMouseEvent(2," + at + ",3)", "handleWheelEvent(" + at + ",120)"}));
}

INSTANTIATE_TEST_SUITE_P(
    ScaleModes, SessionViewScalingTest,
    // Unscaled, the picture keeps its size in the middle of a larger window.
    ::testing::Values(ScalingCase{"Unscaled", false, "isotropic", QSize(400, 300), QPoint(101, 51), QPoint(61, 1)},
                      // Scaled by 2 to the window's width, in the middle of its height.
                      ScalingCase{"Isotropic", true, "isotropic", QSize(640, 500), QPoint(401, 150), QPoint(200, 50)},
                      // Scaled by 2 across and 3 down to fill the window.
                      ScalingCase{"Anisotropic", true, "anisotropic", QSize(640, 600), QPoint(401, 151),
                                  QPoint(200, 50)}),
    [](const auto& info) { return std::string(info.param.name); });

// The frame the sender sends is shown in the session's view; the window is kept as a screenshot.
TEST_F(SessionViewTest, AFrameFromTheSenderIsShownInTheSessionsView)
{
    const ScalingCase row{"Isotropic", true, "isotropic", QSize(640, 400), QPoint(), QPoint()};
    ASSERT_NO_FATAL_FAILURE(connectSession(row));
    ASSERT_NO_FATAL_FAILURE(sendSplitFrame());
    ASSERT_TRUE(pumpUntil([&] {
        const QImage image = grab();
        return !image.isNull() && image.pixel(10, 10) == kLeft && image.pixel(image.width() - 10, 10) == kRight;
    }));
    const QImage image = grab();
    EXPECT_EQ(image.pixel(kRemoteWidth - 10, 2 * kRemoteHeight - 10), kLeft);
    EXPECT_EQ(image.pixel(kRemoteWidth + 10, 2 * kRemoteHeight - 10), kRight);
    saveWindow("SessionViewWindow.png");
}

// The first session to connect in the process makes the pen system and binds its view to it: the
// view asks for its native handle's geometry, which the pen system's translator needs.
TEST_F(SessionViewTest, TheFirstConnectBindsTheViewToThePenSystem)
{
    Crestal::CrestalRegistry* registry = Crestal::CrestalRegistry::instance();
    registry->remove(ReceiverPenSystem::m_crestalName);
    std::unique_ptr<QSignalSpy> handleRequests;
    const ScalingCase row{"Unscaled", false, "isotropic", QSize(400, 300), QPoint(), QPoint()};
    ASSERT_NO_FATAL_FAILURE(connectSession(row, [&] {
        handleRequests = std::make_unique<QSignalSpy>(m_view, &DisplayView::signalRequestDisplayViewHandleInfo);
    }));
    ASSERT_TRUE(registry->contains(ReceiverPenSystem::m_crestalName));
    EXPECT_EQ(handleRequests->count(), 1);
    registry->remove(ReceiverPenSystem::m_crestalName);
}

} // namespace
} // namespace Testing
} // namespace Receiver
