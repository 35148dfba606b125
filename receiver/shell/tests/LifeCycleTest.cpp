#include "receiver/shell/IceProperties.h"
#include "receiver/shell/ProgramEntry.h"
#include "receiver/shell/PropertySources.h"
#include "receiver/shell/ReceiverApplication.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "crestal/CrestalRegistry.h"
#include "platform/AppServices/AppServices.h"
#include "receiver/connection/ConnectExceptions.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/system/TouchPreference.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/testing/WaitUntil.h"

#include <Ice/Ice.h>

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

// The program's main makes the only Qt application of this process.
#include "utilities/testing/QtLeakSuppressions.inc"

namespace {

// A flag one thread raises and another waits for.
class Gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Handles one low-priority event on the UI thread.
class UiRequest : public QObject {
public:
    Gate handled;
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User) {
            return QObject::event(event);
        }
        handled.open();
        return true;
    }
};

struct LifeCycleState {
    Receiver::ReceiverApplication* application = nullptr;
    Gate disconnecting;
    UiRequest request;
    int disconnects = 0;
};

// An Ice dispatch that, once Ice is being stopped, needs the UI thread to answer: the UI thread
// reaches the request only if stopping Ice does not block it until every dispatch has ended.
class NeedsTheUiThread : public Ice::Object {
public:
    explicit NeedsTheUiThread(LifeCycleState& shared) : m_shared(shared) {}
    void ice_ping(const Ice::Current&) const override
    {
        QMetaObject::invokeMethod(
            &m_shared.request, [this] { m_shared.application->stop(); }, Qt::QueuedConnection);
        m_shared.disconnecting.wait();
        // Ice offers no notice of its shutdown to wait on; the flag is set as the UI thread asks
        // the communicator to stop, right before it would wait for this dispatch.
        while (!m_shared.application->communicator()->isShutdown()) {
            std::this_thread::yield();
        }
        QCoreApplication::postEvent(&m_shared.request, new QEvent(QEvent::User));
        m_shared.request.handled.wait();
    }

private:
    LifeCycleState& m_shared;
};

// A director that does nothing asked of it; the tests' directors override what they watch.
class QuietDirector : public Receiver::IUiDirector {
public:
    void showMainUI() override {}
    void activate() override {}
    void deactivate() override {}
    void disconnectAll() override {}
    bool refreshDirectoryModeHostNames() override { return true; }
    void connectAll() override {}
    int countAllSessions() const override { return 0; }
    void stopReceiver() override {}
    void hideSettingsWindow() override {}
    void showErrorDialogs() override {}
    void hideErrorDialogs() override {}
    void slotQuasiKey(int) override {}
    void slotQuasiMode(bool) override {}
    void handleVirtualMouseActivated(bool) override {}
    void showToolbar() override {}
    void hideToolbar() override {}
    ControlForm* getControlPanel() override { return nullptr; }
};

class TestDirector : public QuietDirector {
public:
    explicit TestDirector(LifeCycleState& shared) : m_shared(shared) {}
    ~TestDirector() override
    {
        if (m_client.joinable()) {
            m_client.join();
        }
        if (m_caller) {
            m_caller->destroy();
        }
    }
    void activate() override
    {
        const Ice::CommunicatorPtr communicator = m_shared.application->communicator();
        Ice::ObjectAdapterPtr adapter = communicator->createObjectAdapterWithEndpoints("Test", "tcp -h 127.0.0.1 -p 0");
        const Ice::ObjectPrx servant = adapter->add(new NeedsTheUiThread(m_shared), Ice::stringToIdentity("servant"));
        adapter->activate();
        m_caller = Ice::initialize();
        const Ice::ObjectPrx proxy = m_caller->stringToProxy(servant->ice_toString());
        m_client = std::thread([proxy] {
            try {
                proxy->ice_ping();
            } catch (const Ice::Exception&) {
            }
        });
    }
    void disconnectAll() override
    {
        ++m_shared.disconnects;
        // A second stop while the shutdown runs starts nothing.
        m_shared.application->stop();
        m_shared.disconnecting.open();
    }

private:
    LifeCycleState& m_shared;
    Ice::CommunicatorPtr m_caller;
    std::thread m_client;
};

