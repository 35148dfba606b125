// The automation objects in one process over real Ice on 127.0.0.1: the automation controls with
// their endpoint text and start gate, the secret check, and the application, session, virtual
// display and control panel servants against a controller served by a communicator of its own.
// The receiver session is the real one, made by a director that records what it is asked; its
// signals are emitted here as the session's threads would.
#include "receiver/ui/receiver/automation/AutomationGuard.h"
#include "receiver/ui/receiver/automation/IceAutomationControls.h"
#include "receiver/ui/receiver/automation/IceTelvaneAppFactory.h"
#include "receiver/ui/receiver/automation/IceTelvaneSession.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/TPropertyChangeTracker.h"
#include "core/LegacyProtocol/ImageCodec.h"
#include "receiver/connection/ConnectExceptions.h"
#include "receiver/director/contract/testing/RecordingUIDirector.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/session/SessionEvents.h"
#include "receiver/shell/IReceiverApplication.h"
#include "receiver/shell/PropertySources.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/automation/IceTelvaneApp.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/testing/WaitUntil.h"

#include <IceUtil/Exception.h>
#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Utilities::Testing::waitUntil;

// What is called on the receiver's UI thread has to be pumped here while the controller, on a
// thread of its own, waits for the answer.
template <typename Work> auto offUiThread(Work work) -> decltype(work())
{
    // The call gets a thread of its own because the servants' session work is posted to this
    // thread; a blocking call made from here would wait for work that nobody pumps.
    auto result = std::async(std::launch::async, work);
    const bool ready = waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return result.wait_for(0ms) == std::future_status::ready;
        },
        60s);
    // A future from std::async waits in its destructor until the task has ended, so leaving this
    // function by return or by exception would hang on the same stuck call. Terminating ends the
    // run with the failure already reported.
    if (!ready) {
        ADD_FAILURE() << "the controller's call never returned";
        std::terminate();
    }
    // get() rethrows on the test's thread what the work threw, which is why EXPECT_THROW can be
    // put around offUiThread.
    return result.get();
}

// Delivers this thread's events between two looks at the condition. When 30 s pass, the failure is
// recorded but the test goes on, so a get() on a future that follows may still block.
void pumpUntil(const std::function<bool()>& condition)
{
    EXPECT_TRUE(waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        30s));
}

// The director that the servants reach through Application::getDirector. It makes a real session,
// so that the real signals and the real deletion are at work, and notes the other requests for the
// tests to compare.
class Director : public Receiver::Testing::RecordingUIDirector {
public:
    Receiver::IReceiverSession* createSession() override
    {
        // Called before the session exists, so a test can hold the making of it halfway.
        if (onCreate) {
            onCreate();
        }
        auto* made = new Receiver::ReceiverSession(nullptr, "ReceiverSession");
        // A second view of the pointer that is returned, without ownership: the next createSession
        // overwrites it, and it dangles once that session has been deleted.
        session = made;
        return made;
    }
    // Runs on the UI thread at the start of every createSession.
    std::function<void()> onCreate;
    void connectToSender(Receiver::IReceiverSession&, const std::string& address) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A refused address is not recorded. The controller meets this exception as
        // IIcePendingException, as the connect test shows.
        if (refuseConnect) {
            throw Utilities::ConnectionFailureException();
        }
        addresses.push_back(address);
    }
    void deactivateSession(Receiver::IReceiverSession&) override { deactivated = true; }
    void showControlPanel() override { record("showControlPanel"); }
    void hideControlPanel() override { record("hideControlPanel"); }

    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        panelCalls.push_back(call);
    }

    // Guards the two lists while calls append to them. The tests read the lists directly, after
    // the remote call that appended has been answered.
    std::mutex mutex;
    std::vector<std::string> addresses;
    std::vector<std::string> panelCalls;
    bool refuseConnect = false;
    // Set when a session is given up, and polled by tests while they pump, since that can come
    // after the controller's Destroy has returned.
    std::atomic<bool> deactivated{false};
    std::atomic<Receiver::IReceiverSession*> session{nullptr};
};

class Application : public Receiver::IReceiverApplication {
public:
    int main(int&, char**, Ice::InitializationData&) override { return 0; }
    int run(int, char**) override { return 0; }
    Receiver::IUiDirector* getDirector() override { return &director; }
    void stop() override {}
    void exit() override
    {
        // The signal goes out before the count rises, so whoever sees the new count knows that the
        // emission, with the OnExit calls made inside it, is over.
        signalExit();
        ++exits;
    }

    Director director;
    std::atomic<int> exits{0};
};

// The controller's side of the callbacks. A silent one holds every call until released.
class Recorder {
public:
    void add(const std::string& line)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The wait gives up m_mutex, so lines(), hush() and release() stay usable while a call is
        // held. The line is stored after the release, so a held call leaves no trace until then. A
        // held call also keeps one of the controller's server threads busy.
        m_released.wait(lock, [this] { return !silent; });
        m_lines.push_back(line);
    }
    std::vector<std::string> lines()
    {
        // Returns a copy made under the lock, as callbacks may append while a test compares.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    bool has(const std::string& line)
    {
        const auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    // Holds the calls that come to add() from now on; one that is already past the wait still
    // records its line.
    void hush()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        silent = true;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            silent = false;
        }
        // Wakes all held calls, not just one, since several relays may have given up on theirs and
        // left them waiting here.
        m_released.notify_all();
    }

private:
    bool silent = false;
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::vector<std::string> m_lines;
};

