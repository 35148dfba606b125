// A real session on its real connect sequence against the sender simulator's security service
// over TLS: connect, the post-authentication steps in order with their trackers, the program's
// extensions loaded for the connection and given the display's compositor, clients that do not
// connect passed over, monitoring, a restarted sender found by its new id, and the undo of the
// connection's steps, last first.
#include "receiver/connection/tests/ConnectFixture.h"
#include "receiver/session/tests/SessionTestSupport.h"

#include "platform/AppServices/AppServices.h"
#include "receiver/commands/CommandFactory.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/display/DesktopSizeLimit.h"
#include "receiver/display/DisplayModel.h"
#include "receiver/display/IRenderState.h"
#include "receiver/display/testing/FakeStateComponents.h"
#include "receiver/extensionhost/ReceiverSystem.h"
#include "receiver/extensions/ExtensionManager.h"
#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/Features.h"
#include "receiver/extensions/IRemoteClient.h"
#include "receiver/extensions/IVideoClient.h"
#include "receiver/extensions/testing/FakeSystemInterface.h"
#include "receiver/session/ConnectReconnectThread.h"
#include "receiver/session/ConnectionStatusThread.h"
#include "receiver/session/DisplaySessionLink.h"
#include "receiver/session/RequestImageUpdateThread.h"
#include "receiver/session/SessionConnectSequence.h"
#include "receiver/session/testing/DecodingDecoderState.h"
#include "utilities/Exception.h"
#include "utilities/GlobalAccessor.h"
#include "utilities/LibraryLoader/testing/ScratchFolder.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Rendering/ICompositor.h"
#include "utilities/Statistics/DataTrackerHelper.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <mutex>
#include <ostream>
#include <thread>

namespace SessionTesting {
namespace {

using Receiver::IReceiverSession;
using Receiver::ReceiverSession;
using Utilities::Testing::LogCapture;

const char kCookie[] = "cookie-road-77";

// An extension's client for the connection: answers connect with a fixed result and records
// its calls in a shared list.
class FixedClient : public ExtensionObject, public IRemoteClient {
public:
    FixedClient(IConnection* connection, std::string id, ClientConnectResult result,
                std::shared_ptr<std::vector<std::string>> calls)
        : ExtensionObject(connection), m_id(std::move(id)), m_result(result), m_calls(std::move(calls))
    {
    }
    std::string getId() const override { return m_id; }
    unsigned features() override { return Features::RemoteClient; }
    unsigned mode() override { return 1; }
    ClientConnectResult connect() override
    {
        m_calls->push_back("connect " + m_id);
        return m_result;
    }
    void disconnect() override { m_calls->push_back("disconnect " + m_id); }

private:
    std::string m_id;
    ClientConnectResult m_result;
    std::shared_ptr<std::vector<std::string>> m_calls;
};

// An extension's client whose connect meets a sender that stops there: the sender stops answering
// (its pings held, its connection open) and the connect waits, as a call to a stopped sender does,
// until the session reported the connection's error or the limit.
class StoppingClient : public ExtensionObject, public IRemoteClient {
public:
    StoppingClient(IConnection* connection, SenderSimulator::SenderMain& sender, std::function<bool()> errorSeen,
                   std::chrono::milliseconds limit)
        : ExtensionObject(connection), m_sender(sender), m_errorSeen(std::move(errorSeen)), m_limit(limit)
    {
    }
    std::string getId() const override { return "StoppingClient"; }
    unsigned features() override { return Features::RemoteClient; }
    unsigned mode() override { return 1; }
    ClientConnectResult connect() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = std::chrono::steady_clock::now();
        }
        m_sender.holdPings(true);
        const auto deadline = std::chrono::steady_clock::now() + m_limit;
        while (!m_errorSeen() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ClientConnectResult::ConnectFailed;
    }
    void disconnect() override {}
    std::chrono::steady_clock::time_point stopped() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopped;
    }

private:
    SenderSimulator::SenderMain& m_sender;
    std::function<bool()> m_errorSeen;
    std::chrono::milliseconds m_limit;
    mutable std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_stopped;
};

// An object that says it is a client but is none.
class NotAClient : public ExtensionObject {
public:
    using ExtensionObject::ExtensionObject;
    std::string getId() const override { return "NotAClient"; }
    unsigned features() override { return Features::RemoteClient; }
    unsigned mode() override { return 1; }
};

// The display the program makes for a session, without its window: the program's own render
// state with the compositor it builds, the other states doubles. The model's holders keep the
// link alive, as the director's do.
struct ProgramDisplay {
    ProgramDisplay()
    {
        using namespace Receiver;
        std::vector<DisplayModel::ComponentMaker> makers = DisplayModel::componentMakers();
        const auto doubles = Testing::fakeComponentMakers(nullptr);
        // The doubles after the render state's, in install order.
        makers.insert(makers.end(), doubles.begin() + 1, doubles.end());
        const auto keep = link;
        model =
            std::shared_ptr<DisplayModel>(new DisplayModel(*link, makers), [keep](DisplayModel* gone) { delete gone; });
    }
    std::shared_ptr<Utilities::Rendering::ICompositor> compositor()
    {
        return model->getComponent<Receiver::IRenderState>().getCompositor();
    }

    std::shared_ptr<Receiver::DisplaySessionLink> link = std::make_shared<Receiver::DisplaySessionLink>();
    std::shared_ptr<Receiver::DisplayModel> model;
};

// The program's extension libraries as start-up leaves them: opened from the application's
// Extensions folder by the published extension manager and initialised through the registered
// receiver system. Removes both when it goes; the system interface outlives the manager.
class ProgramExtensions {
public:
    explicit ProgramExtensions(const char* library)
    {
        m_application.place(library, "Extensions/libVideo.so");
        system = std::make_shared<ExtensionTesting::FakeSystemInterface>(m_application.path().string());
        m_manager = Utilities::GlobalAccessor<ExtensionManager>::initialize(
            std::weak_ptr<ISystemInterface>(system), Cxx::EnumOptions<ExtensionMode>{ExtensionMode::Client}, true,
            std::vector<std::string>{});
        Receiver::ReceiverSystem::create();
    }
    ~ProgramExtensions()
    {
        Crestal::CrestalRegistry::instance()->remove(Receiver::ReceiverSystem::m_crestalName);
        m_manager.reset();
        Utilities::GlobalAccessor<ExtensionManager>::clear();
    }
    ProgramExtensions(const ProgramExtensions&) = delete;
    ProgramExtensions& operator=(const ProgramExtensions&) = delete;

    std::shared_ptr<ExtensionTesting::FakeSystemInterface> system;

private:
    Utilities::Testing::ScratchFolder m_application;
    std::shared_ptr<ExtensionManager> m_manager;
};