class ExitCounter {
public:
    void slotExit() { ++count; }
    int count = 0;
};

TEST(ReceiverApplicationLifeCycleTest, ShutdownLetsAnIceDispatchThatWaitsOnTheUiThreadFinish)
{
    auto properties = Receiver::initializePropertiesSystem();
    LifeCycleState shared;
    ExitCounter exits;
    OrvUtils::CSlot<ExitCounter> slot(&exits, &ExitCounter::slotExit);
    int status = -1;
    {
        Receiver::ReceiverApplication application;
        shared.application = &application;
        application.signalExit.connect(slot);
        application.setDirectorFactory(
            [&](int, Receiver::IReceiverApplication&, bool, std::shared_ptr<Security::CertificateStore>) {
                return Receiver::IUiDirector::create(new TestDirector(shared));
            });
        Ice::InitializationData data;
        data.properties = Receiver::initIceProperties(*properties);
        char name[] = "receiverLifeCycleTests";
        char* argv[] = {name, nullptr};
        int argc = 1;
        status = application.main(argc, argv, data);
        EXPECT_FALSE(application.communicator());
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shared.disconnects, 1);
    EXPECT_EQ(exits.count, 1);
    PropertiesGlobalAccessor::ClearInstance();
}

// A director that only runs the test's hook when the application activates it, in the loop's
// place: the hook is on the UI thread right before the event loop starts.
class HookDirector : public QuietDirector {
public:
    explicit HookDirector(std::function<void()> onActivate) : m_onActivate(std::move(onActivate)) {}
    void activate() override { m_onActivate(); }

private:
    std::function<void()> m_onActivate;
};

// The program's main with the hook director; the exit status.
int runProgram(const std::function<void(Receiver::ReceiverApplication&)>& onActivate)
{
    auto properties = Receiver::initializePropertiesSystem();
    int status = -1;
    {
        Receiver::ReceiverApplication application;
        application.setDirectorFactory(
            [&](int, Receiver::IReceiverApplication&, bool, std::shared_ptr<Security::CertificateStore>) {
                return Receiver::IUiDirector::create(new HookDirector([&] { onActivate(application); }));
            });
        Ice::InitializationData data;
        data.properties = Receiver::initIceProperties(*properties);
        char name[] = "receiverLifeCycleTests";
        char* argv[] = {name, nullptr};
        int argc = 1;
        status = application.main(argc, argv, data);
    }
    PropertiesGlobalAccessor::ClearInstance();
    return status;
}

// Ends the event loop as the automation's Stop does, once the loop runs.
void exitOnceRunning(Receiver::ReceiverApplication& application)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&application] { application.exit(); }, Qt::QueuedConnection);
}

// Registered while the program runs; notes when the registry lets it go.
class RegistryProbe : public Crestal::CrestalObjectT<RegistryProbe> {
public:
    explicit RegistryProbe(bool& released) : m_released(released) {}
    ~RegistryProbe() override { m_released = true; }
    static inline std::string m_crestalName = "RegistryProbe";

private:
    bool& m_released;
};

