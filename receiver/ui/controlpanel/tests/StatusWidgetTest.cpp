// The status line over the real control panel: the queue's order, work in progress that stays, the
// fade that clears the line and the busy indicator, label moves, a label that is gone; and the
// recent-list helper StringSet.
#include "receiver/ui/controlpanel/StatusWidget.h"
#include "receiver/ui/controlpanel/StringSet.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/controlpanel/ZqStatusEvent.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "receiver/director/contract/testing/RecordingUIDirector.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "utilities/testing/ProcessEventsUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using Receiver::StatusWidget;
using Utilities::Testing::processEventsUntil;

namespace {

// Runs the event loop for a while; false as soon as bad holds.
bool processWhileNot(const std::function<bool()>& bad, int forMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < forMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (bad()) {
            return false;
        }
        QTest::qWait(1);
    }
    return true;
}

class StatusWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        PropertiesGlobalAccessor::Initialize(m_table);
        // Short intervals: the cycle's order is what is tested, not its pace.
        StatusWidget::Timing timing;
        timing.showMs = 60;
        timing.fadeStepMs = 2;
        timing.pauseAfterFadeMs = 40;
        timing.fadeSteps = 5;
        StatusWidget::setTiming(timing);
        m_panel = std::make_unique<Receiver::ZqMainUI>(&m_director, nullptr);
        m_panel->show();
    }
    void TearDown() override
    {
        m_panel.reset();
        StatusWidget::setTiming(StatusWidget::Timing());
        PropertiesGlobalAccessor::ClearInstance();
    }

    StatusWidget& line() { return *m_panel->statusLine(); }
    QString shown() const { return m_panel->footerMessage->text(); }
    bool busy() const { return m_panel->preloader->isVisibleTo(m_panel.get()); }
    void add(const char* text, StatusMessageType type)
    {
        const ZqStatusEvent event(text, type);
        line().addStatusMessage(&event);
    }

    std::shared_ptr<Receiver::UserProperties> m_table = std::make_shared<Receiver::UserProperties>();
    Receiver::Testing::RecordingUIDirector m_director;
    std::unique_ptr<Receiver::ZqMainUI> m_panel;
};

TEST_F(StatusWidgetTest, WorkInProgressStaysOnTheLineUntilAFinalTextFollowsAndNeverFades)
{
    line().setBusy();
    add("Connecting to sender.example", STATUS_IN_PROGRESS);
    EXPECT_EQ(shown(), "Connecting to sender.example") << "shown at once";
    // Many ticks of the cycle pass: the text stays, nothing fades, the indicator stays on.
    EXPECT_TRUE(processWhileNot([&] { return shown() != "Connecting to sender.example" || line().isFading(); }, 600));
    EXPECT_TRUE(busy());

    // Work in progress gives way to what follows, one text per tick, and the final text ends it.
    add("Authenticating", STATUS_IN_PROGRESS);
    add("Authorizing", STATUS_IN_PROGRESS);
    add("Connected to sender.example", STATUS_FINAL);
    ASSERT_TRUE(processEventsUntil([&] { return shown() == "Connected to sender.example"; }));
    EXPECT_FALSE(busy()) << "a final text switches the busy indicator off";
    // Then the line fades and is cleared.
    EXPECT_TRUE(processEventsUntil([&] { return shown().isEmpty() && !line().isFading(); }));
    EXPECT_TRUE(processEventsUntil([&] { return !line().isTicking(); }))
        << "the cycle stops when there is nothing to show";
}

// Status lines name the host the user typed or a connection file gave; its markup is shown as typed.
TEST_F(StatusWidgetTest, AHostNameWithMarkupIsShownAsTyped)
{
    add("Connecting to <a href=\"http://elsewhere\"><b>sender</b></a>", STATUS_IN_PROGRESS);
    EXPECT_EQ(shown(), "Connecting to <a href=\"http://elsewhere\"><b>sender</b></a>");
    EXPECT_EQ(m_panel->footerMessage->textFormat(), Qt::PlainText);
}

