#include "receiver/ui/receiver/QProperty.h"
#include "receiver/ui/receiver/PostObject.h"
#include "receiver/ui/receiver/QApplicationPoster.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/testing/LogCapture.h"
#include "utilities/CustomEvent.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using Receiver::UserProperties;
using Utilities::IProperty;
using Utilities::QProperty;

namespace {

// Generous: the machine may be loaded, and nothing here waits unless a signal is due.
constexpr int SIGNAL_WAIT_MS = 10000;

class QPropertyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        m_property = m_table.getQProperty("Network.Port");
        ASSERT_NE(m_property, nullptr);
    }

    // Delivers every event already posted, without waiting for new ones.
    static void drainEvents() { QCoreApplication::sendPostedEvents(); }

    UserProperties m_table;
    std::shared_ptr<QProperty> m_property;
};

TEST_F(QPropertyTest, AChangeIsAnnouncedAfterTheSettingCallReturnsNeverInsideIt)
{
    int emittedDuringSet = -1;
    int emissions = 0;
    bool insideSet = false;
    QObject::connect(m_property.get(), &QProperty::signalModified, [&](const QProperty& announced) {
        EXPECT_EQ(&announced, m_property.get());
        if (insideSet) {
            emittedDuringSet = emissions;
        }
        ++emissions;
    });
    insideSet = true;
    m_property->setValue("5000", IProperty::USER_INTERACTION);
    m_property->slotSetValueAsInt(5001, IProperty::USER_INTERACTION);
    insideSet = false;
    EXPECT_EQ(emissions, 0);
    drainEvents();
    EXPECT_EQ(emissions, 2);
    EXPECT_EQ(emittedDuringSet, -1);

    m_property->setValue("5001", IProperty::USER_INTERACTION);
    drainEvents();
    EXPECT_EQ(emissions, 2) << "the value it already had is no change";
}

TEST_F(QPropertyTest, AChangeOnAWorkerThreadIsSignalledOnTheUiThread)
{
    QSignalSpy spy(m_property.get(), SIGNAL(signalModified(const Utilities::QProperty&)));
    ASSERT_TRUE(spy.isValid());
    std::atomic<QThread*> signalThread{nullptr};
    QObject::connect(m_property.get(), &QProperty::signalModified,
                     [&](const QProperty&) { signalThread = QThread::currentThread(); });

    std::thread worker([this] { m_property->setValue("6000", IProperty::USER_INTERACTION); });
    worker.join();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(m_property->getValue(), "6000");

    ASSERT_TRUE(spy.wait(SIGNAL_WAIT_MS));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(signalThread.load(), QCoreApplication::instance()->thread());
}

TEST_F(QPropertyTest, BlockedSignalsStayUnannouncedAfterUnblocking)
{
    QSignalSpy spy(m_property.get(), SIGNAL(signalModified(const Utilities::QProperty&)));
    m_property->blockPropertySignals(true);
    m_property->setValue("7000", IProperty::USER_INTERACTION);
    m_property->blockPropertySignals(false);
    drainEvents();
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(QPropertyTest, AMutabilityChangeIsAnnouncedByThePropertyAndItsCompanion)
{
    const auto wrapper = m_table.getQProperty("Network.Port.IsMutable");
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper, m_property->getMutableWrapper());
    QSignalSpy propertySpy(m_property.get(), SIGNAL(signalModified(const Utilities::QProperty&)));
    QSignalSpy wrapperSpy(wrapper.get(), SIGNAL(signalModified(const Utilities::QProperty&)));

    m_table.setPropertyValue("Network.Port.IsMutable", "0", IProperty::ADMIN_CONFIG);
    drainEvents();
    EXPECT_EQ(propertySpy.count(), 1);
    EXPECT_EQ(wrapperSpy.count(), 1);
    EXPECT_EQ(wrapper->getValue(), "0");

    // Setting the companion sets the owner's mutability, under the owner's source rules.
    EXPECT_THROW(wrapper->slotSetValueAsBool(true, IProperty::USER_INTERACTION), Utilities::Exception);
    EXPECT_FALSE(m_property->isMutable());
    wrapper->slotSetValueAsBool(true, IProperty::ADMIN_CONFIG);
    EXPECT_TRUE(m_property->isMutable());
    EXPECT_EQ(wrapper->getValue(), "1");
}

TEST_F(QPropertyTest, TypedReadsFallBackToTheDefaultWithOneWarning)
{
    LogCapture log(Utilities::Log::DEBUG);
    m_property->setValue("not a number", IProperty::CODE);
    EXPECT_EQ(m_property->slotGetValueAsInt(), 42966);
    EXPECT_EQ(log.linesWith("The property value seems to be invalid").size(), 1u);
    EXPECT_EQ(m_property->getValue(), "not a number");

    auto bad = m_table.getQProperty("WindowMode");
    EXPECT_THROW(bad->getValueAs<int>(), Utilities::Exception);

    const auto boolean = m_table.getQProperty("IsSnapEnabled");
    log.clear();
    for (const auto& text : {"yes", "TRUE", "1", "0"}) {
        boolean->setValue(text, IProperty::CODE);
        EXPECT_EQ(boolean->slotGetValueAsBool(), std::string(text) == "TRUE" || std::string(text) == "1") << text;
    }
    EXPECT_TRUE(log.linesWith("WARN").empty());

    m_property->slotSetValueAsIntVector({1, 2, 3}, IProperty::CODE);
    EXPECT_EQ(m_property->slotGetValueAsIntVector(), (std::vector<int>{1, 2, 3}));
}

