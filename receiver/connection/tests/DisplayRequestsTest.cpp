/*
 * Runs Receiver::DisplayRequests against the simulator's display service and checks what reaches
 * the sender, what the caller gets back and what is logged. The tests set up a fake session and,
 * where needed, script the sender to drop, refuse or delay an operation, then make the request and
 * read the service's record of it. A layout goes out first, and a single size follows only when
 * the sender lacks or does not support layouts. Some answers arrive after the request has
 * returned, so those tests wait for the call, the log line or the callback before they compare.
 */
#include "receiver/connection/DisplayRequests.h"
#include "receiver/connection/testing/FakeDisplayRequestSession.h"
#include "receiver/connection/testing/FakeDisplaysInfo.h"
#include "receiver/connection/tests/SenderFixture.h"

#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ConnectionTesting::SenderFixture;
using OrvDisplayInt::DisplayProperties;
using OrvDisplayInt::Displays;
using Receiver::DisplayRequests;
using Utilities::Testing::LogCapture;

DisplayProperties display(int x, int y, int width, int height)
{
    DisplayProperties d;
    d.x = x;
    d.y = y;
    d.width = width;
    d.height = height;
    // Depth and rate are set to non-zero values here so that InternalDisplaysTest, which expects 0
    // for both, can tell that they are not carried over.
    d.bitsPerPixel = 32;
    d.refreshRate = 60;
    return d;
}

// Two 1920x1080 displays side by side, the second rotated.
Displays sideBySide()
{
    Displays displays{display(0, 0, 1920, 1080), display(1920, 0, 1920, 1080)};
    displays[1].orientation = 1;
    return displays;
}

// The display requests of one session against the simulator's display service over TLS.
class DisplayRequestsTest : public SenderFixture {
protected:
    // The base set-up has to come first, since the communicator and the simulator are used right
    // after it. The unchecked cast makes no remote call, so nothing has gone to the sender when a
    // test starts to script it.
    void SetUp() override
    {
        SenderFixture::SetUp();
        m_session.display = Sender::ISenderDisplayIntfPrx::uncheckedCast(
            m_communicator->stringToProxy("SenderDisplay:" + m_simulator->endpoint("ssl")));
    }

    // Builds the subject on the fixture's session, so a test can change m_session afterwards and
    // expect the next request to follow. The displays are captured by value because the function
    // is called after this one has returned, and it makes a new displays object whenever it is
    // called. A vanished index of -1 means that no display disappears.
    DisplayRequests requests(Displays local = sideBySide(), int vanished = -1)
    {
        return DisplayRequests(m_session,
                               [local, vanished] { return std::make_shared<VanishingDisplaysInfo>(local, vanished); });
    }

    FakeDisplayRequestSession m_session;
};

struct InsideCase {
    const char* name;
    int x, y, width, height;
    int vanished;
    std::vector<int> xs;
};

// GoogleTest finds this function by the type's namespace and uses it to print the parameter.
// Without it a failure message would show the struct's raw bytes.
void PrintTo(const InsideCase& row, std::ostream* out)
{
    *out << row.name;
}

class InternalDisplaysTest : public DisplayRequestsTest, public ::testing::WithParamInterface<InsideCase> {};

TEST_P(InternalDisplaysTest, AreTheActiveDisplaysWhollyInsideTheRectangle)
{
    const InsideCase& row = GetParam();
    LogCapture log(Utilities::Log::WARN);
    DisplayRequests subject = requests(sideBySide(), row.vanished);
    const Displays found = subject.getInternalDisplays(row.x, row.y, row.width, row.height);
    std::vector<int> xs;
    for (const auto& d : found) {
        // The two local displays differ in their left edge, so the list of x values tells which
        // were found and in what order.
        xs.push_back(d.x);
        EXPECT_TRUE(d.active);
        EXPECT_EQ(d.bitsPerPixel, 0);
        EXPECT_EQ(d.refreshRate, 0);
    }
    EXPECT_EQ(xs, row.xs);
    EXPECT_EQ(log.linesWith("No active display").size(), row.vanished >= 0 ? 1u : 0u);
}

// The displays span x from 0 to 1920 and from 1920 to 3840. A width of 3839 therefore loses the
// second by one pixel, and a rectangle from 10 to 3850 loses the first, which begins at 0. When
// the display at index 1 vanishes, the result is empty: the display at index 0 is not returned on
// its own.
INSTANTIATE_TEST_SUITE_P(Table, InternalDisplaysTest,
                         ::testing::Values(InsideCase{"Both", 0, 0, 3840, 1080, -1, {0, 1920}},
                                           InsideCase{"OnePixelShort", 0, 0, 3839, 1080, -1, {0}},
                                           InsideCase{"SecondOnly", 1920, 0, 1920, 1080, -1, {1920}},
                                           InsideCase{"PartlyInside", 10, 0, 3840, 1080, -1, {1920}},
                                           InsideCase{"None", 10, 10, 100, 100, -1, {}},
                                           InsideCase{"DisplayVanished", 0, 0, 3840, 1080, 1, {}}),
                         [](const ::testing::TestParamInfo<InsideCase>& info) { return std::string(info.param.name); });

// What the sender does with a layout, and what the receiver then sends.
struct LayoutCase {
    const char* name;
    Displays displays;
    std::function<void(SenderSimulator::SenderMain&)> script;
    // The number of layouts the service recorded, and below it the single sizes. A layout that is
    // refused still counts as 1, while a dropped operation leaves 0.
    std::size_t layouts;
    std::vector<std::pair<int, int>> sizes;
    // "", "NotAuthorized" or "NotSupported".
    const char* thrown;
};

void PrintTo(const LayoutCase& row, std::ostream* out)
{
    *out << row.name;
}

class LayoutRequestTest : public DisplayRequestsTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutRequestTest, FallsBackToOneSizeUnlessRefusedOutright)
{
    const LayoutCase& row = GetParam();
    // A row without a script holds an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (row.script) {
        row.script(sender());
    }
    DisplayRequests subject = requests();
    std::string thrown;
    try {
        subject.setDisplayResolution(row.displays);
    } catch (const Sender::DisplayResolutionNotAuthorizedException&) {
        thrown = "NotAuthorized";
    } catch (const Sender::DisplayResolutionNotSupportedException&) {
        thrown = "NotSupported";
    }
    EXPECT_EQ(thrown, row.thrown);
    const auto asked = sender().displayRequests();
    // This stops the test on a wrong count, since front() below needs at least one recorded
    // layout.
    ASSERT_EQ(asked.layouts.size(), row.layouts);
    if (row.layouts != 0) {
        ASSERT_EQ(asked.layouts.front().size(), row.displays.size());
        for (std::size_t i = 0; i < row.displays.size(); ++i) {
            EXPECT_EQ(asked.layouts.front()[i].x, row.displays[i].x);
            EXPECT_EQ(asked.layouts.front()[i].width, row.displays[i].width);
            EXPECT_EQ(static_cast<int>(asked.layouts.front()[i].orientation), row.displays[i].orientation);
        }
    }
    EXPECT_EQ(asked.sizes, row.sizes);
    // The session's view gets the layout once for a list with displays, even when the sender
    // refuses and the request throws. An empty list leaves the view alone.
    EXPECT_EQ(m_session.viewLayouts.size(), row.displays.empty() ? 0u : 1u);
}

// The sender answers the operation with "not supported", or with "not authorized".
void refuse(SenderSimulator::SenderMain& sender, const std::string& operation, bool notSupported)
{
    // The handler runs when the request arrives, after refuse has returned, so it holds its own
    // copy of the flag.
    sender.display().failWith(operation, [notSupported] {
        if (notSupported) {
            throw Sender::DisplayResolutionNotSupportedException();
        }
        throw Sender::DisplayResolutionNotAuthorizedException();
    });
}