// The controller's session handler. It turns a callback into one line of text, with enumerators
// written as their numbers, so that a test can compare a whole run of events with a list of
// strings.
class SessionEvents : public OrvTelvane::IIceSessionEvents {
public:
    // The recorder is borrowed and has to stay while callbacks can still be served.
    explicit SessionEvents(Recorder& recorder) : m_recorder(recorder) {}
    void OnConnecting(const Ice::Current&) override { m_recorder.add("OnConnecting"); }
    void OnConnectFailed(OrvTelvane::IIceConnectFailedReason reason, const Ice::Current&) override
    {
        m_recorder.add("OnConnectFailed " + std::to_string(reason));
    }
    void OnConnected(const Ice::Current&) override { m_recorder.add("OnConnected"); }
    void OnAuthenticating(const Ice::Current&) override { m_recorder.add("OnAuthenticating"); }
    void OnAuthenticated(const Ice::Current&) override { m_recorder.add("OnAuthenticated"); }
    void OnAuthorizing(const Ice::Current&) override { m_recorder.add("OnAuthorizing"); }
    void OnAuthorized(const Ice::Current&) override { m_recorder.add("OnAuthorized"); }
    void OnDisconnect(OrvTelvane::IIceDisconnectReason reason, const Ice::Current&) override
    {
        m_recorder.add("OnDisconnect " + std::to_string(reason));
    }
    void OnConnectionOk(const Ice::Current&) override { m_recorder.add("OnConnectionOk"); }
    void OnConnectionWarning(const Ice::Current&) override { m_recorder.add("OnConnectionWarning"); }
    void OnPromptUsernamePassword(bool& accepted, std::string& user, std::string& password,
                                  const Ice::Current&) override
    {
        // Recorded before the answers are filled in: a hushed recorder therefore holds back the
        // answer as well, and the receiver's relay runs into its time-out with nothing accepted.
        m_recorder.add("OnPromptUsernamePassword");
        accepted = true;
        user = "operator";
        password = "Pw-automation-1";
    }
    void OnPromptPamResponse(OrvTelvane::IIcePamMessageStyle style, const std::string& message, std::string& response,
                             const Ice::Current&) override
    {
        // The style is recorded as it arrives, after the receiver's translation; the session test
        // sends style 7 and finds 0 here.
        m_recorder.add("OnPromptPamResponse " + std::to_string(style) + " " + message);
        response = "pam-answer";
    }

private:
    Recorder& m_recorder;
};

class AppEvents : public OrvTelvane::IIceAppEvents {
public:
    explicit AppEvents(Recorder& recorder) : m_recorder(recorder) {}
    void OnExit(const Ice::Current&) override { m_recorder.add("OnExit"); }

private:
    Recorder& m_recorder;
};

// Both ends in one process: the receiver's automation controls around a recording director, and a
// controller with a communicator of its own that reads the endpoint text as a real one would. The
// test's thread plays the receiver's UI thread. Calls that need work there go through offUiThread
// or are pumped for; calls that don't can be made directly.
class AutomationServantsTest : public ::testing::Test {
protected:
    // Long enough for a callback within the process to be answered, short enough that the tests
    // with a silent controller, which wait it out several times, stay quick.
    static constexpr int kCallbackTimeoutMs = 400;

    void SetUp() override
    {
        OrvTelvane::IceAppFactory::setInstance(&m_factory);
        // The proof time is read here, so a derived fixture has to set it before SetUp, in its
        // constructor.
        m_controls = std::make_shared<Receiver::IceAutomationControls>(kCallbackTimeoutMs, m_proofTimeoutMs);
        Receiver::AutomationControls::setInstance(m_controls);
        m_controls->enableReceiverApp(&m_application);

        Ice::InitializationData data;
        data.properties = Ice::createProperties();
        data.properties->setProperty("Ice.Default.EncodingVersion", "1.0");
        // Shared means one context for the whole communicator: the secret put there once goes with
        // calls from whichever thread a test uses. A context per thread would leave the std::async
        // threads without it.
        data.properties->setProperty("Ice.ImplicitContext", "Shared");
        // More than one server thread lets the controller serve another callback while a hushed
        // recorder holds an earlier one.
        data.properties->setProperty("Ice.ThreadPool.Server.SizeMax", "4");
        data.properties->setProperty("Ice.Warn.Connections", "0");
        m_controller = Ice::initialize(data);
        // Without a port in the endpoint the system picks a free one, so test runs side by side
        // don't collide.
        m_callbacks = m_controller->createObjectAdapterWithEndpoints("", "tcp -h 127.0.0.1");
        m_callbacks->activate();

        const std::string text = m_controls->getEndpoint();
        static const std::regex line("TelvaneAutomation\\.(Proxy|Secret)=\"([^\"]*)\"\n");
        // The first group tells the kind of line and the second holds the quoted text. Two Proxy
        // lines and one Secret line give two entries in m_proxyTexts and one in m_secrets.
        for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
            ((*it)[1] == "Proxy" ? m_proxyTexts : m_secrets).push_back((*it)[2]);
        }
        // Has to stand before m_secrets[0] is used; a failed ASSERT leaves SetUp at once.
        ASSERT_EQ(m_secrets.size(), 1u);
        m_controller->getImplicitContext()->put(OrvTelvane::AutomationGuard::kContextKey, m_secrets[0]);
        for (const auto& proxy : m_proxyTexts) {
            // An unchecked cast asks the server nothing, so no connection is open when SetUp ends.
            // The first call of the test opens it, which matters to the tests on refused calls and
            // on connections.
            m_apps.push_back(OrvTelvane::IIceAppPrx::uncheckedCast(m_controller->stringToProxy(proxy)));
        }
        ASSERT_EQ(m_apps.size(), 2u);
    }

    void TearDown() override
    {
        // Held callbacks have to be let go first: destroying the communicator waits for the calls
        // it is still serving, and a silent recorder would keep them for good.
        m_recorder.release();
        m_controller->destroy();
        // The communicator's end releases the servants, whose sessions go on the UI thread.
        auto controls = std::move(m_controls);
        // The last references go on another thread while this one pumps. Released from here, the
        // controls' end could wait for session work posted to the very thread that is waiting.
        offUiThread([&] {
            Receiver::AutomationControls::destroy();
            controls.reset();
            return 0;
        });
        // Delivers what the release posted to this thread and the pumping didn't reach, while the
        // fixture's members still exist.
        QCoreApplication::sendPostedEvents();
    }

    // The gate is shared by both application objects, so starting the first opens it for the
    // second too.
    void start() { m_apps[0]->Start(); }

    OrvTelvane::IIceSessionPrx createSession()
    {
        // The servant has the session made on the UI thread, so a direct call from here would
        // never be answered. A refusal comes back as the servant's exception, which the test on
        // the bound relies on.
        return offUiThread([this] {
            OrvTelvane::IIceSessionPrx session;
            m_apps[0]->CreateReceiverSession(session);
            return session;
        });
    }

    template <typename Proxy> Proxy serve(const Ice::ObjectPtr& servant)
    {
        // Takes a servant fresh from new: the reference-counted handle owns it and the adapter
        // keeps it. A generated identity lets one test serve several handlers of the same type
        // side by side.
        return Proxy::uncheckedCast(m_callbacks->addWithUUID(servant));
    }

    // The session made last. A createSession must have succeeded before, as the pointer is null
    // until then, and the session must not have been deleted since.
    Receiver::IReceiverSession& session() { return *m_application.director.session.load(); }

    // 0: the controls' own proof time.
    int m_proofTimeoutMs = 0;

    OrvTelvane::IceTelvaneAppFactory m_factory;
    Application m_application;
    std::shared_ptr<Receiver::IceAutomationControls> m_controls;
    Ice::CommunicatorPtr m_controller;
    Ice::ObjectAdapterPtr m_callbacks;
    // In the order of the endpoint text, as is m_apps: index 0 and index 1 name the same two
    // application objects in both.
    std::vector<std::string> m_proxyTexts;
    std::vector<std::string> m_secrets;
    std::vector<OrvTelvane::IIceAppPrx> m_apps;
    Recorder m_recorder;
};

