/*
 * Runs the two Qt application classes on a real event loop and checks what their event handling
 * leaves behind. The notify tests give an object an event whose handler throws, then read the
 * captured log; the detector tests queue file-open and activation events and look at the
 * detector's state once exec() has returned. Each test builds its own application over the same
 * argument globals, and Qt allows one application object at a time, so it has to be gone before
 * the next test starts.
 */
#include "receiver/shell/Application.h"
#include "receiver/globals/Globals.h"
#include "receiver/shell/AutoLaunchDetectorApplication.h"

#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"

#include <Ice/LocalException.h>
#include <QFileOpenEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using Utilities::Testing::LogCapture;

namespace {

// Qt takes argc by reference and goes on using argv, so both must outlive every application
// object; locals of a helper would not do.
int g_argc = 1;
char g_name[] = "receiverApplicationTests";
char* g_argv[] = {g_name, nullptr};

// Throws from its event handler whatever it is given.
class Thrower : public QObject {
public:
    explicit Thrower(std::function<void()> toss) : m_toss(std::move(toss)) {}
    bool event(QEvent* event) override
    {
        // Only the tests' own event type throws. Anything else Qt delivers goes to QObject, so the
        // number of log lines equals the number of User events sent.
        if (event->type() == QEvent::User) {
            m_toss();
        }
        return QObject::event(event);
    }

private:
    std::function<void()> m_toss;
};

struct ThrowCase {
    // Also the suffix of the generated test's name, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    std::function<void()> toss;
    std::string line;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ThrowCase.
void PrintTo(const ThrowCase& c, std::ostream* out)
{
    *out << c.name;
}

class ApplicationNotifyTest : public ::testing::TestWithParam<ThrowCase> {};

} // namespace

TEST_P(ApplicationNotifyTest, AnExceptionFromAHandlerIsLoggedOnceAndTheLoopGoesOn)
{
    // Must exist before the event is sent: sendEvent goes through the notify of the current
    // application object.
    Receiver::Application application(g_argc, g_argv);
    EXPECT_EQ(Receiver::Globals::APPLICATION_PATH, QCoreApplication::applicationDirPath().toStdString());
    Thrower thrower(GetParam().toss);
    LogCapture capture(Utilities::Log::ERROR);
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ERROR - " + GetParam().line + "\n"), std::string::npos) << lines[0];

    // The loop still runs after a throwing handler.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    // Ends exec() by itself, after the posted event has had its turn.
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // One line from sendEvent and one from the loop.
    EXPECT_EQ(capture.lines().size(), 2u);
}

// 42 belongs to no exception class, so only a catch-all handler can produce its line.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ApplicationNotifyTest,
    ::testing::Values(
        ThrowCase{"Ice", [] { throw Ice::ConnectionRefusedException("Here.cpp", 12); },
                  "Application::notify : Ice::Exception : Here.cpp:12: ::Ice::ConnectionRefusedException"},
        ThrowCase{"Utilities", [] { throw Utilities::Exception("X::y - broken"); },
                  "Application::notify : Utilities::Exception : X::y - broken"},
        ThrowCase{"Standard", [] { throw std::runtime_error("bad"); }, "Application::notify : std::exception : bad"},
        ThrowCase{"Other", [] { throw 42; }, "Application::notify : Unknown Error"}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.name); });

TEST(AutoLaunchDetector, WithoutActivationTheLoopEndsAfterTheBoundedWaitWithNoFile)
{
    AutoLaunchDetectorApplication detector(g_argc, g_argv, std::chrono::milliseconds(50));
    EXPECT_EQ(detector.exec(), 0);
    EXPECT_FALSE(detector.wasActivated());
    EXPECT_TRUE(detector.autoLaunchFile.isEmpty());
}

// This desktop sends no activation: with the platform's wait the loop takes the events already
// queued and ends, before a timer of a second can fire.
TEST(AutoLaunchDetector, WithThePlatformsWaitTheLoopTakesTheQueuedEventsAndEnds)
{
    AutoLaunchDetectorApplication detector(g_argc, g_argv);
    bool waited = false;
    QTimer::singleShot(1000, &detector, [&waited] { waited = true; });
    QCoreApplication::postEvent(&detector, new QFileOpenEvent(QStringLiteral("/queued.telvane")));
    EXPECT_EQ(detector.exec(), 0);
    EXPECT_FALSE(waited) << "start-up waited for an activation this desktop never sends";
    EXPECT_FALSE(detector.wasActivated());
    EXPECT_EQ(detector.autoLaunchFile, QStringLiteral("/queued.telvane"));
}

TEST(AutoLaunchDetector, FileOpensBeforeActivationLeaveTheLaterPath)
{
    LogCapture capture(Utilities::Log::INFO);
    // A wait far longer than the test's timeout: only the activation can end this loop.
    AutoLaunchDetectorApplication detector(g_argc, g_argv, std::chrono::hours(1));
    // Posted events arrive in posting order. Activation comes last because it ends the loop, and
    // both paths must have been taken by then.
    QCoreApplication::postEvent(&detector, new QFileOpenEvent(QStringLiteral("/first.telvane")));
    QCoreApplication::postEvent(&detector, new QFileOpenEvent(QStringLiteral("/second.telvane")));
    QCoreApplication::postEvent(&detector, new QEvent(QEvent::ApplicationActivate));
    EXPECT_EQ(detector.exec(), 0);
    EXPECT_TRUE(detector.wasActivated());
    EXPECT_EQ(detector.autoLaunchFile, QStringLiteral("/second.telvane"));
    EXPECT_EQ(capture.linesWith("AutoLaunchDetectorApplication::event - Autolaunch detected from ").size(), 2u);
    EXPECT_TRUE(capture.anyLineHolds("Autolaunch detected from /second.telvane\n"));
}