class SessionRoadTest : public ConnectTesting::ConnectFixture {
protected:
    void SetUp() override
    {
        ConnectFixture::SetUp();
        installSettings({{"Network.TavixSwiftlane.Enabled", "0"},
                         {"Network.Timeout.Error", "5000"},
                         {"Network.Timeout.Warning", "2000"},
                         {"Decoder.ThreadPoolSize", "2"},
                         {"ImageCodec.IsH264Enabled", "0"},
                         {"ImageCodec.UseGPU", "0"},
                         {"ImageCodec.Quality", "65"}});
        Receiver::IceFacade::destroy();
        Receiver::IceFacade::Instance()->init(m_communicator);
        m_store->setUIPrompt(std::make_shared<ConnectTesting::CountingPrompt>(false));
        // A sender of the legacy image updates only.
        m_simulator->senderMain().setTexts("getCapabilities", {"enctype:NC2;"});
        m_hooks.startStatisticsCollection = [this] { record("startStatisticsCollection"); };
        m_hooks.connectDeviceFactory = [this] { record("connectDeviceFactory"); };
        m_hooks.initCodec = [this] { record("initCodec"); };
        m_hooks.requestImageUpdate = [this] { record("requestImageUpdate"); };
        m_collaborators.sequences = std::make_shared<Receiver::SessionConnectSequenceFactory>(m_hooks);
        m_collaborators.trust = std::make_shared<Receiver::Testing::FixedTrustCheck>(true);
        m_collaborators.displayView = m_displayView;
        m_collaborators.mediaControl = std::make_shared<Receiver::Testing::RecordingMediaControl>();
    }
    void TearDown() override
    {
        m_session.reset();
        // The connection's extension objects went with the session, before their libraries.
        m_extensions.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Receiver::IceFacade::destroy();
        ConnectFixture::TearDown();
    }

    void record(const std::string& call) { m_calls.add(call); }
    std::vector<std::string> calls() { return m_calls.lines(); }

    ReceiverSession& makeSession()
    {
        m_session = std::make_unique<ReceiverSession>(nullptr, "ReceiverSession", m_collaborators);
        m_session->setSocketAddress(std::make_shared<Utilities::SocketAddress>("127.0.0.1", sslPort(), true));
        m_session->setConnectionStatusPeriod(50ms);
        QObject::connect(m_session.get(),
                         qOverload<IReceiverSession&, bool&, std::string&, std::string&>(
                             &IReceiverSession::signalGetUsernamePassword),
                         [this](IReceiverSession&, bool& result, std::string& user, std::string& password) {
                             result = m_answerPrompt;
                             user = "user";
                             password = "Pw-road-2b";
                         });
        return *m_session;
    }

    static std::vector<std::string> taskLines(const LogCapture& log, const std::string& prefix)
    {
        std::vector<std::string> lines;
        for (const std::string& line : log.linesWith(prefix)) {
            const std::string rest = line.substr(line.find(prefix));
            const auto bracket = rest.find(" [");
            lines.push_back(bracket == std::string::npos ? rest : rest.substr(0, bracket));
        }
        return lines;
    }

    // The connect's extension objects are one video client, which connects and records its calls.
    void useVideoClientRecordingTo(const std::shared_ptr<std::vector<std::string>>& clientCalls)
    {
        m_hooks.createExtensionObjects = [clientCalls](IConnection* connection, unsigned) {
            Receiver::PostAuthenticationHooks::ExtensionObjects objects;
            objects["a"] =
                std::make_shared<FixedClient>(connection, "VideoClient", ClientConnectResult::Connected, clientCalls);
            return objects;
        };
        m_collaborators.sequences = std::make_shared<Receiver::SessionConnectSequenceFactory>(m_hooks);
    }

    // Stops the session's connect from another thread, as the person's close does, while the UI
    // thread goes on handling its events; returns once the stop has.
    static void stopTheConnectAside(ReceiverSession& session)
    {
        auto stopping = std::async(std::launch::async, [&] { session.destroyConnectReconnectThread(); });
        ASSERT_TRUE(pumpUntil([&] { return stopping.wait_for(0s) == std::future_status::ready; }));
        stopping.get();
    }

    // Every post-authentication task started and finished, in the sequence's order, after the
    // authentication steps.
    static void expectEveryTaskInOrder(const LogCapture& log)
    {
        std::vector<std::string> expected;
        for (const std::string& name : ConnectSequence::postAuthenticationTaskNames()) {
            expected.push_back("[Connect Task] " + name + " Started");
            expected.push_back("[Connect Task] " + name + " Finished");
        }
        std::vector<std::string> setUp = taskLines(log, "[Connect Task]");
        ASSERT_GE(setUp.size(), 10u);
        setUp.erase(setUp.begin(), setUp.begin() + 10); // the authentication steps
        EXPECT_EQ(setUp, expected);
    }

    // The legacy video's start is recorded: the session's own operations would ask the sender.
    Receiver::PostAuthenticationHooks m_hooks;
    std::unique_ptr<ProgramExtensions> m_extensions;
    Receiver::SessionCollaborators m_collaborators;
    std::shared_ptr<Receiver::Testing::RecordingDisplayView> m_displayView =
        std::make_shared<Receiver::Testing::RecordingDisplayView>();
    std::unique_ptr<ReceiverSession> m_session;
    LockedLines m_calls;
    bool m_answerPrompt = true;
};

// A client that cannot take the sender (a video extension answering NotSupported) and an object
// that is no client are logged and passed over: the next client connects, the connect goes on, and
// the receiver's own legacy video starts. Every client is disconnected when the connection goes.
TEST_F(SessionRoadTest, ClientsThatDoNotConnectArePassedOverAndTheReceiversOwnVideoStarts)
{
    auto clientCalls = std::make_shared<std::vector<std::string>>();
    m_hooks.createExtensionObjects = [clientCalls](IConnection* connection, unsigned modeBits) {
        EXPECT_EQ(modeBits, 1u);
        Receiver::PostAuthenticationHooks::ExtensionObjects objects;
        objects["a"] =
            std::make_shared<FixedClient>(connection, "VideoClient", ClientConnectResult::NotSupported, clientCalls);
        objects["b"] = std::make_shared<NotAClient>(connection);
        objects["c"] =
            std::make_shared<FixedClient>(connection, "OtherClient", ClientConnectResult::Connected, clientCalls);
        return objects;
    };
    m_collaborators.sequences = std::make_shared<Receiver::SessionConnectSequenceFactory>(m_hooks);
    LogCapture log(Utilities::Log::INFO);
    ReceiverSession& session = makeSession();
    connectAsTheDirectorDoes(session);

    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(log.linesWith("Connection Failure: Failed to connect VideoClient, result=NotSupported[").size(), 1u);
    EXPECT_EQ(log.linesWith("Connection Failure: PostAuthenticationTasks::establishExtensionConnections - "
                            "Object[NotAClient] contained feature : Client, but does not support the correct "
                            "interface")
                  .size(),
              1u);
    EXPECT_EQ(log.linesWith("Successfully connected: OtherClient[").size(), 1u);
    const auto setUp = taskLines(log, "[Connect Task]");
    EXPECT_NE(std::find(setUp.begin(), setUp.end(), "[Connect Task] Establishing Extension Connections Finished"),
              setUp.end());
    EXPECT_EQ(session.connection()->properties()->getPropertyValue("Legacy.Video.OverrideInstalled"), "0");
    EXPECT_EQ(calls(), (std::vector<std::string>{"startStatisticsCollection", "connectDeviceFactory", "initCodec",
                                                 "requestImageUpdate"}));
    ASSERT_TRUE(m_simulator->senderMain().main().waitForCall("connectionComplete"));

    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
    EXPECT_EQ(*clientCalls, (std::vector<std::string>{"connect VideoClient", "connect OtherClient",
                                                      "disconnect VideoClient", "disconnect OtherClient"}));
    EXPECT_EQ(log.linesWith("Disconnect Failure: ").size(), 1u) << "the object that is no client";
}

constexpr std::chrono::milliseconds kWarning{1000};
constexpr std::chrono::milliseconds kError{4000};

// A sender that stops while an extension client connects: the monitors watch it from the start
// of the clients' step, so the warning comes at the warning time and the error at the error time
// after the stop, not only once the client's call has waited out the error time.
TEST_F(SessionRoadTest, ASenderStoppedAtTheExtensionConnectionsIsWarnedAboutAndGivenUpInTheirTimes)
{
    struct Seen {
        std::mutex mutex;
        std::chrono::steady_clock::time_point warning, error;
        bool warned = false, failed = false;
    };
    auto seen = std::make_shared<Seen>();
    const auto errorSeen = [seen] {
        std::lock_guard<std::mutex> lock(seen->mutex);
        return seen->failed;
    };
    auto client = std::make_shared<std::shared_ptr<StoppingClient>>();
    SenderSimulator::SenderMain& sender = m_simulator->senderMain();
    m_hooks.createExtensionObjects = [&sender, errorSeen, client](IConnection* connection, unsigned) {
        *client = std::make_shared<StoppingClient>(connection, sender, errorSeen, 3 * kError);
        return Receiver::PostAuthenticationHooks::ExtensionObjects{{"video", *client}};
    };
    m_collaborators.sequences = std::make_shared<Receiver::SessionConnectSequenceFactory>(m_hooks);
    ReceiverSession& session = makeSession();
    session.setWarnTimeout(static_cast<int>(kWarning.count()));
    session.setErrorTimeout(static_cast<int>(kError.count()));
    QObject::connect(&session, &IReceiverSession::signalConnectionWarning, [seen](IReceiverSession&) {
        std::lock_guard<std::mutex> lock(seen->mutex);
        if (!seen->warned) {
            seen->warning = std::chrono::steady_clock::now();
            seen->warned = true;
        }
    });
    QObject::connect(&session, &IReceiverSession::signalConnectionError, [seen](IReceiverSession&) {
        std::lock_guard<std::mutex> lock(seen->mutex);
        if (!seen->failed) {
            seen->error = std::chrono::steady_clock::now();
            seen->failed = true;
        }
    });

    session.connectAsync();
    ASSERT_TRUE(onWorker([&] { return session.connectToSender(); }));
    session.finishConnection();
    ASSERT_TRUE(pumpUntil([&] { return !session.isConnecting(); }, 30s));
    sender.holdPings(false);
    ASSERT_TRUE(*client);
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
    std::lock_guard<std::mutex> lock(seen->mutex);
    ASSERT_TRUE(seen->warned);
    ASSERT_TRUE(seen->failed);
    const auto stopped = (*client)->stopped();
    const auto warning = std::chrono::duration_cast<std::chrono::milliseconds>(seen->warning - stopped);
    const auto error = std::chrono::duration_cast<std::chrono::milliseconds>(seen->error - stopped);
    RecordProperty("warningMs", static_cast<int>(warning.count()));
    RecordProperty("errorMs", static_cast<int>(error.count()));
    // The thresholds are exceeded only after their time, and one late check is forgiven; the
    // margin is for a loaded machine.
    EXPECT_GE(warning, kWarning) << warning.count() << " ms";
    EXPECT_LE(warning, kWarning + 1500ms) << warning.count() << " ms";
    EXPECT_GE(error, kError) << error.count() << " ms";
    EXPECT_LE(error, kError + 1500ms) << error.count() << " ms";
}

// Without hooks of its own the sequence loads the program's extensions: the video client the
// library makes for the connection is handed the compositor the program's own render state built
// for the session's display, and when it cannot take the sender the legacy video starts in its place.
TEST_F(SessionRoadTest, ALoadedVideoExtensionGetsTheDisplaysCompositorAndItsRefusalLeavesTheLegacyVideo)
{
    m_extensions = std::make_unique<ProgramExtensions>(TEST_EXTENSION_VIDEO);
    const auto& extensionLog = *m_extensions->system->log;
    ASSERT_EQ(extensionLog.count("initialize video-0 bits=1"), 1);
    ProgramDisplay display;
    m_collaborators.displayModel = display.model;
    LogCapture log(Utilities::Log::INFO);
    ReceiverSession& session = makeSession();
    display.link->bind(&session);
    connectAsTheDirectorDoes(session);

    EXPECT_TRUE(session.isConnected());
    const auto objects = session.connection()->extensionObjects();
    ASSERT_EQ(objects.size(), 1u);
    auto* video = dynamic_cast<IVideoClient*>(objects.begin()->second.get());
    ASSERT_NE(video, nullptr);
    ASSERT_NE(display.compositor(), nullptr);
    EXPECT_EQ(video->getCompositor(), display.compositor());
    EXPECT_EQ(extensionLog.count("compositor given to video-0-object"), 1);
    EXPECT_EQ(extensionLog.count("connect video-0-object"), 1);
    EXPECT_EQ(log.linesWith("Connection Failure: Failed to connect video-0-object, result=NotSupported[").size(), 1u);
    EXPECT_EQ(calls(), (std::vector<std::string>{"startStatisticsCollection", "connectDeviceFactory", "initCodec",
                                                 "requestImageUpdate"}));

    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
    EXPECT_EQ(extensionLog.count("disconnect video-0-object"), 1);
}

TEST_F(SessionRoadTest, ACancelledAuthenticationStopsAtTheFirstStepAndItsUndosFindNoActivityToEnd)
{
    m_answerPrompt = false;
    LogCapture log(Utilities::Log::DEBUG);
    ReceiverSession& session = makeSession();
    std::atomic<int> cancelled{0};
    QObject::connect(&session, &IReceiverSession::signalAuthenticationCancelled,
                     [&](IReceiverSession&) { ++cancelled; });
    session.connectAsync();
    EXPECT_FALSE(onWorker([&] { return session.connectToSender(); }));
    session.finishConnection();
    ASSERT_TRUE(pumpUntil([&] { return cancelled.load() == 1 && !session.isConnecting(); }));
    EXPECT_EQ(taskLines(log, "[Connect Task]").back(),
              "[Connect Task] Verifying Authentication Status failed with error: "
              "PostAuthenticationTasks::verifyAuthenticationStatus - Authentication failed");
    m_session.reset();
    EXPECT_EQ(taskLines(log, "[Disconnect Task]"),
              (std::vector<std::string>{"[Disconnect Task] Preventing macOS Receiver from sleeping Started",
                                        "[Disconnect Task] Preventing macOS Receiver from sleeping Finished",
                                        "[Disconnect Task] Establishing Extension Connections Started",
                                        "[Disconnect Task] Establishing Extension Connections Finished",
                                        "[Disconnect Task] Loading Connection Extensions Started",
                                        "[Disconnect Task] Loading Connection Extensions Finished"}));
    // The undo that finds no activity of its own says so, once.
    const auto activity = log.linesWith("activity");
    ASSERT_EQ(activity.size(), 1u);
    EXPECT_NE(activity[0].find("ERROR - "), std::string::npos) << activity[0];
    EXPECT_NE(activity[0].find(" - Failed to finish activity\n"), std::string::npos) << activity[0];
}

// A sender that passed the TLS check answers a desktop no layout of displays has: the connect ends
// at the step that asked, with the size and the limit in its error, before anything is sized from it.
// The session reports it as a refusal that names the size and the limit (a WARN line, and the
// reason with the signal for the person), not as an address that could not be reached; its
// listeners outside Qt hear an unable-to-connect as for any failed connect.
// Counts the calls of one of the session's signals for listeners outside Qt.
struct ListenerCount : OrvUtils::CSlotBase<> {
    explicit ListenerCount(std::atomic<int>& n) : count(n) {}
    ~ListenerCount() override { disconnectAll(); }
    void operator()() override { ++count; }
    std::atomic<int>& count;
};

struct RefusedDesktop {
    const char* name;
    int width;
    int height;
    // How the reason starts; the rest names the limit, which on a machine of less than 16 GB is
    // lower (half of its memory).
    const char* reasonStart;
};

// The refusal the limit gives on this machine, which the row's start must begin.
std::string refusalOf(const RefusedDesktop& c)
{
    const std::string reason = Receiver::DesktopSizeLimit::refusal(c.width, c.height);
    EXPECT_EQ(reason.rfind(c.reasonStart, 0), 0u) << reason;
    return reason;
}

class RefusedDesktopTest : public SessionRoadTest, public ::testing::WithParamInterface<RefusedDesktop> {};

TEST_P(RefusedDesktopTest, EndsTheConnectAndSaysWhatWasRefused)
{
    const RefusedDesktop& c = GetParam();
    const std::string expected = refusalOf(c);
    m_simulator->senderMain().setDisplaySize(c.width, c.height);
    LogCapture log(Utilities::Log::DEBUG);
    ReceiverSession& session = makeSession();
    std::atomic<int> unable{0};
    std::atomic<int> refused{0};
    std::atomic<int> unableListeners{0};
    std::atomic<int> connected{0};
    QString reason;
    QObject::connect(&session, &IReceiverSession::signalUnableToConnect, [&](IReceiverSession&) { ++unable; });
    QObject::connect(&session, &IReceiverSession::signalConnectRefused, [&](IReceiverSession&, const QString& text) {
        reason = text;
        ++refused;
    });
    QObject::connect(&session, &IReceiverSession::signalConnected, [&](IReceiverSession&) { ++connected; });
    ListenerCount unableListener(unableListeners);
    session.unableToConnectSignal.connect(unableListener);
    session.connectAsync();
    ASSERT_TRUE(onWorker([&] { return session.connectToSender(); }));
    session.finishConnection();
    ASSERT_TRUE(pumpUntil([&] { return refused.load() == 1 && !session.isConnecting(); }));
    EXPECT_EQ(reason.toStdString(), expected);
    EXPECT_EQ(unable.load(), 0) << "the refusal is not also reported as an unreachable sender";
    EXPECT_EQ(unableListeners.load(), 1);
    EXPECT_EQ(connected.load(), 0);
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(taskLines(log, "[Connect Task]").back(),
              std::string("[Connect Task] Initializing UI + Legacy Connections failed with error: "
                          "PostAuthenticationTasks::initializeUi - the sender's desktop is refused: ") +
                  expected);
    const auto warned = log.linesWith(std::string("the sender's desktop is refused, the connect ends: ") + expected);
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_NE(warned.front().find("WARN  - "), std::string::npos) << warned.front();
    EXPECT_TRUE(log.linesWith("ConnectThread::run(): Unexpected exception").empty());
}

const RefusedDesktop kRefusedDesktops[] = {
    {"PastTheLargestSide", 65536, 65536, "a desktop of 65536 x 65536 exceeds the largest side of 32768"},
    {"PastWhatItCostsToShow", 32768, 8192,
     "a desktop of 32768 x 8192 (268435456 pixels, about 16384 MiB to show) exceeds the limit of "}};

INSTANTIATE_TEST_SUITE_P(Sizes, RefusedDesktopTest, ::testing::ValuesIn(kRefusedDesktops),
                         [](const ::testing::TestParamInfo<RefusedDesktop>& info) {
                             return std::string(info.param.name);
                         });

// The sender comes back as another instance whose desktop is past the bound: the reconnect ends
// as the connect does, a refusal that names the size and the limit (the WARN line, and the reason
// for the person) rather than a failed reconnect, and the session, connected before, ends; its
// listeners outside Qt hear a failed reconnect as for any other.
class RefusedDesktopReconnectTest : public SessionRoadTest, public ::testing::WithParamInterface<RefusedDesktop> {};

TEST_P(RefusedDesktopReconnectTest, EndsTheReconnectAndSaysWhatWasRefused)
{
    const RefusedDesktop& c = GetParam();
    const std::string expected = refusalOf(c);
    LogCapture log(Utilities::Log::DEBUG);
    ReceiverSession& session = makeSession();
    ReconnectWatch watch(session);
    std::atomic<int> refused{0};
    std::atomic<int> disconnected{0};
    std::atomic<int> reconnectErrors{0};
    QString reason;
    QObject::connect(&session, &IReceiverSession::signalConnectRefused, [&](IReceiverSession&, const QString& text) {
        reason = text;
        ++refused;
    });
    QObject::connect(&session, &IReceiverSession::signalDisconnected, [&](IReceiverSession&) { ++disconnected; });
    QObject::connect(&session, &IReceiverSession::signalReconnectError, [&](IReceiverSession&) { ++reconnectErrors; });
    // The connection monitor may judge the stopped sender lost before the reconnect stops it; it
    // tells the listeners outside Qt too.
    std::atomic<int> monitorErrors{0};
    QObject::connect(&session, &IReceiverSession::signalConnectionError, [&](IReceiverSession&) { ++monitorErrors; });
    std::atomic<int> unableListeners{0};
    std::atomic<int> errorListeners{0};
    ListenerCount unableListener(unableListeners);
    ListenerCount errorListener(errorListeners);
    session.unableToConnectSignal.connect(unableListener);
    session.connectionErrorSignal.connect(errorListener);
    connectAsTheDirectorDoes(session);
    ASSERT_TRUE(session.isConnected());
    session.setReconnectCookie(kCookie);

    m_simulator->stop();
    m_security->setId("restarted-sender");
    m_simulator->senderMain().setDisplaySize(c.width, c.height);
    m_simulator->start();
    Receiver::CommandFactory(session).createReconnectCommand(kCookie)->dispatch();
    ASSERT_TRUE(pumpUntil([&] { return refused.load() + disconnected.load() > 0 && !session.isConnecting(); }));
    ASSERT_TRUE(pumpUntil([&] { return disconnected.load() > 0; })) << "the session did not end";

    EXPECT_EQ(refused.load(), 1);
    EXPECT_EQ(reason.toStdString(), expected);
    EXPECT_EQ(reconnectErrors.load(), 0) << "the refusal is not also reported as a failed reconnect";
    // Listeners outside Qt hear a failed reconnect, as for any other.
    EXPECT_EQ(errorListeners.load(), 1 + monitorErrors.load())
        << ::testing::PrintToString(log.linesWith("CONNECTION_STATUS_ERROR"));
    EXPECT_EQ(unableListeners.load(), 0);
    EXPECT_EQ(disconnected.load(), 1);
    EXPECT_EQ(watch.reconnected(), 0);
    EXPECT_FALSE(session.isConnected());
    EXPECT_FALSE(session.isReconnecting());
    const auto warned = log.linesWith(std::string("the sender's desktop is refused, the reconnect ends: ") + expected);
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_NE(warned.front().find("WARN  - "), std::string::npos) << warned.front();
    EXPECT_TRUE(log.linesWith("ReconnectThread::run(): Unexpected exception").empty());
    EXPECT_TRUE(log.linesWith("reconnect failed: ").empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, RefusedDesktopReconnectTest, ::testing::ValuesIn(kRefusedDesktops),
                         [](const ::testing::TestParamInfo<RefusedDesktop>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SessionRoadTest, ConnectsThroughEveryStepInOrderThenUndoesTheThreeLastFirst)
{
    LogCapture log(Utilities::Log::INFO);
    ReceiverSession& session = makeSession();
    connectAsTheDirectorDoes(session);

    ASSERT_NO_FATAL_FAILURE(expectEveryTaskInOrder(log));
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(session.getSenderId(), "scripted-sender");
    EXPECT_EQ(calls(), (std::vector<std::string>{"startStatisticsCollection", "connectDeviceFactory", "initCodec",
                                                 "requestImageUpdate"}));
    ASSERT_TRUE(m_simulator->senderMain().main().waitForCall("connectionComplete"));
    EXPECT_EQ(Utilities::activityReason("127.0.0.1"), "Connecting to Remote Machine 127.0.0.1");
    const auto* sequence = dynamic_cast<Receiver::SessionConnectSequence*>(session.connection()->connectSequence());
    ASSERT_NE(sequence, nullptr);
    EXPECT_NO_THROW(
        const_cast<Receiver::SessionConnectSequence*>(sequence)->sequence().connectionTime().getDataTracker(26));

    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
    EXPECT_EQ(taskLines(log, "[Disconnect Task]"),
              (std::vector<std::string>{"[Disconnect Task] Preventing macOS Receiver from sleeping Started",
                                        "[Disconnect Task] Preventing macOS Receiver from sleeping Finished",
                                        "[Disconnect Task] Establishing Extension Connections Started",
                                        "[Disconnect Task] Establishing Extension Connections Finished",
                                        "[Disconnect Task] Loading Connection Extensions Started",
                                        "[Disconnect Task] Loading Connection Extensions Finished"}));
    EXPECT_EQ(Utilities::activityReason("127.0.0.1"), "");
    EXPECT_TRUE(log.linesWith("ERROR").empty()) << log.linesWith("ERROR").front();
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("Pw-road-2b"), std::string::npos) << line;
    }
}

// The whole road: connect, watched; the sender is killed and restarted on its port as another
// instance; the monitor finds the new id and signals a reconnect with the stored cookie, the
// reconnect command reconnects with it, and the disconnect command ends the session.
TEST_F(SessionRoadTest, AMonitoredSessionFollowsARestartedSenderWithItsCookieAndDisconnects)
{
    LogCapture log(Utilities::Log::DEBUG);
    ReceiverSession& session = makeSession();
    ReconnectWatch watch(session);
    connectAsTheDirectorDoes(session);
    session.setWarnTimeout(100);
    session.setReconnectCookie(kCookie);
    session.sync();

    // The sender goes and comes back as another instance on the same port.
    m_simulator->stop();
    m_security->setId("restarted-sender");
    m_simulator->start();
    auto cookie = watch.firstCookie();
    ASSERT_TRUE(pumpUntil([&] { return cookie.wait_for(0s) == std::future_status::ready; }));
    const std::string stored = cookie.get();
    EXPECT_EQ(stored, kCookie);

    Receiver::CommandFactory(session).createReconnectCommand(stored)->dispatch();
    ASSERT_TRUE(pumpUntil([&] { return watch.reconnected() == 1 && !session.isConnecting(); }));
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(session.getSenderId(), "restarted-sender");
    const auto detailed = m_security->detailedCalls();
    EXPECT_TRUE(std::any_of(detailed.begin(), detailed.end(), [](const std::string& call) {
        return call.rfind("AuthenticateUsingReconnectInfo|", 0) == 0 && call.find(kCookie) != std::string::npos;
    })) << "the reconnect presented the stored cookie";

    Receiver::CommandFactory(session).createDisconnectCommand(EmbeddedDisconnectReason::ClosedByUser)->dispatch();
    EXPECT_FALSE(session.isConnected());
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(kCookie), std::string::npos) << line;
    }
}

// The sender's own half of the way back, as a sender gives it: its pulses keep the session's
// monitor content, the cookie it hands over at registration is what the session stores, and when
// the sender dies the missing pulses alone raise the warning that finds the restarted instance.
// The restarted sender lets the session in with that cookie when it still honours it, and refuses
// it otherwise (a sender that came back with another key), which ends the session.
struct RestartedSender {
    const char* name;
    bool honoursTheCookie;
};

class SenderCookieRoadTest : public SessionRoadTest, public ::testing::WithParamInterface<RestartedSender> {};

