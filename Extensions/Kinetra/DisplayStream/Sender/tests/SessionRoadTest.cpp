// The receiver's legacy road against this sender's DisplayStream objects over TLS on 127.0.0.1: a
// real receiver session (its codec set-up, its image-request pump and the display's decoding
// decoder state) receives the synthetic desktop of 1, 2 and 4 displays pixel for pixel.
#include "Extensions/Kinetra/DisplayStream/Sender/testing/DisplayStreamSenderHost.h"
#include "Extensions/Kinetra/DisplayStream/Sender/testing/TestDesktops.h"

#include "receiver/display/testing/FakeStateComponents.h"
#include "receiver/session/ReceiverImpl.h"
#include "receiver/session/testing/DecodingDecoderState.h"
#include "receiver/session/tests/SessionTestSupport.h"
#include "utilities/testing/WaitUntil.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace DisplayStreamSenderTesting;
using LegacyProtocol::ImageCodec;

namespace {

class SessionRoadTest : public ::testing::TestWithParam<Desktop>, public SessionTesting::SessionHarness {
protected:
    void SetUp() override
    {
        setUpSession();
        m_properties->registerProperty(settingInfo("Legacy.Video.DisplayStream.PreferredCodecOrder", "RAW"),
                                       Utilities::IProperty::DEFAULT);
    }
    void TearDown() override { tearDownSession(); }

    // Whether the decoded surface holds the desktop where displays cover it, colours only.
    static bool shows(const LegacyDecoderTesting::Surface& surface, const std::vector<std::uint32_t>& desktop,
                      const std::vector<bool>& covered)
    {
        for (std::uint32_t y = 0; y < surface.height; ++y)
            for (std::uint32_t x = 0; x < surface.width; ++x) {
                const std::size_t at = std::size_t(y) * surface.width + x;
                if (covered[at] && (surface.at(x, y) & 0xFFFFFF) != desktop[at])
                    return false;
            }
        return true;
    }
};

} // namespace

TEST_P(SessionRoadTest, TheSessionsLegacyRoadReceivesTheDesktopPixelForPixel)
{
    DisplayStreamSenderHost host;
    host.setLayout(GetParam().displays);
    const Rect desktop = host.desktop();
    const auto width = std::uint32_t(desktop.right - desktop.left),
               height = std::uint32_t(desktop.bottom - desktop.top);
    auto model = std::make_shared<Receiver::Testing::ComponentDisplayModel>();
    auto* decoder = new Receiver::Testing::DecodingDecoderState(model.get(), width, height, 2);
    model->add(Receiver::componentId<Receiver::IDecoderState>(), decoder);
    model->add(Receiver::componentId<Receiver::IResolutionState>(),
               new Receiver::Testing::FakeResolutionState(model.get(), nullptr, "resolution"));
    m_collaborators.displayModel = model;

    auto attached = host.attach(1);
    ASSERT_TRUE(attached.started);
    auto receiver = host.receiver(attached, "RAW", false);
    Receiver::ReceiverSession& session = makeSession();
    session.createProxyContainer(receiver->system, receiver->senderProxy);
    session.renewReceiverImpl();
    // The connect sequence's legacy receiver hooks: the session's legacy object takes the pieces.
    receiver->system->receiver().installRouter(std::weak_ptr<IReceiverVideoRouter>(session.receiverImpl()));
    // The receiver's frame thread ends updates until the receiver goes, after the session: the
    // session is told of an end only while it exists.
    std::mutex sessionMutex;
    bool sessionAlive = true;
    decoder->onEnd = [&] {
        std::lock_guard<std::mutex> lock(sessionMutex);
        if (sessionAlive)
            session.decrementNumImageRequests();
    };
    session.connected({int(width), int(height)});
    session.initCodec();
    session.createRequestImageUpdateThread();
    session.startImageUpdates();
    session.requestImageUpdate();

    const auto expected = host.desktopPicture();
    const auto covered = host.desktopCoverage();
    EXPECT_TRUE(Utilities::Testing::waitUntil(
        [&] { return decoder->ends.load() > 0 && shows(decoder->surface, expected, covered); },
        std::chrono::seconds(30)))
        << decoder->ends.load() << " images decoded, " << decoder->failedPieces.load() << " pieces failed";
    EXPECT_EQ(host.sourceManager->getCodec(), ImageCodec::RAW);
    EXPECT_EQ(decoder->failedPieces.load(), 0);
    EXPECT_TRUE(attached.connection->issues().empty());

    session.destroyRequestImageUpdateThread();
    {
        std::lock_guard<std::mutex> lock(sessionMutex);
        sessionAlive = false;
    }
    m_session.reset();
    receiver.reset();
    host.detach(attached);
    EXPECT_FALSE(host.sourceManager->isActive());
}

INSTANTIATE_TEST_SUITE_P(Desktops, SessionRoadTest, ::testing::ValuesIn(testDesktops()),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });
