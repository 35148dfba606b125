// libKinetra's DisplayStream client against this sender's DisplayStream objects, built as the
// extension's service mode builds them, over TLS and over TLS on the accelerated transport: the
// synthetic desktop of 1, 2 and 4 displays reaches the receiver's compositor pixel for pixel with
// the lossless codecs, and the receiver's codec and display requests reach the sender.
#include "Extensions/Kinetra/DisplayStream/Sender/testing/DisplayStreamSenderHost.h"
#include "Extensions/Kinetra/DisplayStream/Sender/testing/TestDesktops.h"

#include "Extensions/Kinetra/DisplayStream/Sender/DisplayStreamManagerObserver.h"
#include "Properties/PropertiesSystem.h"
#include "utilities/testing/WaitUntil.h"

#include <gtest/gtest.h>

using namespace DisplayStreamSenderTesting;
using LegacyProtocol::ImageCodec;

namespace {

const std::vector<Desktop>& kDesktops = testDesktops();

struct Case {
    Desktop desktop;
    ImageCodec codec;
};

std::string codecName(ImageCodec codec)
{
    return Cxx::getParser<ImageCodec>().toString(codec);
}

// One receiver connects, sees the whole desktop and has its requests reach the sender.
void expectDesktopReachesReceiver(DisplayStreamSenderHost& host, ImageCodec codec)
{
    auto attached = host.attach(1);
    ASSERT_TRUE(attached.started);
    EXPECT_EQ(attached.connection->properties()->getPropertyValue("Legacy.Video.OverrideInstalled"), "1");
    {
        auto receiver = host.receiver(attached, codecName(codec));
        ASSERT_EQ(receiver->client->connect(), ClientConnectResult::Connected);
        EXPECT_TRUE(receiver->shown->waitForLast(host.desktopPicture()))
            << receiver->shown->count() << " pictures shown, none equal to the desktop";
        EXPECT_EQ(host.sourceManager->getCodec(), codec);
        EXPECT_TRUE(host.sourceManager->isActive());
        // The receiver's experience settings (its defaults: fixed quality 65, minimum quality 20)
        // are one-way calls: the sender sees them a little later.
        EXPECT_TRUE(Utilities::Testing::waitUntil([&] { return host.sourceManager->minimumQuality() == 20; }));
        EXPECT_EQ(host.sourceManager->quality(), 65);
        EXPECT_TRUE(attached.connection->issues().empty());
    }
    host.detach(attached);
    EXPECT_EQ(attached.connection->properties()->getPropertyValue("Legacy.Video.OverrideInstalled"), "0");
    // The last connection gone, the DisplayStream pipelines go with it.
    EXPECT_FALSE(host.sourceManager->isActive());
}

class SenderEndToEndTest : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(SenderEndToEndTest, TheDesktopReachesTheReceiverPixelForPixelAndItsRequestsReachTheSender)
{
    DisplayStreamSenderHost host;
    host.setLayout(GetParam().desktop.displays);
    expectDesktopReachesReceiver(host, GetParam().codec);
}

INSTANTIATE_TEST_SUITE_P(Desktops, SenderEndToEndTest,
                         ::testing::Values(Case{kDesktops[0], ImageCodec::RAW}, Case{kDesktops[0], ImageCodec::JPEGLS1},
                                           Case{kDesktops[1], ImageCodec::RAW}, Case{kDesktops[1], ImageCodec::JPEGLS1},
                                           Case{kDesktops[2], ImageCodec::RAW},
                                           Case{kDesktops[2], ImageCodec::JPEGLS1}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.desktop.name) + codecName(info.param.codec);
                         });

// The accelerated transport lives once per process: this suite is its own CTest entry, and one
// host serves the three desktops one after another.
TEST(SenderOverVessaSslTest, EachDesktopReachesTheReceiverPixelForPixel)
{
    DisplayStreamSenderHost host(NetworkMode::vessassl);
    for (const Desktop& desktop : kDesktops) {
        SCOPED_TRACE(desktop.name);
        host.setLayout(desktop.displays);
        expectDesktopReachesReceiver(host, ImageCodec::RAW);
    }
}