TEST(ReceiverApplicationLifeCycleTest, RunBindsTheIceFacadeFirstAndReleasesTheRegistrysObjectsAtItsEnd)
{
    bool released = false;
    bool facadeBound = false;
    bool acceleratedAdapter = false;
    const int status = runProgram([&](Receiver::ReceiverApplication& application) {
        Receiver::IceFacade* facade = Receiver::IceFacade::Instance();
        facadeBound = facade->communicator() == application.communicator() &&
                      facade->certificateStore() == application.certificateStore() && facade->getAdapter() &&
                      !facade->getAdapter()->getEndpoints().empty();
        acceleratedAdapter = facade->getVessaAdapter() && facade->getVessaAdapter() != facade->getAdapter();
        Crestal::CrestalObjectT<RegistryProbe>::create(new RegistryProbe(released));
        exitOnceRunning(application);
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(facadeBound);
    EXPECT_TRUE(acceleratedAdapter);
    EXPECT_TRUE(released);
    EXPECT_FALSE(Crestal::CrestalRegistry::instance()->contains(Receiver::TouchPreference::m_crestalName));
}

// One event of its own type to one object, whose delivery throws outside the Qt application's
// notify, where the program's guard of event handlers does not reach: it escapes the event loop.
QObject* g_failingTarget = nullptr;
QEvent::Type g_failingType = QEvent::None;
int g_failures = 0;

bool failTheConnection(void** data)
{
    if (data[0] == g_failingTarget && static_cast<QEvent*>(data[1])->type() == g_failingType) {
        ++g_failures;
        throw Utilities::ConnectionFailureException("Connection failed.");
    }
    return false;
}

TEST(ReceiverApplicationLifeCycleTest, AConnectionFailureThatEscapesTheEventLoopDoesNotEndTheProgram)
{
    // Qt's own event dispatcher: the exception then travels through Qt's code only.
    ::setenv("QT_NO_GLIB", "1", 1);
    QObject target;
    g_failingTarget = &target;
    g_failingType = static_cast<QEvent::Type>(QEvent::registerEventType());
    ASSERT_TRUE(QInternal::registerCallback(QInternal::EventNotifyCallback, &failTheConnection));
    bool loopWentOn = false;
    const int status = runProgram([&](Receiver::ReceiverApplication& application) {
        QCoreApplication::postEvent(&target, new QEvent(g_failingType));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                loopWentOn = true;
                application.exit();
            },
            Qt::QueuedConnection);
    });
    QInternal::unregisterCallback(QInternal::EventNotifyCallback, &failTheConnection);
    EXPECT_EQ(g_failures, 1);
    EXPECT_TRUE(loopWentOn);
    EXPECT_EQ(status, 0);
}

} // namespace

// An interrupt during start-up whose queued quit is delivered before the event loop runs (start-up
// code that handles posted events): the program still ends, with status 0, instead of running on
// until the interrupt's bound ends it with status 1.
TEST(ReceiverApplicationLifeCycleTest, AnInterruptWhoseQuitWasDeliveredBeforeTheLoopStillEndsTheProgram)
{
    // As the program's main does: the interrupt reaches only the handler's own thread.
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
    bool handled = false;
    const int status = runProgram([&](Receiver::ReceiverApplication&) {
        // Made here: the program's start-up sets the log up anew.
        Utilities::Testing::LogCapture log(Utilities::Log::DEBUG);
        ::kill(::getpid(), SIGINT);
        handled = Utilities::Testing::waitUntil(
            [&] { return log.anyLineHolds("ZQApplication::shutdownOnInterruptCallback, signal: 2"); });
        QCoreApplication::processEvents();
    });
    EXPECT_TRUE(handled);
    EXPECT_EQ(status, 0);
}

// Each case has a process of its own, so nothing before it has touched what start-up sets.
TEST(ReceiverApplicationLifeCycleTest, TheFirstStartUpStepSwitchesOffAutomaticWindowTabbing)
{
    ASSERT_TRUE(MacPlatform::allowsAutomaticWindowTabbing()) << "the desktop's default";
    Receiver::prepareMainThread();
    EXPECT_FALSE(MacPlatform::allowsAutomaticWindowTabbing());
}

namespace libyuv {
extern "C" {
// The processor's code paths as the image library found them; 0 until it has looked.
extern int cpu_info_;
}
} // namespace libyuv

TEST(ReceiverApplicationLifeCycleTest, TheApplicationPicksTheImageCodePathsAsItIsBuilt)
{
    ASSERT_EQ(libyuv::cpu_info_, 0) << "the image library looked at the processor before the application";
    Receiver::ReceiverApplication application;
    EXPECT_NE(libyuv::cpu_info_, 0);
}