TEST_F(QPropertyTest, IsUserSpecifiedOnlyAfterASourceOtherThanTheDefault)
{
    EXPECT_FALSE(m_property->isUserSpecified());
    m_property->slotSetValue(QString("1234"), IProperty::COMMANDLINE);
    EXPECT_TRUE(m_property->isUserSpecified());
    EXPECT_EQ(m_property->slotGetValueAsQString(), QString("1234"));
}

TEST_F(QPropertyTest, MetaObjectNamesAndCasts)
{
    EXPECT_STREQ(m_property->metaObject()->className(), "Utilities::QProperty");
    EXPECT_EQ(m_property->qt_metacast("Property"), static_cast<Utilities::Property*>(m_property.get()));
}

class RecordingPostObject : public Utilities::PostObject {
public:
    std::atomic<QThread*> handledOn{nullptr};
    std::atomic<int> handledCount{0};

protected:
    void handlePostedEvent(QEvent*) override
    {
        handledOn = QThread::currentThread();
        ++handledCount;
    }
};

struct PokeEvent : Utilities::CustomEvent<PokeEvent> {};

// Runs the UI thread's events until done is set or the deadline passes.
void serveUiUntil(const std::atomic<bool>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SIGNAL_WAIT_MS);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// Waits, without serving the UI thread's events, until a thread waits for a post to the object.
bool awaitPoster(const Utilities::PostObject& object)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SIGNAL_WAIT_MS);
    while (!object.isAwaited() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    return object.isAwaited();
}

// A thread that posts once and reports what postToUIThread returned.
class Poster {
public:
    explicit Poster(Utilities::PostObject* object)
        : m_thread([this, object] {
              m_handled = Receiver::QApplicationPoster::postToUIThread(new PokeEvent, object);
              m_returned = true;
          })
    {
    }
    ~Poster()
    {
        // A poster that never returned cannot be joined; leaving it blocked lets the test report.
        if (m_returned) {
            m_thread.join();
        } else {
            m_thread.detach();
        }
    }
    bool returnedWithin(std::chrono::milliseconds bound) const
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!m_returned && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        return m_returned;
    }
    bool handled() const { return m_handled; }

private:
    std::atomic<bool> m_returned{false};
    std::atomic<bool> m_handled{false};
    std::thread m_thread;
};

TEST_F(QPropertyTest, PosterRunsTheEventOnTheUiThreadAndWaitsForIt)
{
    RecordingPostObject local;
    EXPECT_TRUE(Receiver::QApplicationPoster::postToUIThread(new PokeEvent, &local));
    EXPECT_TRUE(local.isHandled());

    RecordingPostObject* remote = nullptr;
    std::atomic<bool> returned{false};
    std::vector<int> countAfterPost;
    std::vector<bool> results;
    std::thread worker([&] {
        auto* object = new RecordingPostObject;
        remote = object;
        // The same object serves one post after another; each waits for its own event.
        for (int i = 0; i < 3; ++i) {
            results.push_back(Receiver::QApplicationPoster::postToUIThread(new PokeEvent, object));
            countAfterPost.push_back(object->handledCount);
        }
        returned = true;
    });
    serveUiUntil(returned);
    worker.join();
    ASSERT_TRUE(returned);
    EXPECT_EQ(results, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(countAfterPost, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(remote->handledOn.load(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(remote->isHandled());
    delete remote;
}

TEST_F(QPropertyTest, APostEndsUnhandledWhenItsObjectIsDestroyed)
{
    auto* object = new RecordingPostObject;
    Poster poster(object);
    ASSERT_TRUE(awaitPoster(*object));
    delete object;
    ASSERT_TRUE(poster.returnedWithin(std::chrono::milliseconds(SIGNAL_WAIT_MS)));
    EXPECT_FALSE(poster.handled());
    QCoreApplication::processEvents();
}

TEST_F(QPropertyTest, APostEndsUnhandledWhenTheEventLoopQuits)
{
    RecordingPostObject object;
    std::unique_ptr<Poster> poster;
    // The post arrives while the loop is already on its way out: it is never delivered by it.
    QTimer::singleShot(0, [&] {
        QCoreApplication::quit();
        poster = std::make_unique<Poster>(&object);
        EXPECT_TRUE(awaitPoster(object));
    });
    QCoreApplication::exec();
    ASSERT_TRUE(poster);
    ASSERT_TRUE(poster->returnedWithin(std::chrono::milliseconds(SIGNAL_WAIT_MS)));
    EXPECT_FALSE(poster->handled());
    EXPECT_EQ(object.handledCount.load(), 0);
    // The event is still queued; a later loop delivers it to a reusable object, waking nobody.
    QCoreApplication::sendPostedEvents(&object);
    EXPECT_EQ(object.handledCount.load(), 1);
}

} // namespace
