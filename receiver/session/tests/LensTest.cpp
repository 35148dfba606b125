// The session's lens on a raw primary surface: which pixels turn black for each change of the
// lens, how often signalLensModified fires, the bounding box of what a sender announces
// (hostile values included), and the fetch from the simulated sender.
#include "receiver/session/tests/SenderSessionFixture.h"

#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Rendering/Surfaces/VideoFrameResource.h"

#include <QRect>
#include <QSignalSpy>

#include <climits>
#include <cstring>
#include <functional>

namespace SessionTesting {
namespace {

using LegacyProtocol::LensViewport;
using Receiver::IReceiverSession;
using Receiver::ReceiverSession;
using Utilities::Rendering::IRenderResource;
using Utilities::Rendering::RawSurface;
using Utilities::Rendering::VideoFrameResource;
using Utilities::Rendering::VideoFrameResourceCreationParams;

// The pixel checks compare whole 32-bit words. Both values have an alpha byte of 255, so a pixel
// merely zeroed to 0x00000000 counts as wrong, not as black.
constexpr unsigned int kWhite = 0xffffffffu;
constexpr unsigned int kBlack = 0xff000000u;

// The casts suit the unsigned creation parameters. A negative size would turn into a huge one, so
// callers must pass positive sizes.
std::shared_ptr<IRenderResource> rawSurface(int width, int height)
{
    auto surface = std::make_shared<VideoFrameResource>(std::make_shared<VideoFrameResourceCreationParams>(
        RawSurface, static_cast<unsigned int>(width), static_cast<unsigned int>(height), nullptr));
    surface->setAttributes(surface->getAttributes());
    return surface;
}

// White is the baseline of the pixel check: whatever the action under test does not blacken has to
// read back as 0xffffffff.
void paintWhite(IRenderResource& surface)
{
    surface.fill(Utilities::Rendering::Color{255, 255, 255, 255});
}

// Every pixel that is black and should not be, or is not and should be, as text (at most a few).
std::string wrongPixels(IRenderResource& surface, const std::vector<QRect>& black)
{
    // The scan covers the size the surface itself reports, so painting is checked over the whole
    // surface and not just near the expected rectangles.
    const auto attributes = surface.getAttributes();
    std::string faults;
    int count = 0;
    for (int y = 0; y < static_cast<int>(attributes.height); ++y) {
        // Rows are stepped by the surface's own bytes per line, which may exceed width * 4. The
        // row number is widened first so that the product is not worked out in int.
        const unsigned char* line = surface.getBits() + static_cast<std::size_t>(y) * surface.getBytesPerLine();
        for (int x = 0; x < static_cast<int>(attributes.width); ++x) {
            unsigned int value = 0;
            // Copying the four bytes reads the pixel without assuming that the row is aligned for
            // an unsigned int.
            std::memcpy(&value, line + x * 4, 4);
            bool wanted = false;
            for (const QRect& rect : black) {
                // The expected black area is the union of the rectangles, so they may touch or
                // overlap. QRect counts whole pixels: QRect(0, 0, 5, 10) holds x 0 to 4 and y 0 to
                // 9.
                wanted = wanted || rect.contains(x, y);
            }
            // The count goes up for each mismatch, because the && reaches it only when the pixel
            // differs; the limit of 4 holds back just the text. With 100 wrong pixels the result
            // says 100 and lists the first four.
            if (value != (wanted ? kBlack : kWhite) && count++ < 4) {
                faults += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
            }
        }
    }
    // An empty string means a full match, so a test that compares with "" prints the count and the
    // first coordinates when it fails.
    return count == 0 ? std::string() : std::to_string(count) + " wrong pixels, first " + faults;
}

class LensFixture : public SessionFixture {
protected:
    // Gives the display model a desktop and a primary surface of the same size before the session
    // is made. With equal sizes, a lens cut to the desktop is also cut to the pixels that
    // wrongPixels scans.
    ReceiverSession& sessionOnDesktop(int width, int height)
    {
        m_displayModel->resolution.resolution = QSize(width, height);
        m_surface = rawSurface(width, height);
        m_displayModel->decoder.surface = m_surface;
        return makeSession();
    }
    // The same object the display model's decoder holds, so a test paints and reads the very
    // pixels the session draws on.
    std::shared_ptr<IRenderResource> m_surface;
};

// One row of the painting table: a desktop, a preparation, the one change under test and what that
// change must leave behind.
struct LensCase {
    const char* name;
    int width;
    int height;
    // Runs before the surface is painted white and the signals are counted.
    std::function<void(ReceiverSession&)> before;
    // Only the painting and the signals of this step are measured.
    std::function<void(ReceiverSession&)> action;
    // In desktop coordinates. Everything outside these must stay white, so an empty list demands
    // that the action paints nothing at all.
    std::vector<QRect> black;
    int lensSignals;
    bool enabledAfter;
};
// GoogleTest finds this overload by the argument's type and prints the row's name in its messages;
// without it a struct like this would be shown as raw bytes.
void PrintTo(const LensCase& row, std::ostream* out)
{
    *out << row.name;
}

// LensFixture is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base.
class LensPaintingTest : public LensFixture, public ::testing::WithParamInterface<LensCase> {};

TEST_P(LensPaintingTest, BlackensExactlyWhatTheLensNoLongerShows)
{
    const LensCase& row = GetParam();
    ReceiverSession& session = sessionOnDesktop(row.width, row.height);
    // A row may give nullptr here, and calling an empty std::function would throw.
    if (row.before) {
        row.before(session);
    }
    // Must follow the preparation: a row that enables the lens beforehand has already blackened
    // pixels, and those would be blamed on the action.
    paintWhite(*m_surface);
    // Made after the preparation so that its signals are left out. The spy records at the moment
    // of emission, so the count can be read right after the action without running the event loop.
    QSignalSpy modified(&session, &IReceiverSession::signalLensModified);
    row.action(session);
    EXPECT_EQ(wrongPixels(*m_surface, row.black), "");
    EXPECT_EQ(modified.count(), row.lensSignals);
    EXPECT_EQ(session.isLensEnabled(), row.enabledAfter);
}

// Position, then size: it covers 100 to 299 on both axes.
const std::vector<LensViewport> kSquare{{100, 100, 200, 200}};

// In the first row the four bands surround the 200 by 200 square without overlapping: 100 rows
// above, 100 columns to the left, 1920 - 300 = 1620 columns to the right and 1080 - 300 = 780 rows
// below.
INSTANTIATE_TEST_SUITE_P(Cases, LensPaintingTest,
                         ::testing::Values(LensCase{"EnablingLeavesOnlyTheSquare",
                                                    1920,
                                                    1080,
                                                    [](ReceiverSession& s) { s.setLensViewport(kSquare); },
                                                    [](ReceiverSession& s) { s.enableLens(); },
                                                    {QRect(0, 0, 1920, 100), QRect(0, 100, 100, 200),
                                                     QRect(300, 100, 1620, 200), QRect(0, 300, 1920, 780)},
                                                    1,
                                                    true},
                                           LensCase{"EnablingWithoutRectanglesBlackensTheDesktop",
                                                    64,
                                                    48,
                                                    nullptr,
                                                    [](ReceiverSession& s) { s.enableLens(); },
                                                    {QRect(0, 0, 64, 48)},
                                                    1,
                                                    true},
                                           LensCase{"EnablingTwiceDoesNothingTheSecondTime",
                                                    64,
                                                    48,
                                                    [](ReceiverSession& s) { s.enableLens(); },
                                                    [](ReceiverSession& s) { s.enableLens(); },
                                                    {},
                                                    0,
                                                    true},
                                           LensCase{"MovingTheRectangleBlackensTheStripItLeft",
                                                    64,
                                                    48,
                                                    [](ReceiverSession& s) {
                                                        // The lens is not enabled in this row, yet the
                                                        // change of list still has to paint: blackening what
                                                        // was left behind does not depend on the enabled
                                                        // state.
                                                        s.setLensViewport({{0, 0, 10, 10}});
                                                    },
                                                    [](ReceiverSession& s) {
                                                        // The old rectangle covers x 0 to 9 and the new one
                                                        // 5 to 14, so only columns 0 to 4 are lost. Columns
                                                        // 10 to 14 are newly shown and must not be painted.
                                                        s.setLensViewport({{5, 0, 10, 10}});
                                                    },
                                                    {QRect(0, 0, 5, 10)},
                                                    1,
                                                    false},
                                           LensCase{"TheSameListChangesNothing",
                                                    64,
                                                    48,
                                                    [](ReceiverSession& s) {
                                                        s.setLensViewport({{0, 0, 10, 10}, {20, 20, 5, 5}});
                                                    },
                                                    [](ReceiverSession& s) {
                                                        // An equal list must be recognised as no change:
                                                        // neither a repaint nor a signal may follow.
                                                        s.setLensViewport({{0, 0, 10, 10}, {20, 20, 5, 5}});
                                                    },
                                                    {},
                                                    0,
                                                    false},
                                           LensCase{"AnEmptiedListBlackensTheOldBox",
                                                    64,
                                                    48,
                                                    [](ReceiverSession& s) {
                                                        // The second rectangle ends at 20 + 5 = 25, so the
                                                        // box around both is 25 by 25. All of it turns
                                                        // black, even a pixel such as (15, 15) that lay in
                                                        // neither rectangle.
                                                        s.setLensViewport({{0, 0, 10, 10}, {20, 20, 5, 5}});
                                                    },
                                                    [](ReceiverSession& s) { s.setLensViewport({}); },
                                                    {QRect(0, 0, 25, 25)},
                                                    1,
                                                    false},
                                           LensCase{"ARectangleBeyondTheDesktopIsCutToIt",
                                                    64,
                                                    48,
                                                    [](ReceiverSession& s) {
                                                        // 40 + 1000 is cut to 64 and 30 + 1000 to 48, which
                                                        // leaves a visible corner of 24 by 18. The expected
                                                        // black is the 30 rows above it and the 40 columns
                                                        // to its left.
                                                        s.setLensViewport({{40, 30, 1000, 1000}});
                                                    },
                                                    [](ReceiverSession& s) { s.enableLens(); },
                                                    {QRect(0, 0, 64, 30), QRect(0, 30, 40, 18)},
                                                    1,
                                                    true},
                                           // Sizes that wrap in 32 bits or are negative cover nothing; nothing outside
                                           // the desktop is touched and nothing inside is kept.
                                           LensCase{"HostileRectanglesKeepNothing",
                                                    64,
                                                    48,
                                                    [](ReceiverSession& s) {
                                                        // The first starts right of the desktop and its end
                                                        // overflows an int. The second ends at INT_MIN +
                                                        // INT_MAX = -1, before the desktop begins. The third
                                                        // is negative both ways, and the fourth shows that a
                                                        // good width does not make up for a negative height.
                                                        s.setLensViewport({{INT_MAX - 5, 0, INT_MAX, 10},
                                                                           {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                                                                           {10, 10, -5, -5},
                                                                           {0, 0, 0xFFFF, -1}});
                                                    },
                                                    [](ReceiverSession& s) { s.enableLens(); },
                                                    {QRect(0, 0, 64, 48)},
                                                    1,
                                                    true},
                                           LensCase{"DisablingPaintsNothing",
                                                    64,
                                                    48,
                                                    [](ReceiverSession& s) {
                                                        s.setLensViewport({{0, 0, 10, 10}});
                                                        s.enableLens();
                                                    },
                                                    [](ReceiverSession& s) {
                                                        // Called twice for one expected signal: the second
                                                        // call finds the lens already disabled and must stay
                                                        // silent.
                                                        s.disableLens();
                                                        s.disableLens();
                                                    },
                                                    {},
                                                    1,
                                                    false},
                                           LensCase{"ResettingPaintsNothingAndSignalsOnce",
                                                    64,
                                                    48,
                                                    [](ReceiverSession& s) {
                                                        // Both a rectangle and the enabled state are in
                                                        // place before the reset, which still has to give
                                                        // one signal in total, not one for each.
                                                        s.setLensViewport({{0, 0, 10, 10}});
                                                        s.enableLens();
                                                    },
                                                    [](ReceiverSession& s) { s.initLens(); },
                                                    {},
                                                    1,
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LensFixture, WithoutAPrimarySurfaceTheStateStillChanges)
{
    // The decoder offers no surface from the start, so the session has nothing to paint on in the
    // calls below.
    m_displayModel->decoder.surface.reset();
    ReceiverSession& session = makeSession();
    QSignalSpy modified(&session, &IReceiverSession::signalLensModified);
    session.setLensViewport(kSquare);
    session.enableLens();
    EXPECT_TRUE(session.isLensEnabled());
    EXPECT_EQ(session.getLensViewport(), kSquare);
    // One signal for the new list and one for enabling, the same as with a surface: listeners are
    // told whether or not anything could be painted.
    EXPECT_EQ(modified.count(), 2);
}

// One row of the bounding box table; the expected box is already cut to the 1920 by 1080 desktop
// the test sets up.
struct BoxCase {
    const char* name;
    std::vector<LensViewport> viewports;
    QRect box;
};
void PrintTo(const BoxCase& row, std::ostream* out)
{
    *out << row.name;
}

class LensBoundingBoxTest : public LensFixture, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(LensBoundingBoxTest, IsTheBoxAroundTheRectanglesCutToTheDesktop)
{
    ReceiverSession& session = sessionOnDesktop(1920, 1080);
    session.setLensViewport(GetParam().viewports);
    // QRect equality compares position as well as size, so a list that covers nothing must give
    // the empty box at the origin, not an empty box elsewhere.
    EXPECT_EQ(session.getLensBoundingBox(), GetParam().box);
}

// ReachingBeyond: 1900 + 100 is cut to 1920 and 1000 + 100 to 1080, leaving 20 by 80.
// NegativeStart: -10 + 30 = 20, so 20 by 20 remains from the origin. WrappingSize shows that a
// rectangle covering nothing is passed over without spoiling the good one beside it.
INSTANTIATE_TEST_SUITE_P(
    Lists, LensBoundingBoxTest,
    ::testing::Values(BoxCase{"TwoApart", {{0, 0, 10, 10}, {20, 20, 10, 10}}, QRect(0, 0, 30, 30)},
                      BoxCase{"Empty", {}, QRect(0, 0, 0, 0)},
                      BoxCase{"ReachingBeyond", {{1900, 1000, 100, 100}}, QRect(1900, 1000, 20, 80)},
                      BoxCase{"WhollyOutside", {{2000, 0, 10, 10}, {-50, -50, 20, 20}}, QRect(0, 0, 0, 0)},
                      BoxCase{"WrappingSize", {{INT_MAX - 5, 0, INT_MAX, 10}, {5, 5, 5, 5}}, QRect(5, 5, 5, 5)},
                      BoxCase{"NegativeStart", {{-10, -10, 30, 30}}, QRect(0, 0, 20, 20)}),
    [](const auto& info) { return std::string(info.param.name); });

// The fetch from the sender over TLS on 127.0.0.1.
class LensFromSenderTest : public SenderSessionFixture {};

TEST_F(LensFromSenderTest, AnEnabledLensWithTwoRectanglesArrivesWithTwoSignals)
{
    // Set before the fetch, since the session asks the sender just once here.
    sender().setLens(true, {{0, 0, 10, 10}, {20, 20, 10, 10}});
    ReceiverSession& session = senderSession();
    QSignalSpy modified(&session, &IReceiverSession::signalLensModified);
    session.getLensFromSender();
    EXPECT_TRUE(session.isLensEnabled());
    EXPECT_EQ(session.getLensViewport(), (std::vector<LensViewport>{{0, 0, 10, 10}, {20, 20, 10, 10}}));
    // The fetched list and the fetched enabled state each signal once, as they do when set
    // locally.
    EXPECT_EQ(modified.count(), 2);
    // The exact list also pins the order of the two questions and that neither is asked twice.
    EXPECT_EQ(sender().lens().calls(), (std::vector<std::string>{"isLensEnabled", "getLensViewport"}));
}

TEST_F(LensFromSenderTest, NoLensServiceOrAGoneSenderLeavesTheLensAsItWas)
{
    {
        // This session comes from makeSession, not senderSession, and the fetch has to return
        // quietly with the lens still disabled. The block only frees the name for the second
        // session; leaving it ends a reference, not the session.
        ReceiverSession& session = makeSession();
        session.getLensFromSender();
        EXPECT_FALSE(session.isLensEnabled());
    }
    ReceiverSession& session = senderSession();
    // Gives the failing fetch something to lose: with an empty list, a fetch that wrongly cleared
    // it would go unnoticed.
    session.setLensViewport(kSquare);
    // Stopped only after the session was made, so the fetch fails at the call itself.
    m_simulator->stop();
    Utilities::Testing::LogCapture log;
    // The Ice exception has to end inside the fetch as a log line; the caller sees no failure, and
    // the list and the enabled state keep their values.
    EXPECT_NO_THROW(session.getLensFromSender());
    EXPECT_TRUE(log.anyLineHolds("Ice exception thrown initializing lens."));
    EXPECT_EQ(session.getLensViewport(), kSquare);
    EXPECT_FALSE(session.isLensEnabled());
    // The checks above are EXPECTs, which let the body go on after a failure, so the simulator is
    // started again even when one of them does not hold.
    m_simulator->start();
}

} // namespace
} // namespace SessionTesting