TEST_P(SenderCookieRoadTest, TheSendersPulsesAndCookieLeadTheSessionBackToItsRestartedInstance)
{
    LogCapture log(Utilities::Log::DEBUG);
    m_simulator->senderMain().handOutReconnectCookie(kCookie);
    m_security->acceptReconnectCookies({kCookie});
    m_simulator->senderMain().pulseReceivers(50ms);
    ReceiverSession& session = makeSession();
    ReconnectWatch watch(session);
    std::atomic<int> disconnected{0};
    QObject::connect(&session, &IReceiverSession::signalDisconnected, [&](IReceiverSession&) { ++disconnected; });
    connectAsTheDirectorDoes(session);
    ASSERT_TRUE(pumpUntil([&] { return session.isReconnectCookieSet(); })) << "the sender handed over no cookie";
    EXPECT_EQ(session.getReconnectCookie(), kCookie);
    // A pulse of the connection's monitors, which forget the ones before they started (the
    // sender pulses from its registration on, so the record is seen to start again).
    ASSERT_TRUE(pumpUntil([&] {
        const std::vector<std::string> lines = log.lines();
        const auto monitors = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
                                  return line.find("the sender's earlier pulses are forgotten") != std::string::npos;
                              }).base();
        return std::any_of(monitors, lines.end(), [](const std::string& line) {
            return line.find("the sender's first sync pulse") != std::string::npos;
        });
    })) << "the sender's pulses did not arrive";
    EXPECT_TRUE(log.linesWith("checking for new sender.").empty()) << "warned while the sender pulsed";

    // Without the pulses the failed ping would end the session at once, with no restart check.
    m_simulator->stop();
    m_security->setId("restarted-sender");
    if (!GetParam().honoursTheCookie) {
        m_security->acceptReconnectCookies({"another-key's-cookie"});
    }
    m_simulator->start();
    auto cookie = watch.firstCookie();
    ASSERT_TRUE(pumpUntil([&] { return cookie.wait_for(0s) == std::future_status::ready; }));
    const std::string stored = cookie.get();
    EXPECT_EQ(stored, kCookie);
    EXPECT_FALSE(log.linesWith("checking for new sender.").empty())
        << "the restart was not found by the pulses' absence";

    Receiver::CommandFactory(session).createReconnectCommand(stored)->dispatch();
    if (GetParam().honoursTheCookie) {
        ASSERT_TRUE(pumpUntil([&] { return watch.reconnected() == 1 && !session.isConnecting(); }));
        EXPECT_TRUE(session.isConnected());
        EXPECT_EQ(session.getSenderId(), "restarted-sender");
        EXPECT_EQ(disconnected.load(), 0);
        Receiver::CommandFactory(session).createDisconnectCommand(EmbeddedDisconnectReason::ClosedByUser)->dispatch();
    } else {
        ASSERT_TRUE(pumpUntil([&] { return disconnected.load() > 0 && !session.isConnecting(); }));
        EXPECT_EQ(watch.reconnected(), 0);
        EXPECT_FALSE(session.isConnected());
    }
    const auto detailed = m_security->detailedCalls();
    EXPECT_TRUE(std::any_of(detailed.begin(), detailed.end(), [](const std::string& call) {
        return call.rfind("AuthenticateUsingReconnectInfo|", 0) == 0 && call.find(kCookie) != std::string::npos;
    })) << "the reconnect presented the sender's cookie";
    EXPECT_FALSE(session.isConnected());
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(kCookie), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Senders, SenderCookieRoadTest,
                         ::testing::Values(RestartedSender{"HonoursTheCookie", true},
                                           RestartedSender{"RefusesTheCookie", false}),
                         [](const ::testing::TestParamInfo<RestartedSender>& info) { return info.param.name; });

// With no hooks given, the real sequence runs the session's own operations: statistics, the
// lens, the device factory's pairing, the codec choice and the image requests.
TEST_F(SessionRoadTest, TheDefaultSequenceRunsTheSessionsOwnOperations)
{
    LogCapture log(Utilities::Log::DEBUG);
    m_collaborators.sequences = std::make_shared<Receiver::SessionConnectSequenceFactory>();
    ReceiverSession& session = makeSession();
    connectAsTheDirectorDoes(session);
    EXPECT_TRUE(session.isConnected());
    ASSERT_TRUE(session.deviceFactory());
    EXPECT_TRUE(session.deviceFactory()->isConnected());
    EXPECT_TRUE(m_simulator->factory().waitForCall("connectRemoteSession"));
    EXPECT_TRUE(m_simulator->senderMain().lens().waitForCall("isLensEnabled"));
    // The codec is set by a oneway call: the sender may dispatch the image requests sent after
    // it first.
    EXPECT_TRUE(pumpUntil([&] { return !m_simulator->senderMain().codecsSet().empty(); }))
        << "errors: " << ::testing::PrintToString(log.linesWith("ERROR"))
        << " codec lines: " << ::testing::PrintToString(log.linesWith("codec"));
    ASSERT_TRUE(pumpUntil([&] { return !m_simulator->senderMain().imageRequests().empty(); }));
    EXPECT_TRUE(session.requestImageUpdateThread());

    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
    EXPECT_FALSE(session.deviceFactory());
}

// One set-up step fails; everything the steps before it started is ended, and the three undos
// run last first when the connection goes.
struct InjectedFailure {
    const char* name;
    int task;                // 6 to 21
    bool uiConnected;        // the connected event reached the UI before the failure
    bool factoryPaired;      // the device factory was paired with the sender's
    bool completionReported; // the sender was told the connection is complete
};

void PrintTo(const InjectedFailure& row, std::ostream* os)
{
    *os << row.name;
}

class SessionFailureTest : public SessionRoadTest, public ::testing::WithParamInterface<InjectedFailure> {
protected:
    void record(const std::string& signal) { m_signals.add(signal); }
    std::vector<std::string> signalsSeen() { return m_signals.lines(); }

    LockedLines m_signals;
};