TEST(AutomationGuardTest, AdmitsOnlyTheWholeSecret)
{
    const OrvTelvane::AutomationGuard guard(std::string(64, 'a'), 1000);
    // The near misses lie one character to either side of the 64 and in the last place of the
    // right length, so a comparison that stopped at the shorter text or before the end would let
    // one of them in.
    const struct {
        const char* name;
        bool present;
        std::string offered;
        bool admitted;
    } cases[] = {
        {"missing", false, "", false},
        {"empty", true, "", false},
        {"prefix", true, std::string(63, 'a'), false},
        {"longer", true, std::string(65, 'a'), false},
        {"last digit differs", true, std::string(63, 'a') + "b", false},
        {"whole", true, std::string(64, 'a'), true},
    };
    for (const auto& c : cases) {
        Ice::Current current;
        // Keeps a missing key apart from a key with an empty text: the first leaves the context
        // without an entry, the second adds one.
        if (c.present) {
            current.ctx[OrvTelvane::AutomationGuard::kContextKey] = c.offered;
        }
        EXPECT_EQ(guard.admits(current), c.admitted) << c.name;
    }
    const std::string secret = OrvTelvane::AutomationGuard::makeSecret();
    EXPECT_TRUE(std::regex_match(secret, std::regex("[0-9a-f]{64}")));
    // Two secrets in a row must differ; a fixed or repeated one would pass the check of the format
    // above.
    EXPECT_NE(secret, OrvTelvane::AutomationGuard::makeSecret());
}

TEST(AutomationTranslationTest, AddressesReasonsAndStyles)
{
    using OrvTelvane::IceTelvaneSession;
    const struct {
        std::string host;
        int port;
        std::string address;
    } addresses[] = {
        {"sender.example", 42966, "sender.example"},
        {"sender.example", 5900, "sender.example:5900"},
        {"10.0.0.7", 1, "10.0.0.7:1"},
        {"", 42966, ""},
        {"bad host", 5900, ""},
        {"host\n", 5900, ""},
        {"host", -5900, ""},
        {"host", 0, ""},
        {"host", 65536, ""},
    };
    for (const auto& a : addresses) {
        EXPECT_EQ(IceTelvaneSession::composeAddress(a.host, a.port), a.address) << a.host << " " << a.port;
    }
    // The wire's enumerators have the same numbers as the receiver's from 0 to 5, so a new or
    // moved reason on either side shows up here.
    for (int reason = 0; reason <= 5; ++reason) {
        EXPECT_EQ(IceTelvaneSession::toDisconnectReason(static_cast<EmbeddedDisconnectReason>(reason)), reason);
    }
    // A reason without a counterpart becomes the unspecified one, as the number 9 could not be
    // marshalled for the controller.
    EXPECT_EQ(IceTelvaneSession::toDisconnectReason(static_cast<EmbeddedDisconnectReason>(9)),
              OrvTelvane::DisconnectUnspecified);
    for (int style = 0; style <= 3; ++style) {
        EXPECT_EQ(IceTelvaneSession::toPamMessageStyle(style), style);
    }
    // An unknown style falls back to the prompt that does not show what is typed, so an answer
    // that may be a password is not put on the screen by mistake.
    EXPECT_EQ(IceTelvaneSession::toPamMessageStyle(7), OrvTelvane::PamPromptEchoOff);
    EXPECT_EQ(IceTelvaneSession::toPamMessageStyle(-1), OrvTelvane::PamPromptEchoOff);
}

TEST_F(AutomationServantsTest, EndpointTextNamesTwoLoopbackObjectsAndTheSecret)
{
    const std::string text = m_controls->getEndpoint();
    // Three line ends, for two proxies and one secret: further text that the fixture's pattern
    // would skip unnoticed fails here.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    ASSERT_EQ(m_proxyTexts.size(), 2u);
    EXPECT_NE(m_proxyTexts[0], m_proxyTexts[1]);
    for (const auto& proxy : m_proxyTexts) {
        // The port may not begin with 0, so the text has to carry the port really bound and not
        // the request for a free one.
        EXPECT_TRUE(std::regex_search(proxy, std::regex("-e 1\\.0.*:tcp -h 127\\.0\\.0\\.1 -p [1-9][0-9]*"))) << proxy;
    }
    EXPECT_EQ(m_secrets[0], m_controls->guard()->secret());
}

TEST_F(AutomationServantsTest, CallsWithoutTheSecretAreRefused)
{
    // The implicit context belongs to the communicator, so this takes the secret from both
    // application proxies at once.
    m_controller->getImplicitContext()->remove(OrvTelvane::AutomationGuard::kContextKey);
    const Ice::Context wrong{{OrvTelvane::AutomationGuard::kContextKey, std::string(64, '0')}};
    for (const auto& app : m_apps) {
        std::string version;
        try {
            app->GetVersion(version);
            ADD_FAILURE() << "GetVersion was answered without the secret";
        } catch (const Ice::UnknownUserException& refused) {
            // An exception that the operation doesn't declare reaches the caller as
            // UnknownUserException, with the type's name as the text.
            EXPECT_EQ(refused.unknown, "::OrvTelvane::IIceNotAuthorizedException");
        }
        // A context passed with the call is sent along with it and overrides the implicit one for
        // the same key.
        EXPECT_THROW(app->Start(wrong), Ice::UnknownUserException);
        // The built-in operations are refused as well, so the check comes before any operation is
        // looked at, not inside the servants' own methods.
        EXPECT_THROW(app->ice_ping(), Ice::UnknownUserException);
    }
    // The refused Start must not have opened the gate.
    EXPECT_FALSE(Receiver::AutomationControls::m_isAppConnected);
}

TEST_F(AutomationServantsTest, TheDefinitionsAsTheWireSeesThem)
{
    const auto& app = m_apps[0];
    EXPECT_TRUE(app->ice_isA("::OrvTelvane::IIceApp"));
    EXPECT_FALSE(app->ice_isA("::OrvTelvane::IIceSession"));
    EXPECT_EQ(app->ice_ids(), (std::vector<std::string>{"::Ice::Object", "::OrvTelvane::IIceApp"}));

    // One-way only where an operation has no result and declares nothing.
    const auto oneway = app->ice_oneway();
    // Returns once the request is sent; success here says nothing about what the server did with
    // it.
    EXPECT_NO_THROW(oneway->DisableSplash());
    bool installed = false;
    // The out parameter needs a reply, so the caller's own side refuses before anything is sent.
    EXPECT_THROW(oneway->IsEventHandlerInstalled(installed), Ice::TwowayOnlyException);

    // The declared mode travels and is checked; a name the interface lacks is refused.
    // An empty encapsulation of encoding 1.0: its size (6, its own header) and the version.
    const Ice::ByteSeq encapsulation{6, 0, 0, 0, 1, 0};
    Ice::ByteSeq reply;
    // Calls the operation by name with a hand-made request, past the generated proxy, which would
    // always send the declared mode.
    EXPECT_TRUE(app->ice_invoke("GetVersion", Ice::Idempotent, encapsulation, reply));
    // The server finds the mode different from the declared one and fails locally, which the
    // caller sees as UnknownLocalException.
    EXPECT_THROW(app->ice_invoke("GetVersion", Ice::Normal, encapsulation, reply), Ice::UnknownLocalException);
    // Connect belongs to the session interface, so an application object doesn't know it.
    EXPECT_THROW(app->ice_invoke("Connect", Ice::Normal, encapsulation, reply), Ice::OperationNotExistException);

    // Enumerators out of range never leave the caller.
    const auto events = serve<OrvTelvane::IIceSessionEventsPrx>(new SessionEvents(m_recorder));
    events->OnConnectFailed(OrvTelvane::ConnectFailedSwiftlaneSwitchTimeout);
    events->OnDisconnect(OrvTelvane::DisconnectTimeout);
    // 14 is the last reason the interface has, so 15 is the first number outside. The error comes
    // from marshalling on the caller's side, and the recorder's list below shows that neither bad
    // value arrived.
    EXPECT_THROW(events->OnConnectFailed(static_cast<OrvTelvane::IIceConnectFailedReason>(15)), Ice::MarshalException);
    EXPECT_THROW(events->OnDisconnect(static_cast<OrvTelvane::IIceDisconnectReason>(6)), Ice::MarshalException);
    EXPECT_EQ(m_recorder.lines(), (std::vector<std::string>{"OnConnectFailed 14", "OnDisconnect 5"}));
}

TEST_F(AutomationServantsTest, StartOpensTheGateForBothObjects)
{
    // Before Start, stopping and creating are refused as pending. The exit count of 1 at the end
    // also shows that this early Stop never reached the application.
    EXPECT_THROW(m_apps[1]->Stop(), OrvTelvane::IIcePendingException);
    OrvTelvane::IIceSessionPrx session;
    EXPECT_THROW(m_apps[1]->CreateReceiverSession(session), OrvTelvane::IIcePendingException);
    OrvTelvane::IIceControlPanelPrx panel;
    EXPECT_THROW(m_apps[1]->CreateControlPanel(panel), OrvTelvane::IIcePendingException);
    auto waiter = std::async(std::launch::async, [this] { m_controls->wait(); });
    // The timeout is the expected result: the waiter must still be blocked while no Start has
    // come.
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    m_apps[0]->Start();
    EXPECT_EQ(waiter.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(Receiver::AutomationControls::m_isAppConnected);
    m_apps[1]->Stop();
    EXPECT_EQ(m_application.exits, 1);
}

TEST_F(AutomationServantsTest, ApplicationHandlersAndExit)
{
    // A null handler is a bad argument, while removing a handler that was never installed is a
    // failed operation; the two are told apart.
    EXPECT_THROW(m_apps[0]->AddEventHandler(nullptr), OrvTelvane::IIceInvalidArgumentException);
    EXPECT_THROW(m_apps[0]->RemoveEventHandler(), OrvTelvane::IIceFailedException);
    Recorder first;
    m_apps[0]->AddEventHandler(serve<OrvTelvane::IIceAppEventsPrx>(new AppEvents(first)));
    // The second handler replaces the first, so the exit below is told to m_recorder and first
    // stays empty.
    m_apps[0]->AddEventHandler(serve<OrvTelvane::IIceAppEventsPrx>(new AppEvents(m_recorder)));
    bool installed = false;
    m_apps[0]->IsEventHandlerInstalled(installed);
    EXPECT_TRUE(installed);
    // A handler belongs to the application object it was given to and isn't shared with the other
    // one.
    m_apps[1]->IsEventHandlerInstalled(installed);
    EXPECT_FALSE(installed);
    start();
    // OnExit is a two-way call inside Stop: it has been served when Stop returns.
    m_apps[1]->Stop();
    // Stop was called on the second object and the handler sits on the first: the application's
    // exit signal links the two.
    EXPECT_EQ(m_recorder.lines(), std::vector<std::string>{"OnExit"});
    EXPECT_TRUE(first.lines().empty());

    // A controller that never answers holds Stop only until the callback's time-out.
    m_recorder.hush();
    // The relay gives up after about 400 ms and the exit goes on, so the count still reaches 2
    // while the recorder holds the callback.
    m_apps[1]->Stop();
    EXPECT_EQ(m_application.exits, 2);
    m_recorder.release();

    m_apps[0]->RemoveEventHandler();
    EXPECT_THROW(m_apps[0]->RemoveEventHandler(), OrvTelvane::IIceFailedException);
}

TEST_F(AutomationServantsTest, ControlPanelForwardsToTheDirector)
{
    start();
    OrvTelvane::IIceControlPanelPrx panel;
    OrvTelvane::IIceControlPanelPrx other;
    m_apps[0]->CreateControlPanel(panel);
    // Each object hands out a panel of its own, yet both act on the one director, whose list shows
    // their calls in order.
    m_apps[1]->CreateControlPanel(other);
    panel->Show();
    other->Hide();
    EXPECT_EQ(m_application.director.panelCalls, (std::vector<std::string>{"showControlPanel", "hideControlPanel"}));
    panel->Destroy();
    // Destroy takes the servant out of its adapter, so the identity is unknown from then on. The
    // other panel keeps serving, as the next call shows.
    EXPECT_THROW(panel->Destroy(), Ice::ObjectNotExistException);
    other->Show();
}

TEST_F(AutomationServantsTest, SessionSignalsReachTheController)
{
    start();
    auto proxy = createSession();
    ASSERT_NE(m_application.director.session.load(), nullptr);
    EXPECT_THROW(proxy->AddEventHandler(nullptr), OrvTelvane::IIceInvalidArgumentException);
    EXPECT_THROW(proxy->RemoveEventHandler(), OrvTelvane::IIceFailedException);
    // The refused null handler has to leave the session as it was; the session's own flag follows
    // the controller's handler from here on.
    EXPECT_FALSE(session().isEventHandlerInstalled());
    proxy->AddEventHandler(serve<OrvTelvane::IIceSessionEventsPrx>(new SessionEvents(m_recorder)));
    EXPECT_TRUE(session().isEventHandlerInstalled());

    auto& s = session();
    // Several signals share one callback and differ by the number. Connection errors arrive as
    // disconnect reason 4, and the reason 8, which has no counterpart, as 0.
    const std::vector<std::pair<std::function<void()>, std::string>> relays = {
        {[&] { s.connectingSignal(); }, "OnConnecting"},
        {[&] { s.connectedSignal(); }, "OnConnected"},
        {[&] { s.unableToConnectSignal(); }, "OnConnectFailed 0"},
        {[&] { s.notAuthenticatedSignal(); }, "OnConnectFailed 1"},
        {[&] { s.notAuthorizedSignal(); }, "OnConnectFailed 3"},
        {[&] { s.vantorConsoleEnabledSignal(); }, "OnConnectFailed 5"},
        {[&] { s.dnsLookupFailedSignal(); }, "OnConnectFailed 6"},
        {[&] { s.connectTimeoutSignal(); }, "OnConnectFailed 7"},
        {[&] { s.swiftlaneSwitchTimeoutSignal(); }, "OnConnectFailed 14"},
        {[&] { s.authenticatingSignal(); }, "OnAuthenticating"},
        {[&] { s.authenticatedSignal(); }, "OnAuthenticated"},
        {[&] { s.authorizingSignal(); }, "OnAuthorizing"},
        {[&] { s.authorizedSignal(); }, "OnAuthorized"},
        {[&] { s.connectionOkSignal(); }, "OnConnectionOk"},
        {[&] { s.connectionWarningSignal(); }, "OnConnectionWarning"},
        {[&] { s.connectionErrorSignal(); }, "OnDisconnect 4"},
        {[&] { s.disconnectedSignal(EmbeddedDisconnectReason::ConnectionTimeout); }, "OnDisconnect 5"},
        {[&] { s.disconnectedSignal(static_cast<EmbeddedDisconnectReason>(8)); }, "OnDisconnect 0"},
    };
    std::vector<std::string> expected;
    for (const auto& relay : relays) {
        // Emitted from this thread, with no pumping: a relay that needed the UI thread would wait
        // here until it timed out.
        relay.first();
        expected.push_back(relay.second);
    }
    // Each relay is a two-way call made on the emitting thread: all have been served, in order.
    EXPECT_EQ(m_recorder.lines(), expected);

    bool accepted = false;
    std::string user;
    std::string password;
    // The signal hands out pointers and the relay fills them before the emission returns, so the
    // caller can read the answer straight away.
    s.usernamePasswordSignal(&accepted, &user, &password);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(user, "operator");
    EXPECT_EQ(password, "Pw-automation-1");
    std::string response = "unchanged";
    // Style 7 is unknown and goes out as 0, the hidden prompt, while the message itself travels
    // unchanged.
    s.pamResponseSignal(LegacyProtocol::PamMessage{7, "Token:"}, &response);
    EXPECT_EQ(response, "pam-answer");
    EXPECT_TRUE(m_recorder.has("OnPromptPamResponse 0 Token:"));

    proxy->RemoveEventHandler();
    EXPECT_FALSE(session().isEventHandlerInstalled());
    // With the handler gone this emission must not reach the controller: the count stays at the 1
    // from the table above.
    s.connectingSignal();
    const auto lines = m_recorder.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "OnConnecting"), 1);
}

TEST_F(AutomationServantsTest, SilentControllerHoldsNoEmitterPastTheTimeOut)
{
    start();
    auto proxy = createSession();
    proxy->AddEventHandler(serve<OrvTelvane::IIceSessionEventsPrx>(new SessionEvents(m_recorder)));
    m_recorder.hush();
    auto& s = session();
    // Each emission returns once its relay gives up; the question counts as declined.
    s.connectingSignal();
    bool accepted = false;
    std::string user = "kept";
    std::string password;
    s.usernamePasswordSignal(&accepted, &user, &password);
    EXPECT_FALSE(accepted);
    // The caller's texts are left alone when no answer comes; an empty user here would mean the
    // relay had written its unanswered result back.
    EXPECT_EQ(user, "kept");
    // The receiver still serves the controller meanwhile.
    bool connected = true;
    // Made straight from the UI thread, which is blocked meanwhile: the answer shows that
    // IsConnected doesn't wait for that thread and that the held relays don't keep the server from
    // serving.
    proxy->IsConnected(connected);
    EXPECT_FALSE(connected);

    // A connect asked for while the UI thread is held by a relay goes through once the relay has
    // given up.
    auto connect = std::async(std::launch::async, [&] { proxy->Connect("sender.example", 5900); });
    s.connectingSignal();
    pumpUntil([&] { return connect.wait_for(0ms) == std::future_status::ready; });
    connect.get();
    EXPECT_EQ(m_application.director.addresses, std::vector<std::string>{"sender.example:5900"});
    m_recorder.release();
}

TEST_F(AutomationServantsTest, ConnectHandsTheAddressOverAndReportsRefusals)
{
    start();
    auto proxy = createSession();
    // Both calls share one worker, so their order, and with it the order of the recorded
    // addresses, is fixed.
    offUiThread([&] {
        proxy->Connect("sender.example", 42966);
        proxy->Connect("sender.example", 5900);
        return 0;
    });
    EXPECT_EQ(m_application.director.addresses, (std::vector<std::string>{"sender.example", "sender.example:5900"}));
    // An empty host composes to an empty address, which the servant refuses as a bad argument.
    EXPECT_THROW(offUiThread([&] {
                     proxy->Connect("", 42966);
                     return 0;
                 }),
                 OrvTelvane::IIceInvalidArgumentException);
    // From here on the director throws its connection failure, which the controller is told as
    // pending, not as a bad argument.
    m_application.director.refuseConnect = true;
    EXPECT_THROW(offUiThread([&] {
                     proxy->Connect("sender.example", 42966);
                     return 0;
                 }),
                 OrvTelvane::IIcePendingException);
}

TEST_F(AutomationServantsTest, DisplaysOutliveTheirSessionObject)
{
    start();
    auto proxy = createSession();
    proxy->AddEventHandler(serve<OrvTelvane::IIceSessionEventsPrx>(new SessionEvents(m_recorder)));
    OrvTelvane::IIceVirtualDisplayPrx display;
    OrvTelvane::IIceVirtualDisplayPrx second;
    proxy->CreateVirtualDisplay(display);
    proxy->CreateVirtualDisplay(second);
    // Two displays of one session are separate objects, so destroying one can't take the other
    // away.
    EXPECT_NE(display->ice_getIdentity(), second->ice_getIdentity());
    int width = 0;
    int height = 0;
    EXPECT_THROW(display->GetResolution(width, height), OrvTelvane::IIcePendingException);
    // Called without pumping on purpose: the refusal for an unconnected session has to come before
    // any work is posted to the UI thread, as that work would wait for this thread while this
    // thread waits for the answer.
    EXPECT_THROW(display->SetResolution(800, 600), OrvTelvane::IIcePendingException);

    offUiThread([&] {
        proxy->Destroy();
        return 0;
    });
    // Destroy's answer doesn't promise that the session has been given up yet, so the events are
    // pumped until the director has been told.
    pumpUntil([this] { return m_application.director.deactivated.load(); });
    // The session object's own disconnect reaches no controller.
    EXPECT_FALSE(m_recorder.has("OnDisconnect 1"));
    bool connected = false;
    EXPECT_THROW(proxy->IsConnected(connected), Ice::ObjectNotExistException);
    // Pending, not ObjectNotExist: the display is still there after its session object and still
    // has the session to ask.
    EXPECT_THROW(display->GetResolution(width, height), OrvTelvane::IIcePendingException);
    // The second Destroy drops the last share in the session, whose end belongs to the UI thread,
    // so that thread has to be pumped meanwhile.
    offUiThread([&] {
        display->Destroy();
        second->Destroy();
        return 0;
    });
    EXPECT_THROW(display->Destroy(), Ice::ObjectNotExistException);
}

} // namespace

// A controller's settings calls against the real settings table.
class AutomationSettingsTest : public AutomationServantsTest {
protected:
    void SetUp() override
    {
        AutomationServantsTest::SetUp();
        // The base fixture has to be set up first, as the tests call through its m_apps, and it is
        // torn down first, so the controls are gone before the table they set.
        m_table = Receiver::initializePropertiesSystem();
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char folder[] = "/tmp/automation-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override
    {
        AutomationServantsTest::TearDown();
        PropertiesGlobalAccessor::ClearInstance();
        // With an error code remove_all doesn't throw, so a folder that can't be removed doesn't
        // fail the test.
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = m_folder + "/" + name;
        // Binary, so that line ends and NUL bytes reach the file as given. The temporary stream is
        // closed at the end of the statement, so the file is complete when its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::shared_ptr<Receiver::UserProperties> m_table;
    std::string m_folder;
};

// The controller is the owner's (it proved the run's secret): it sets what the property system lets
// the automation source set, the user's devices, log and session count included, and it is told
// what it cannot set: an unknown name, a locked setting while the automation source is
// restricted, and any setting's mutability, which stays the administrator's and the user's.
TEST_F(AutomationSettingsTest, SetPropertyFollowsThePropertyRightsAndReportsWhatItCannotSet)
{
    // Stats.IsColorizerEnabled stands here twice to show the restriction at work: refused while
    // restricted, applied when not. Telvane.Audio.IsMutable is refused both ways, and the
    // controller can't lift its own restriction through the property that holds it.
    const struct {
        const char* name;
        const char* value;
        bool unrestricted;
        bool applies;
    } cases[] = {
        {"Mic.IsEnabled", "1", false, true},
        {"Audio.IsEnabled", "0", false, true},
        {"Clipboard.IsEnabled", "0", false, true},
        {"Usb.IsEnabled", "0", false, true},
        {"Log.Level", "WARN", false, true},
        {"Telvane.Log.MaxFileSize", "10240", false, true},
        {"Session.NumSessions", "100000", false, true},
        {"EnableLegacySecurity", "1", false, true},
        {"ImageCodec.Quality", "70", false, true},
        {"Telvane.Session.2.Hostname", "sender.example", false, true},
        {"Telvane.IsMutable", "0", false, false},
        {"Telvane.Audio.IsMutable", "0", false, false},
        {"No.Such.Setting", "1", false, false},
        {"Stats.IsColorizerEnabled", "1", false, false},
        {"Properties.AutomationApi.UnRestricted", "1", false, false},
        {"Stats.IsColorizerEnabled", "1", true, true},
        {"Telvane.Audio.IsMutable", "0", true, false},
    };
    for (const auto& c : cases) {
        // Set before each case from the code's own source, so a case doesn't depend on the one
        // before it.
        m_table->setPropertyValue("Properties.AutomationApi.UnRestricted", c.unrestricted ? "1" : "0",
                                  Utilities::IProperty::CODE);
        // Some names don't exist before the call; the empty text stands for that. A refused
        // unknown name must still be missing afterwards, while the hostname of session 2 must have
        // its value.
        const std::string before = m_table->doesPropertyExist(c.name) ? m_table->getPropertyValue(c.name) : "";
        if (c.applies) {
            EXPECT_NO_THROW(m_apps[0]->SetProperty(c.name, c.value)) << c.name;
        } else {
            EXPECT_THROW(m_apps[0]->SetProperty(c.name, c.value), OrvTelvane::IIceInvalidArgumentException) << c.name;
        }
        const std::string after = m_table->doesPropertyExist(c.name) ? m_table->getPropertyValue(c.name) : "";
        EXPECT_EQ(after, c.applies ? c.value : before) << c.name;
        if (c.applies) {
            // The source is checked too: a value of the right text set under another source would
            // rank differently in the property system.
            EXPECT_EQ(m_table->getProperty(c.name)->getSource(), Utilities::IProperty::AUTOMATIONAPI) << c.name;
        }
    }
    EXPECT_TRUE(m_table->getProperty("Telvane")->isMutable());
    EXPECT_TRUE(m_table->getProperty("Telvane.Audio")->isMutable());
}

// A tracker that cannot take the value (the active codec's, given a name that is no codec) ends
// the change with its error, and the controller is told, as for any value it cannot set.
TEST_F(AutomationSettingsTest, SetPropertyReportsAValueATrackerRefuses)
{
    const std::string name = "Legacy.Video.DisplayStream.ActiveCodec";
    PropertyInfo info;
    info.name = name;
    m_table->addProperty(info, Utilities::IProperty::DEFAULT);
    std::vector<LegacyProtocol::ImageCodec> seen;
    const auto registration = m_table->registerForChanges(
        name, std::make_shared<TPropertyChangeTracker<LegacyProtocol::ImageCodec>>(
                  [&seen](LegacyProtocol::ImageCodec codec) { seen.push_back(codec); }, "CodecTracker"));
    // A name the codec type knows is converted and passed to the tracker, which notes it.
    EXPECT_NO_THROW(m_apps[0]->SetProperty(name, "Tavix3"));
    EXPECT_THROW(m_apps[0]->SetProperty(name, "NoSuchCodec"), OrvTelvane::IIceInvalidArgumentException);
    // One entry: the refused name never reached the callback, so it failed in the conversion
    // before it.
    EXPECT_EQ(seen, std::vector<LegacyProtocol::ImageCodec>{LegacyProtocol::Tavix3});
}

// The controller's file applies as a command line would: with that source and the property
// system's rights, the user's devices and log included; a setting's mutability and a line with a
// NUL byte are refused and named; a file over the limit is refused whole.
TEST_F(AutomationSettingsTest, LoadPropertiesAppliesItsLinesAsTheCommandLineAndRefusesAHugeFile)
{
    using namespace std::string_literals;
    Utilities::Testing::LogCapture log;
    // The s suffix holds for the whole joined literal and keeps its full length. Without it the
    // text would end at the NUL and the last line would never be in the file.
    const std::string loaded = write("loaded.cfg", "Telvane.IsMutable=0\n"
                                                   "Telvane.Audio.IsMutable=0\n"
                                                   "Telvane.Mic.IsEnabled=1\n"
                                                   "Telvane.Log.Level=WARN\n"
                                                   "Telvane.Stats.IsColorizerEnabled=1\n"
                                                   "Telvane.Session.2.Hostname=good.example.com\0.evil.example\n"s
                                                   "Telvane.ImageCodec.Quality=71\n");
    m_apps[0]->LoadProperties(loaded);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"ImageCodec.Quality", "71"}, {"Mic.IsEnabled", "1"}, {"Log.Level", "WARN"}}) {
        // The file's names carry the Telvane prefix and the lookups don't; both lead to the same
        // property.
        EXPECT_EQ(m_table->getPropertyValue(key), value) << key;
        EXPECT_EQ(m_table->getProperty(key)->getSource(), Utilities::IProperty::COMMANDLINE) << key;
    }
    EXPECT_EQ(m_table->getPropertyValue("Stats.IsColorizerEnabled"), "0");
    // The line with the NUL is dropped whole. Cutting it at the NUL would have set
    // good.example.com, a value the file doesn't hold.
    EXPECT_FALSE(m_table->doesPropertyExist("Session.2.Hostname"));
    EXPECT_TRUE(m_table->getProperty("Telvane")->isMutable());
    EXPECT_TRUE(m_table->getProperty("Telvane.Audio")->isMutable());
    for (const char* name : {"Telvane.IsMutable", "Telvane.Audio.IsMutable", "Telvane.Session.2.Hostname"}) {
        // Exactly one line per refused name, with the file's path, so the user can find what was
        // ignored.
        EXPECT_EQ(log.linesWith("Ignoring "s + name + " in " + loaded).size(), 1u) << name;
    }

    // The filler alone has the size of the limit, and the 30 bytes of the first line put the file
    // over it.
    const std::string huge =
        write("huge.cfg", "Telvane.ImageCodec.Quality=72\n" + std::string(Receiver::MAX_CONNECTION_FILE_BYTES, '#'));
    EXPECT_THROW(m_apps[0]->LoadProperties(huge), OrvTelvane::IIceFailedException);
    // Still the 71 of the first file: the valid first line of the huge one must not be applied
    // before the size is noticed.
    EXPECT_EQ(m_table->getPropertyValue("ImageCodec.Quality"), "71");
}

TEST_F(AutomationSettingsTest, SavePropertiesWritesAFileOfThisUsersAlone)
{
    // The mask holds for the whole process, so also for the server thread that writes the file.
    // With 022 a file made with default rights would be 0644, and the check below would catch it.
    const mode_t saved = ::umask(022);
    const std::string path = m_folder + "/saved.cfg";
    // The file exists already and is readable by others, so the test covers a rewrite, where the
    // mode asked for at creation has no effect on an existing file.
    write("saved.cfg", "old\n");
    ::chmod(path.c_str(), 0644);
    m_apps[0]->SaveProperties(path);
    ::umask(saved);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits, which st_mode holds as well.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(AutomationServantsTest, SessionObjectsAreBounded)
{
    start();
    std::vector<OrvTelvane::IIceSessionPrx> sessions;
    for (int i = 0; i < OrvTelvane::IceTelvaneApp::kMaxSessions; ++i) {
        sessions.push_back(createSession());
    }
    Utilities::Testing::LogCapture log;
    // All places are taken by the sessions above, and the refusal comes through offUiThread
    // unchanged.
    EXPECT_THROW(createSession(), OrvTelvane::IIceFailedException);
    EXPECT_TRUE(log.anyLineHolds("automation sessions exist"));
    offUiThread([&] {
        sessions.back()->Destroy();
        return 0;
    });
    sessions.pop_back();
    // A place is free when the session object is really gone, which can be later than Destroy's
    // return; asking for a new session at once could still be refused.
    pumpUntil([] { return OrvTelvane::IceTelvaneSession::liveCount() < OrvTelvane::IceTelvaneApp::kMaxSessions; });
    EXPECT_NO_THROW(sessions.push_back(createSession()));
    for (const auto& made : sessions) {
        offUiThread([&] {
            made->Destroy();
            return 0;
        });
    }
}

// The event loop ends (the program quits, automation stops) while the UI thread makes the session
// of a pending CreateReceiverSession: the call waits for that work, which uses what the call lent
// it, and hands over the session it made.
TEST_F(AutomationServantsTest, AnEndOfTheEventLoopDuringTheSessionsMakingWaitsForIt)
{
    start();
    std::atomic<bool> returned{false};
    // Runs inside the posted work, so started is already set when the end of the loop is
    // announced. runOnUiThread then has loopEnded and started both true and goes on waiting for
    // done.
    m_application.director.onCreate = [&] {
        // Emits the signal without ending the test's own loop. It goes by name because aboutToQuit
        // is a private signal that can't be emitted from outside, and directly, so the waiting
        // call has been told before the work goes on.
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
        // A call that gave up returns now, its request gone while this work still uses it.
        waitUntil([&] { return returned.load(); }, 2s);
    };
    auto call = std::async(std::launch::async, [&] {
        OrvTelvane::IIceSessionPrx made;
        try {
            m_apps[0]->CreateReceiverSession(made);
        } catch (...) {
            // Set on failure too, so the hook sees an early return of either kind.
            returned = true;
            throw;
        }
        returned = true;
        return made;
    });
    pumpUntil([&] { return call.wait_for(0ms) == std::future_status::ready; });
    // The hook refers to this test's locals and must not be left in the director.
    m_application.director.onCreate = nullptr;
    OrvTelvane::IIceSessionPrx session;
    EXPECT_NO_THROW(session = call.get()) << "the call gave up on work that had begun";
    ASSERT_TRUE(session);
    offUiThread([&] {
        session->Destroy();
        return 0;
    });
}

// A session's event handler waits in a loop of its own (as a box or a wait of the old kind did),
// and the controller destroys the session meanwhile: the session goes once the handler has
// returned, which goes on with it until then, and the event's receiver with it.
TEST_F(AutomationServantsTest, ADestroyDuringANestedLoopOfASessionHandlerDeletesTheSessionOnceItReturns)
{
    start();
    const OrvTelvane::IIceSessionPrx proxy = createSession();
    // The event is posted through a method of the concrete class, which the interface returned by
    // session() doesn't offer here.
    auto& made = dynamic_cast<Receiver::ReceiverSession&>(session());
    // Becomes null when the object is destroyed, so the test can watch for the deletion without
    // touching the session.
    const QPointer<QObject> alive(&made);
    Utilities::Testing::LogCapture log;
    bool aliveAfterLoop = false;
    int idAfterLoop = -1;
    // Declared outside the handler: a future from std::async waits in its destructor, and inside
    // the handler that would hold the UI thread until Destroy had ended.
    std::future<void> destroy;
    QObject::connect(&made, &Receiver::IReceiverSession::signalConnectTimeout, [&](Receiver::IReceiverSession& s) {
        destroy = std::async(std::launch::async, [&] { proxy->Destroy(); });
        // The nested loop. It runs until the log says that the deletion is put off, so the checks
        // that follow are made after the destroy has reached the session, not before.
        pumpUntil([&] { return log.anyLineHolds("is deleted once its handler on the stack has returned"); });
        aliveAfterLoop = !alive.isNull();
        // Reads through the reference the signal gave, as a real handler would after its box has
        // closed.
        idAfterLoop = s.getId();
    });
    // Posted as the connect thread posts it; without a connect thread the poster stops waiting at
    // once and asks for the receiver's deletion while the event is still to come.
    auto poster = std::async(std::launch::async, [&] {
        try {
            made.postCustomEvent(new Receiver::ConnectFailureConnectTimeoutEvent());
        } catch (const IceUtil::NullHandleException&) {
        }
    });
    // Delivers the event, which runs the handler and its nested loop, and afterwards the deletion.
    // From here on made must not be used.
    pumpUntil([&] { return alive.isNull(); });
    poster.get();
    destroy.get();
    EXPECT_TRUE(aliveAfterLoop);
    // The -1 it starts with would also remain if the handler had never run.
    EXPECT_GE(idAfterLoop, 0) << "the handler read its session after the loop";
    EXPECT_TRUE(m_application.director.deactivated.load());
}

// Another local user cannot prove the secret, but can open connections: they are closed, and
// the owner's controller is still served.
class AutomationConnectionsTest : public AutomationServantsTest {
protected:
    // In the constructor, since the base SetUp hands the value to the controls. The same 500
    // appears in the log line the test looks for.
    AutomationConnectionsTest() { m_proofTimeoutMs = 500; }
};

int portOf(const std::string& proxy)
{
    std::smatch match;
    return std::regex_search(proxy, match, std::regex("-p ([0-9]+)")) ? std::stoi(match[1]) : 0;
}

// Opens a plain TCP connection that sends nothing. The caller owns the descriptor and closes it;
// -1 means that the socket or the connection failed.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the peer has closed the socket (what it sent before is read and dropped).
bool closedByPeer(int fd)
{
    char buffer[256];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // 0 is an orderly end and an error such as a reset counts as closed too. EAGAIN only means
        // that nothing has arrived yet, and an interrupted read is left to the caller's next look.
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return true;
        }
        if (got < 0) {
            return false;
        }
    }
}

TEST_F(AutomationConnectionsTest, IdleConnectionsOfOthersAreClosedAndBounded)
{
    bool installed = true;
    // The first call opens the owner's connection and carries the secret over it, before the idle
    // connections crowd in.
    m_apps[0]->IsEventHandlerInstalled(installed);
    const Ice::ConnectionPtr owners = m_apps[0]->ice_getCachedConnection();
    ASSERT_TRUE(owners);

    Utilities::Testing::LogCapture log;
    const int port = portOf(m_proxyTexts[0]);
    ASSERT_GT(port, 0);
    std::vector<int> idle;
    // With the owner's connection these are nine more than the bound, so some are refused for
    // their number and others are left to run out their proof time. The log lines below show that
    // both happened.
    for (std::size_t i = 0; i < Receiver::IceAutomationControls::kMaxConnections + 8; ++i) {
        const int fd = connectTo(port);
        // Holds for the connections over the bound as well: the system completes a connect before
        // the server's program has looked at it, and the closing comes later.
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    EXPECT_TRUE(
        waitUntil([&] { return std::all_of(idle.begin(), idle.end(), [](int fd) { return closedByPeer(fd); }); }, 60s));
    EXPECT_TRUE(log.anyLineHolds("over the bound of"));
    EXPECT_TRUE(log.anyLineHolds("has not shown the run's secret within 500 ms"));
    for (int fd : idle) {
        ::close(fd);
    }

    // The owner's connection, which carried the secret, was kept and still serves.
    m_apps[0]->IsEventHandlerInstalled(installed);
    // The same connection object, so the owner was not cut off and silently connected again.
    EXPECT_EQ(m_apps[0]->ice_getCachedConnection(), owners);
    // Polled, as the gate may take note of the last closings a little after the sockets show them.
    // The one left is the owner's.
    EXPECT_TRUE(waitUntil([&] { return m_controls->gate().heldConnections() == 1; }, 30s));
}