// The single size reaches from the origin, or from a left edge below it, to the furthest right and
// bottom edge. Side by side, 1920 + 1920 gives 3840x1080. From -1280 to 1920 is 3200 wide, and the
// taller display gives 1080. One display at 100,100 of 800x600 gives 900x700. An empty list asks
// for 1x1.
const LayoutCase kLayoutCases[] = {
    {"Accepted", sideBySide(), nullptr, 1, {}, ""},
    {"OlderSender",
     sideBySide(),
     [](SenderSimulator::SenderMain& s) { s.dropOperations({"setDisplays"}); },
     0,
     {{3840, 1080}},
     ""},
    {"LayoutNotSupported",
     sideBySide(),
     [](SenderSimulator::SenderMain& s) { refuse(s, "setDisplays", true); },
     1,
     {{3840, 1080}},
     ""},
    {"LayoutNotAuthorized",
     sideBySide(),
     [](SenderSimulator::SenderMain& s) { refuse(s, "setDisplays", false); },
     1,
     {},
     "NotAuthorized"},
    {"SizeNotSupportedEither",
     sideBySide(),
     [](SenderSimulator::SenderMain& s) {
         // With the layout operation gone, the request moves on to the single size, and the
         // refusal of that one is what the caller gets.
         s.dropOperations({"setDisplays"});
         refuse(s, "setDisplayProperties", true);
     },
     0,
     {{3840, 1080}},
     "NotSupported"},
    {"EmptyList", {}, nullptr, 0, {{1, 1}}, ""},
    {"LeftOfTheOrigin",
     {display(-1280, 0, 1280, 1024), display(0, 0, 1920, 1080)},
     [](SenderSimulator::SenderMain& s) { s.dropOperations({"setDisplays"}); },
     0,
     {{3200, 1080}},
     ""},
    // The view anchors the sender's desktop at the origin, so the size is measured from there.
    {"AwayFromTheOrigin",
     {display(100, 100, 800, 600)},
     [](SenderSimulator::SenderMain& s) { s.dropOperations({"setDisplays"}); },
     0,
     {{900, 700}},
     ""},
};

INSTANTIATE_TEST_SUITE_P(Table, LayoutRequestTest, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The line is written where the sender's answer arrives, under the name of the request it answers.
TEST_F(DisplayRequestsTest, ARefusedLayoutIsLoggedWithEveryDisplaysSize)
{
    refuse(sender(), "setDisplays", true);
    LogCapture log(Utilities::Log::INFO);
    requests().setDisplayResolution(sideBySide());
    EXPECT_EQ(log.linesWith("Receiver::DisplayRequests::setDisplayResolution - Requested display resolution(s) "
                            "(1920x1080) (1920x1080) not supported for matching display layout (setDisplay)")
                  .size(),
              1u);
}

// Every line of a layout request bears the request's name: the count of displays it sends, and the
// failure when the session has no display proxy to send them on (the single size then fails too).
TEST_F(DisplayRequestsTest, ALayoutRequestsLinesBearItsName)
{
    LogCapture log(Utilities::Log::DEBUG);
    requests().setDisplayResolution(sideBySide());
    EXPECT_EQ(log.linesWith("Receiver::DisplayRequests::setDisplayResolution - Displays Found: 2").size(), 1u);

    m_session.display = nullptr;
    log.clear();
    // Without a proxy both the layout and the single size fail, yet the request returns normally:
    // the failure shows in the log and not as an exception.
    requests().setDisplayResolution(sideBySide());
    EXPECT_EQ(log.linesWith("Receiver::DisplayRequests::setDisplayResolution - Displays Found: 2").size(), 1u);
    const auto failures = log.linesWith("NullHandleException (setDisplay)");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures.front().find("WARN  - Receiver::DisplayRequests::setDisplayResolution - "), std::string::npos)
        << failures.front();
}

TEST_F(DisplayRequestsTest, ALayoutTooLargeForTheWireIsNotSupportedAndNotSent)
{
    sender().dropOperations({"setDisplays"});
    // The edges lie at -2000000000 and 2000000100, so the single size would be 4000000100 wide.
    // That is more than a 32-bit int can hold (2147483647), and the request ends before anything
    // is sent.
    const Displays huge{display(-2000000000, 0, 100, 100), display(2000000000, 0, 100, 100)};
    EXPECT_THROW(requests().setDisplayResolution(huge), Sender::DisplayResolutionNotSupportedException);
    EXPECT_TRUE(sender().displayRequests().sizes.empty());
}