TEST_P(SessionFailureTest, EndsWhatTheEarlierStepsStartedAndUndoesLastFirst)
{
    const InjectedFailure& row = GetParam();
    const std::vector<std::string>& names = ConnectSequence::postAuthenticationTaskNames();
    const std::size_t failing = static_cast<std::size_t>(row.task - 6);
    const std::string failingName = names.at(failing);
    auto calls = std::make_shared<std::vector<std::string>>();
    Receiver::PostAuthenticationHooks hooks;
    hooks.createExtensionObjects = [calls](IConnection* connection, unsigned) {
        Receiver::PostAuthenticationHooks::ExtensionObjects objects;
        objects["a"] = std::make_shared<FixedClient>(connection, "ClientA", ClientConnectResult::Connected, calls);
        return objects;
    };
    m_collaborators.sequences = std::make_shared<Receiver::SessionConnectSequenceFactory>(
        hooks, [failingName](ConnectSequence::PostAuthenticationSteps& steps) {
            steps[failingName].perform = [failingName](bool) {
                throw Utilities::Exception("injected into " + failingName);
            };
        });
    LogCapture log(Utilities::Log::DEBUG);
    ReceiverSession& session = makeSession();
    QObject::connect(&session, &IReceiverSession::signalConnected, [this](IReceiverSession&) { record("connected"); });
    QObject::connect(&session, &IReceiverSession::signalUnableToConnect,
                     [this](IReceiverSession&) { record("unable to connect"); });
    QObject::connect(&session, &IReceiverSession::signalDisconnected,
                     [this](IReceiverSession&) { record("disconnected"); });
    session.connectAsync();
    ASSERT_TRUE(onWorker([&] { return session.connectToSender(); }));
    session.finishConnection();
    ASSERT_TRUE(pumpUntil([&] {
        const auto seen = signalsSeen();
        return !session.isConnecting() && std::find(seen.begin(), seen.end(), "unable to connect") != seen.end();
    }));

    // The steps up to the failing one, each started and finished, then the failure.
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < failing; ++i) {
        expected.push_back("[Connect Task] " + names[i] + " Started");
        expected.push_back("[Connect Task] " + names[i] + " Finished");
    }
    expected.push_back("[Connect Task] " + failingName + " Started");
    expected.push_back("[Connect Task] " + failingName + " failed with error: injected into " + failingName);
    std::vector<std::string> setUp = taskLines(log, "[Connect Task]");
    ASSERT_GE(setUp.size(), 10u);
    setUp.erase(setUp.begin(), setUp.begin() + 10);
    EXPECT_EQ(setUp, expected);

    // The trackers: both phases timed (the set-up up to its failure), one sample for each step
    // performed and none for the failing one or those after it.
    auto* sequence = dynamic_cast<Receiver::SessionConnectSequence*>(session.connection()->connectSequence());
    ASSERT_NE(sequence, nullptr);
    Utilities::DataTrackerHelper& trackers = sequence->sequence().connectionTime();
    EXPECT_GT(trackers.getDataTracker(0)->getAverage(), 0.0) << "EstablishConnection";
    EXPECT_GT(trackers.getDataTracker(1)->getAverage(), 0.0) << "ConnectionSetup";
    EXPECT_EQ(trackers.getDataTracker(2)->getAverage(), 0.0) << "FirstImageUpdate";
    std::size_t index = 8; // the phases and the authentication steps come first
    for (std::size_t i = 0; i < names.size(); ++i) {
        const double performed = trackers.getDataTracker(index)->getAverage();
        EXPECT_EQ(performed > 0.0, i < failing) << names[i];
        index += ConnectSequence::hasUndo(names[i]) ? 2 : 1;
    }
    EXPECT_EQ(index, 27u);

    const std::vector<std::string> expectedSignals = row.uiConnected
                                                         ? std::vector<std::string>{"connected", "unable to connect"}
                                                         : std::vector<std::string>{"unable to connect"};
    EXPECT_EQ(signalsSeen(), expectedSignals);
    EXPECT_FALSE(session.isConnected());
    EXPECT_FALSE(session.deviceFactory()) << "a failed set-up leaves no paired factory";
    const auto monitor = session.connectionStatusThread();
    EXPECT_FALSE(monitor && monitor->isRunning()) << "nor a running monitor";
    // The pairing and the completion may go one-way: the sender may dispatch them after the
    // failure is seen here.
    if (row.factoryPaired) {
        EXPECT_TRUE(m_simulator->factory().waitForCall("connectRemoteSession"));
    }
    if (row.completionReported) {
        EXPECT_TRUE(m_simulator->senderMain().main().waitForCall("connectionComplete"));
    }
    const std::vector<std::string> factoryCalls = m_simulator->factory().calls();
    EXPECT_EQ(std::count(factoryCalls.begin(), factoryCalls.end(), "connectRemoteSession"), row.factoryPaired ? 1 : 0);
    const std::vector<std::string> mainCalls = m_simulator->senderMain().main().calls();
    EXPECT_EQ(std::count(mainCalls.begin(), mainCalls.end(), "connectionComplete"), row.completionReported ? 1 : 0);

    m_session.reset();
    EXPECT_EQ(taskLines(log, "[Disconnect Task]"),
              (std::vector<std::string>{"[Disconnect Task] Preventing macOS Receiver from sleeping Started",
                                        "[Disconnect Task] Preventing macOS Receiver from sleeping Finished",
                                        "[Disconnect Task] Establishing Extension Connections Started",
                                        "[Disconnect Task] Establishing Extension Connections Finished",
                                        "[Disconnect Task] Loading Connection Extensions Started",
                                        "[Disconnect Task] Loading Connection Extensions Finished"}));
    // Loaded objects are disconnected whether or not their connect ran; the activity ends only
    // where it began, and an undo with nothing to end reports no fault.
    const std::vector<std::string> clientCalls = row.task > 17
                                                     ? std::vector<std::string>{"connect ClientA", "disconnect ClientA"}
                                                 : row.task > 13 ? std::vector<std::string>{"disconnect ClientA"}
                                                                 : std::vector<std::string>{};
    EXPECT_EQ(*calls, clientCalls);
    EXPECT_EQ(Utilities::activityReason("127.0.0.1"), "");
    // The undo that finds no activity of its own says so, once.
    const auto activity = log.linesWith("activity");
    ASSERT_EQ(activity.size(), 1u);
    EXPECT_NE(activity[0].find("ERROR - "), std::string::npos) << activity[0];
    EXPECT_NE(activity[0].find(" - Failed to finish activity\n"), std::string::npos) << activity[0];
}

INSTANTIATE_TEST_SUITE_P(EachSetUpStep, SessionFailureTest,
                         ::testing::Values(InjectedFailure{"VerifyingAuthenticationStatus", 6, false, false, false},
                                           InjectedFailure{"RetrievingSenderServices", 7, false, false, false},
                                           InjectedFailure{"InitializingCodecSelection", 8, false, false, false},
                                           InjectedFailure{"SelectingTransportProtocol", 9, false, false, false},
                                           InjectedFailure{"SwitchServicesToVessaUdp", 10, false, false, false},
                                           InjectedFailure{"InitializingPrimarySystems", 11, false, false, false},
                                           InjectedFailure{"InitializingUi", 12, false, true, false},
                                           InjectedFailure{"LoadingConnectionExtensions", 13, true, true, false},
                                           InjectedFailure{"HookingLegacyProtocolLayer", 14, true, true, false},
                                           InjectedFailure{"ConnectingInputLayer", 15, true, true, false},
                                           InjectedFailure{"ConnectingVideoLayer", 16, true, true, false},
                                           InjectedFailure{"EstablishingExtensionConnections", 17, true, true, false},
                                           InjectedFailure{"StartingConnectionStatusMonitors", 18, true, true, false},
                                           InjectedFailure{"StartingVideoPipeline", 19, true, true, false},
                                           InjectedFailure{"ReportingConnectionComplete", 20, true, true, false},
                                           InjectedFailure{"PreventingSleep", 21, true, true, true}),
                         [](const ::testing::TestParamInfo<InjectedFailure>& info) {
                             return std::string(info.param.name);
                         });

// The connect thread is stopped (a Disconnect, a close) while one set-up step is under way against
// the sender; that step ends as the real ones do when their call fails under them, quietly. The
// road ends before its next step and is undone as a failed one: no later step starts, the
// session is neither connected nor monitored, and no device factory or security context is left.
struct StoppedDuring {
    const char* name;
    const char* step;
};

void PrintTo(const StoppedDuring& row, std::ostream* os)
{
    *os << row.name;
}

class StoppedConnectTest : public SessionRoadTest, public ::testing::WithParamInterface<StoppedDuring> {};

