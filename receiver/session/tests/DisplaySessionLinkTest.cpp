// The display side's link to its session: what it answers before it is bound and after, what it
// forwards once bound, and the connection signals it passes on under its own name.
#include "receiver/session/DisplaySessionLink.h"
#include "receiver/session/tests/SessionTestSupport.h"

#include <string>
#include <thread>
#include <vector>

namespace SessionTesting {
namespace {

using Receiver::DisplaySessionLink;
using Receiver::IDisplaySession;

class DisplaySessionLinkTest : public SessionFixture {
protected:
    DisplaySessionLink link;
};

TEST_F(DisplaySessionLinkTest, UnboundAnswersNothingAndRequestsNothing)
{
    int width = 7, height = 7;
    link.getDisplayResolution(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_FALSE(link.isConnected());
    EXPECT_EQ(link.getKeybdMouseSession(), nullptr);
    EXPECT_EQ(link.getConnectionStatisticsProvider(), nullptr);
    EXPECT_FALSE(link.isMatchReceiverResolutionEnabled());
    EXPECT_TRUE(link.getInternalDisplays(0, 0, 100, 100).empty());
    link.setScreenResolutionUpdated(true);
    EXPECT_FALSE(link.getScreenResolutionUpdated());
    OrvDisplayInt::DisplayProperties display;
    display.width = 800;
    link.setDisplayResolution({display});
    EXPECT_TRUE(m_displayView->layouts.empty());
}

TEST_F(DisplaySessionLinkTest, BoundItForwardsAndPassesTheConnectionSignalsOnAsItsOwn)
{
    Receiver::ReceiverSession& session = makeSession();
    link.bind(&session);
    EXPECT_EQ(link.getId(), session.getId());
    session.enableMatchReceiverResolution();
    EXPECT_TRUE(link.isMatchReceiverResolutionEnabled());
    link.setScreenResolutionUpdated(true);
    EXPECT_TRUE(session.getScreenResolutionUpdated());

    std::vector<std::string> heard;
    QObject::connect(&link, &IDisplaySession::signalConnectionOk, [&](IDisplaySession& from) {
        heard.push_back(&from == &link ? "ok from link" : "ok from elsewhere");
    });
    QObject::connect(&link, &IDisplaySession::signalConnectionWarning, [&](IDisplaySession& from) {
        heard.push_back(&from == &link ? "warning from link" : "warning from elsewhere");
    });
    // As the connection-status thread emits them: the link passes them on on that thread.
    std::thread status([&] {
        emit session.signalConnectionWarning(session);
        emit session.signalConnectionOk(session);
    });
    status.join();
    EXPECT_EQ(heard, (std::vector<std::string>{"warning from link", "ok from link"}));

    link.bind(nullptr);
    emit session.signalConnectionOk(session);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_FALSE(link.isMatchReceiverResolutionEnabled());
}

} // namespace
} // namespace SessionTesting