// A sender that answers the layout after a second and a half is slow, not failing: the layout is
// its answer and no single size follows it, whether the caller waits (an automation request's
// thread) or asks and is told later (the UI thread, which the request does not hold).
TEST_F(DisplayRequestsTest, ALayoutAnsweredLateIsTheAnswerAndNoSizeFollows)
{
    // The error time the session's proxies carry.
    m_session.display = Sender::ISenderDisplayIntfPrx::uncheckedCast(m_session.display->ice_invocationTimeout(9000));
    // The delay stays well below the 9000 ms invocation time-out set above, so the late answer
    // arrives as an answer and not as a time-out.
    sender().display().delay("setDisplays", 1500ms);
    DisplayRequests subject = requests();
    auto start = std::chrono::steady_clock::now();
    subject.setDisplayResolution(sideBySide());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_EQ(sender().displayRequests().layouts.size(), 1u);
    EXPECT_TRUE(sender().displayRequests().sizes.empty());

    // The promise is shared because std::function needs a callable that can be copied, which a
    // promise is not. It also stays alive for a late answer if an assertion ends the test early.
    auto ended = std::make_shared<std::promise<std::exception_ptr>>();
    std::future<std::exception_ptr> end = ended->get_future();
    start = std::chrono::steady_clock::now();
    subject.requestDisplayResolution(sideBySide(), [ended](std::exception_ptr refusal) { ended->set_value(refusal); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "the request waited for the sender";
    ASSERT_EQ(end.wait_for(20s), std::future_status::ready);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms);
    // A null exception pointer is how the callback reports that the sender took the layout.
    EXPECT_FALSE(end.get());
    EXPECT_EQ(sender().displayRequests().layouts.size(), 2u);
    EXPECT_TRUE(sender().displayRequests().sizes.empty());
    EXPECT_EQ(m_session.viewLayouts.size(), 2u);
}

// What the sender answers reaches the asking caller as the waiting form throws it.
TEST_F(DisplayRequestsTest, AnAskedRequestEndsWithTheRefusalTheWaitingFormThrows)
{
    refuse(sender(), "setDisplays", false);
    auto ended = std::make_shared<std::promise<std::exception_ptr>>();
    std::future<std::exception_ptr> end = ended->get_future();
    requests().requestDisplayResolution(sideBySide(),
                                        [ended](std::exception_ptr refusal) { ended->set_value(refusal); });
    // The bounded wait comes before get(), which would block forever if the callback never ran.
    ASSERT_EQ(end.wait_for(20s), std::future_status::ready);
    const std::exception_ptr refusal = end.get();
    ASSERT_TRUE(refusal);
    EXPECT_THROW(std::rethrow_exception(refusal), Sender::DisplayResolutionNotAuthorizedException);
    EXPECT_TRUE(sender().displayRequests().sizes.empty());
}

struct ExperienceCase {
    const char* name;
    const char* mode;
    bool connected;
    bool overrideInstalled;
    bool senderLacksIt;
    std::vector<int> sent;
    bool supported;
    int notSupported;
};

void PrintTo(const ExperienceCase& row, std::ostream* out)
{
    *out << row.name;
}

class ExperienceModeTest : public DisplayRequestsTest, public ::testing::WithParamInterface<ExperienceCase> {};

TEST_P(ExperienceModeTest, IsSentOnlyWhenItApplies)
{
    const ExperienceCase& row = GetParam();
    m_session.connected = row.connected;
    m_session.overrideInstalled = row.overrideInstalled;
    if (row.senderLacksIt) {
        sender().dropOperations({"setExperienceMode"});
    }
    LogCapture log(Utilities::Log::DEBUG);
    DisplayRequests subject = requests();
    subject.setExperienceMode(QString::fromLatin1(row.mode));
    // What the session sees until the sender answers: supported, as a sender that takes the mode
    // leaves it.
    if (!row.sent.empty() || row.senderLacksIt) {
        EXPECT_TRUE(subject.isExperienceModeSupported());
    }
    if (!row.sent.empty()) {
        // The request returns before the sender has answered, so the test waits for the call to
        // arrive before it reads the recorded modes.
        ASSERT_TRUE(sender().display().waitForCall("setExperienceMode"));
    }
    // Only a sender without the operation has an answer with effects, applied on the session's
    // thread.
    if (row.senderLacksIt) {
        // The sender's answer does not touch the session by itself. The notification count stays 0
        // until applyAnswer runs the waiting answer, and only then does the mode turn unsupported.
        EXPECT_EQ(m_session.notSupported, 0);
        ASSERT_TRUE(m_session.applyAnswer());
    }
    EXPECT_EQ(sender().displayRequests().modes, row.sent);
    EXPECT_EQ(subject.isExperienceModeSupported(), row.supported);
    EXPECT_EQ(m_session.notSupported, row.notSupported);
    // Of the rows, only the lower-case name meets this condition. A missing connection also leaves
    // the mode unsupported, but writes no such line.
    EXPECT_EQ(log.linesWith("invalid experience mode").size(),
              row.connected && row.sent.empty() && !row.supported && !row.senderLacksIt ? 1u : 0u);
}

// Mode names are matched with their case and go out as 0, 1 or 2. With the override installed
// nothing is sent, yet the mode still counts as supported; without a connection nothing is sent
// and it does not.
INSTANTIATE_TEST_SUITE_P(
    Table, ExperienceModeTest,
    ::testing::Values(ExperienceCase{"Fixed", "FixedImageQuality", true, false, false, {0}, true, 0},
                      ExperienceCase{"AdjustImageQuality", "AdjustImageQuality", true, false, false, {1}, true, 0},
                      ExperienceCase{"AdjustBandwidth", "AdjustBandwidth", true, false, false, {2}, true, 0},
                      ExperienceCase{"LowerCaseIsInvalid", "adjustimagequality", true, false, false, {}, false, 0},
                      ExperienceCase{"ExtensionOwnsTheVideo", "AdjustBandwidth", true, true, false, {}, true, 0},
                      ExperienceCase{"NotConnected", "AdjustBandwidth", false, false, false, {}, false, 0},
                      ExperienceCase{"OlderSender", "AdjustBandwidth", true, false, true, {}, false, 1}),
    [](const ::testing::TestParamInfo<ExperienceCase>& info) { return std::string(info.param.name); });

TEST_F(DisplayRequestsTest, ExperienceValuesGoUnchangedAndOnlyWhenTheyApply)
{
    DisplayRequests subject = requests();
    subject.setMinimumImageQuality(20);
    subject.setMinimumUpdateRate(30);
    subject.setDesiredBandwidth(-5);
    // The override and the connection are looked up at the time of a call, not when the subject is
    // made. Both values of 99 must therefore be missing from the record, while -5 above passes
    // through without a range check.
    m_session.overrideInstalled = true;
    subject.setMinimumImageQuality(99);
    m_session.overrideInstalled = false;
    m_session.connected = false;
    subject.setMinimumUpdateRate(99);
    for (const char* operation : {"setMinimumImageQuality", "setMinimumUpdateRate", "setDesiredBandwidth"}) {
        ASSERT_TRUE(sender().display().waitForCall(operation)) << operation;
    }
    const auto asked = sender().displayRequests();
    EXPECT_EQ(asked.qualities, std::vector<int>{20});
    EXPECT_EQ(asked.rates, std::vector<int>{30});
    EXPECT_EQ(asked.bandwidths, std::vector<int>{-5});
}

TEST_F(DisplayRequestsTest, AnOlderSendersMissingValueOperationsAreNoFailure)
{
    sender().dropOperations({"setMinimumImageQuality", "setMinimumUpdateRate"});
    LogCapture log(Utilities::Log::DEBUG);
    DisplayRequests subject = requests();
    EXPECT_NO_THROW(subject.setMinimumImageQuality(20));
    EXPECT_NO_THROW(subject.setMinimumUpdateRate(30));
    // The answers arrive after the calls have returned. The wait makes sure that both lines are
    // there, and the count after it that there are no more.
    EXPECT_TRUE(log.waitForLines("interface does not exist", 2));
    EXPECT_EQ(log.linesWith("interface does not exist").size(), 2u);
    m_session.display = nullptr;
    EXPECT_NO_THROW(subject.setDesiredBandwidth(1));
    EXPECT_EQ(log.linesWith("Unable to set the desired bandwidth ").size(), 1u);
}

} // namespace