TEST_P(StoppedConnectTest, TheRoadEndsBeforeItsNextStepAndIsUndone)
{
    const std::vector<std::string>& names = ConnectSequence::postAuthenticationTaskNames();
    const std::string held = GetParam().step;
    const auto heldAt = std::find(names.begin(), names.end(), held);
    ASSERT_NE(heldAt, names.end());
    const std::string next = *(heldAt + 1);
    std::atomic<bool> reached{false};
    m_collaborators.sequences = std::make_shared<Receiver::SessionConnectSequenceFactory>(
        m_hooks, [this, held, &reached](ConnectSequence::PostAuthenticationSteps& steps) {
            const ConnectTask::Function own = steps[held].perform;
            steps[held].perform = [this, own, &reached](bool reconnecting) {
                if (own) {
                    own(reconnecting);
                }
                reached.store(true);
                // The step's call to the sender is outstanding until the thread is stopped.
                const auto thread = m_session->connectReconnectThread();
                while (thread && !thread->isStopped()) {
                    std::this_thread::sleep_for(2ms);
                }
            };
        });
    LogCapture log(Utilities::Log::INFO);
    ReceiverSession& session = makeSession();
    session.connectAsync();
    ASSERT_TRUE(onWorker([&] { return session.connectToSender(); }));
    session.finishConnection();
    ASSERT_TRUE(pumpUntil([&] { return reached.load(); }));

    ASSERT_NO_FATAL_FAILURE(stopTheConnectAside(session));
    QCoreApplication::sendPostedEvents();

    EXPECT_TRUE(log.linesWith("[Connect Task] " + next + " Started").empty()) << "the stopped road went on";
    EXPECT_FALSE(session.isConnecting());
    EXPECT_FALSE(session.isConnected());
    const auto monitor = session.connectionStatusThread();
    EXPECT_FALSE(monitor && monitor->isRunning());
    EXPECT_FALSE(session.deviceFactory());
    EXPECT_FALSE(session.securityContext()) << "the stopped road was not undone";
    const std::vector<std::string> mainCalls = m_simulator->senderMain().main().calls();
    EXPECT_EQ(std::count(mainCalls.begin(), mainCalls.end(), "connectionComplete"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StoppedConnectTest,
    ::testing::Values(StoppedDuring{"RetrievingSenderServices", "Retrieving Sender Services (TCP)"},
                      StoppedDuring{"EstablishingExtensionConnections", "Establishing Extension Connections"}),
    [](const ::testing::TestParamInfo<StoppedDuring>& info) { return std::string(info.param.name); });

// The connect thread is stopped while a step's call to the sender is outstanding and the sender
// answers no more (a stopped process): the stop's wait closes the sender connection under the call,
// which fails. The step goes no further: it opens no connection to the sender anew and makes none
// of the calls that came after the failed one (the device factory's, an extension client's
// connect), and the road ends with the stop's outcome.
struct HeldCall {
    const char* name;
    const char* operation;
    // A hook of a later step that must not run; none when it ran before the held call.
    const char* laterHook;
    bool withClient;
    // The connection monitors run by then: their sync ping goes on until the session's end stops
    // them, and a ping after the stop's close opens a connection of its own.
    bool monitorsPing;
    // A one-way notice the road sends just ahead of the held call: the sender dispatches it on
    // whichever of its threads is free, so it may arrive after the held call does, even after the
    // hold's release.
    const char* onewayAhead;
};

void PrintTo(const HeldCall& row, std::ostream* os)
{
    *os << row.name;
}

// Holds the next dispatch of one operation at the simulator until released; released at the end
// of the test whatever its outcome.
class HeldDispatch {
public:
    explicit HeldDispatch(const std::string& operation)
    {
        SenderSimulator::Peer::holdNext(operation, [this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_acceptedAtHold = SenderSimulator::Peer::acceptedConnections();
            m_held = true;
            m_condition.wait(lock, [this] { return m_released; });
        });
    }
    ~HeldDispatch()
    {
        SenderSimulator::Peer::holdNext("", nullptr);
        release();
    }
    HeldDispatch(const HeldDispatch&) = delete;
    HeldDispatch& operator=(const HeldDispatch&) = delete;

    bool held()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held;
    }
    std::size_t acceptedAtHold()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_acceptedAtHold;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_condition.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_held = false;
    bool m_released = false;
    std::size_t m_acceptedAtHold = 0;
};

class CallFailedUnderStopTest : public SessionRoadTest, public ::testing::WithParamInterface<HeldCall> {};

TEST_P(CallFailedUnderStopTest, TheStepMakesNoFurtherCallAndOpensNoConnection)
{
    auto clientCalls = std::make_shared<std::vector<std::string>>();
    if (GetParam().withClient) {
        useVideoClientRecordingTo(clientCalls);
    }
    HeldDispatch hold(GetParam().operation);
    LogCapture log(Utilities::Log::INFO);
    ReceiverSession& session = makeSession();
    session.connectAsync();
    ASSERT_TRUE(onWorker([&] { return session.connectToSender(); }));
    session.finishConnection();
    ASSERT_TRUE(pumpUntil([&] { return hold.held(); }));
    const std::vector<std::string> arrivedAtHold = SenderSimulator::Peer::arrived();

    ASSERT_NO_FATAL_FAILURE(stopTheConnectAside(session));
    const std::size_t accepted = SenderSimulator::Peer::acceptedConnections();
    hold.release();
    QCoreApplication::sendPostedEvents();

    if (!GetParam().monitorsPing) {
        EXPECT_EQ(accepted, hold.acceptedAtHold()) << "the stopped connect opened a connection to the sender anew";
    }
    std::vector<std::string> later = SenderSimulator::Peer::arrived();
    later.erase(later.begin(), later.begin() + static_cast<std::ptrdiff_t>(arrivedAtHold.size()));
    if (GetParam().monitorsPing) {
        later.erase(std::remove(later.begin(), later.end(), "ice_ping"), later.end());
    }
    // The notice sent ahead of the held call is no call after the stop, whenever it arrived. It
    // may wait behind the held dispatch until the release, so it is not waited for before.
    if (const char* ahead = GetParam().onewayAhead) {
        later.erase(std::remove(later.begin(), later.end(), ahead), later.end());
    }
    EXPECT_TRUE(later.empty()) << "the stopped connect called the sender again: " << ::testing::PrintToString(later);
    const std::vector<std::string> hooks = calls();
    if (GetParam().laterHook != nullptr) {
        EXPECT_EQ(std::count(hooks.begin(), hooks.end(), GetParam().laterHook), 0);
    }
    EXPECT_TRUE(clientCalls->empty()) << "an extension client connected after the stop";
    EXPECT_TRUE(log.linesWith("[Connect Task] Reporting Connection Complete Started").empty());
    EXPECT_FALSE(session.isConnecting());
    EXPECT_FALSE(session.isConnected());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CallFailedUnderStopTest,
    ::testing::Values(HeldCall{"TheSendersServices", "getServices", "connectDeviceFactory", false, false, nullptr},
                      HeldCall{"TheLensState", "isLensEnabled", "connectDeviceFactory", false, false, nullptr},
                      HeldCall{"TheMonitorsSyncTimeout", "getSyncTimeout", nullptr, true, true, "setSyncTimeout"}),
    [](const ::testing::TestParamInfo<HeldCall>& info) { return std::string(info.param.name); });

// The same calls answered late by a sender that still answers are no stop: the connect runs every
// step in its order, the client connects and every hook runs.
TEST_F(SessionRoadTest, LateAnswersToTheSameCallsLeaveTheConnectWholeAndInOrder)
{
    auto clientCalls = std::make_shared<std::vector<std::string>>();
    useVideoClientRecordingTo(clientCalls);
    m_simulator->senderMain().main().delay("getServices", 150ms);
    m_simulator->senderMain().lens().delay("isLensEnabled", 150ms);
    m_simulator->senderMain().main().delay("getSyncTimeout", 150ms);
    LogCapture log(Utilities::Log::INFO);
    ReceiverSession& session = makeSession();
    connectAsTheDirectorDoes(session);

    ASSERT_NO_FATAL_FAILURE(expectEveryTaskInOrder(log));
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(*clientCalls, (std::vector<std::string>{"connect VideoClient"}));
    EXPECT_EQ(calls(), (std::vector<std::string>{"startStatisticsCollection", "connectDeviceFactory", "initCodec",
                                                 "requestImageUpdate"}));
    const std::vector<std::string> lensCalls = m_simulator->senderMain().lens().calls();
    EXPECT_EQ(std::count(lensCalls.begin(), lensCalls.end(), "getLensViewport"), 1);
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
}

} // namespace
} // namespace SessionTesting