TEST_F(StatusWidgetTest, QueuedTextsShowOnePerTickInOrder)
{
    // The ticks are run by hand here, so the order is seen whatever the machine's pace.
    StatusWidget::Timing slow;
    slow.showMs = 600000;
    StatusWidget::setTiming(slow);
    m_panel = std::make_unique<Receiver::ZqMainUI>(&m_director, nullptr);
    // Each add shows the head of the queue at once; a text of work in progress leaves the queue
    // only once another is behind it.
    QStringList seen;
    for (const auto& message :
         {std::make_pair("Connecting to a", STATUS_IN_PROGRESS), std::make_pair("Authenticating", STATUS_IN_PROGRESS),
          std::make_pair("Unable to Connect to Sender", STATUS_FINAL), std::make_pair("Disconnected ", STATUS_FINAL)}) {
        add(message.first, message.second);
        seen << shown();
    }
    for (int tick = 0; tick < 2; ++tick) {
        line().slotUpdateStatus();
        seen << shown();
    }
    const QStringList expected{"Connecting to a", "Connecting to a", "Authenticating", "Unable to Connect to Sender",
                               "Disconnected ",   "Disconnected "};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(line().isFading()) << "the tick after the last text starts the fade";
}

TEST_F(StatusWidgetTest, TheFadeClearsTheLineAndTheIndicatorAndHoldsBackWhatArrivesMeanwhile)
{
    // A long fade, so that a text surely arrives while it runs.
    StatusWidget::Timing timing = StatusWidget::timing();
    timing.fadeSteps = 40;
    timing.fadeStepMs = 10;
    StatusWidget::setTiming(timing);
    m_panel = std::make_unique<Receiver::ZqMainUI>(&m_director, nullptr);
    m_panel->show();
    QLabel other;
    line().setBusy();
    add("Authentication Failed", STATUS_FINAL);
    line().setBusy();
    ASSERT_TRUE(processEventsUntil([&] { return line().isFading(); }));
    add("Connecting to b", STATUS_IN_PROGRESS);
    line().setStatusLabel(&other);
    EXPECT_EQ(line().queuedMessages(), 1);
    EXPECT_EQ(line().statusLabel(), m_panel->footerMessage) << "a move waits for the fade to end";
    // The fade ends: the line is cleared and the busy indicator is off, before the held text shows.
    ASSERT_TRUE(processEventsUntil([&] { return !line().isFading(); }));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(busy());
    EXPECT_EQ(line().queuedMessages(), 1) << "the held text waits for the pause after the fade";
    ASSERT_TRUE(processEventsUntil([&] { return shown() == "Connecting to b"; })) << "shown after the pause";
    // The move comes with the next text, carrying what the line shows.
    add("Connected to b", STATUS_FINAL);
    EXPECT_EQ(line().statusLabel(), &other);
    EXPECT_EQ(other.text(), "Connecting to b");
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(processEventsUntil([&] { return other.text() == "Connected to b"; }));
}

TEST_F(StatusWidgetTest, ALabelMoveCarriesTheTextAndAGoneLabelDrawsNothing)
{
    add("Connecting to c", STATUS_IN_PROGRESS);
    auto* other = new QLabel;
    line().setStatusLabel(other);
    EXPECT_EQ(other->text(), "Connecting to c");
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(other->font().family(), "Helvetica");
    EXPECT_TRUE(other->font().italic());

    delete other;
    EXPECT_EQ(line().statusLabel(), nullptr);
    add("Connected to c", STATUS_FINAL);
    add("Disconnected from c", STATUS_FINAL);
    EXPECT_TRUE(processEventsUntil([&] { return line().queuedMessages() == 0; })) << "texts still leave the queue";
}

TEST(StringSetTest, MostRecentFirstWithoutDuplicates)
{
    const struct {
        const char* name;
        QStringList added;
        int removals;
        QStringList expected;
    } cases[] = {
        {"new items go to the front", {"a", "b", "c"}, 0, {"c", "b", "a"}},
        {"an equal item moves to the front", {"a", "b", "a"}, 0, {"a", "b"}},
        {"letter case makes another item", {"host", "HOST"}, 0, {"HOST", "host"}},
        {"removal drops the oldest", {"a", "b", "c"}, 1, {"c", "b"}},
        {"removal from an empty set does nothing", {}, 2, {}},
    };
    for (const auto& c : cases) {
        Receiver::StringSet set;
        for (const QString& item : c.added) {
            set.addItem(item);
        }
        for (int i = 0; i < c.removals; ++i) {
            set.removeItem();
        }
        EXPECT_EQ(set.items(), c.expected) << c.name;
    }
}

} // namespace
