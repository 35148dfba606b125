// The road of a display refused by the connection's budget for decoded pictures, from the video
// extension's own pipeline manager to the person's session: the real manager is fed x264's
// default 8K parameter sets for five displays over a real ReceiverConnection of a real session.
// Four are admitted; the fifth's refusal reaches the session's signal on the UI thread, once, with
// its figures, while the thread that fed the units never waits for it; the extension's other
// reports reach nobody.
#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "Extensions/Kinetra/H264/H264PictureBudget.h"
#include "Extensions/Kinetra/H264/testing/TestStreams.h"
#include "Extensions/Kinetra/MediaStream/ClientPipelineManager.h"
#include "Extensions/Kinetra/MediaStream/MediaStreamTranslations.h"
#include "Extensions/Kinetra/MediaStream/testing/MediaStreamTestHost.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/connection/contract/DisplayRefusal.h"
#include "receiver/session/ReceiverSession.h"
#include "utilities/testing/ProcessEventsUntil.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using MediaStreamTesting::trailer;
using MediaStreamTesting::withTrailer;

const std::vector<long long> kGeneration{0x1122334455667788LL, -42};

class QuietControl : public KinetraMediaStream::IMediaStreamVideoControl {
public:
    void updateRate(float, std::weak_ptr<IFeedbackController>) override {}
    void requestFullScreen() override {}
    void setQuality(unsigned int) override {}
};

// A refusal as the session's listener saw it, and whether it arrived on the UI thread.
struct Seen {
    DisplayRefusal refusal;
    bool onUiThread;
};

class DisplayRefusalRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host's settings, which the connection's own property set falls back on.
        MediaStream::registerProperties(m_properties.get(), Cxx::EnumOptions<ExtensionMode>{ExtensionMode::Client});
        for (const PropertyInfo& info : FFMPEGDecoderMetaData().properties())
            m_properties->addProperty(info, Utilities::IProperty::DEFAULT);
        PropertiesGlobalAccessor::Initialize(m_properties);
        MediaStreamTesting::useH264Registry();
        QObject::connect(
            &m_session, &Receiver::IReceiverSession::signalDisplayRefused, &m_session,
            [this](Receiver::IReceiverSession&, const DisplayRefusal& refusal) {
                m_seen.push_back({refusal, QThread::currentThread() == QCoreApplication::instance()->thread()});
            },
            Qt::DirectConnection);
        m_connection = std::make_unique<ReceiverConnection>("127.0.0.1", 4000, m_session);
        // As the connect sequence leaves it: the sender's version decides the slice trailer's form.
        m_connection->setRemoteVersion(Version(8, 0, 0, 0));
    }
    void TearDown() override
    {
        m_connection.reset();
        VideoComponents::resetRegistry();
        PropertiesGlobalAccessor::ClearInstance();
    }

    // Every call the session posted before now has been delivered: a call posted after them runs
    // after them.
    void deliverPosted()
    {
        bool marker = false;
        QMetaObject::invokeMethod(
            &m_session, [&marker] { marker = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(Utilities::Testing::processEventsUntil([&] { return marker; }));
    }

    std::shared_ptr<Utilities::PropertiesSystem> m_properties =
        std::make_shared<Utilities::PropertiesSystem>("Telvane");
    Receiver::ReceiverSession m_session{nullptr, "RefusalSession"};
    // UI thread only.
    std::vector<Seen> m_seen;
    std::unique_ptr<ReceiverConnection> m_connection;
};

TEST_F(DisplayRefusalRoadTest, AFifthEightKDisplaysRefusalReachesTheSessionOnceWithItsFigures)
{
    auto compositor = std::make_shared<MediaStreamTesting::SceneCompositor>();
    KinetraMediaStream::ClientPipelineManager manager(m_connection.get(), compositor, std::make_shared<QuietControl>());
    const auto sets =
        H264Testing::beforeFirstPicture(H264Testing::accessUnits(H264Testing::stream("default8k").bytes).front());
    const H264DeclaredPicture declared = H264DeclaredPicture::largestIn(sets, sets.size());
    const NetworkStatus statusBefore = m_connection->networkStatus();

    // The units arrive on a thread of their own, as on an Ice dispatch thread; the refused
    // display's units come three times.
    std::vector<int> refusedUnits(5, 0);
    std::thread network([&] {
        const std::uint32_t order[] = {0, 1, 2, 3, 4, 4, 0, 4};
        for (const std::uint32_t display : order) {
            try {
                manager.onVideoUpdate(kGeneration, static_cast<std::uint8_t>(display), 5,
                                      withTrailer(sets, trailer(display * 7680, 0, 0, 0, display, 5)));
            } catch (const KinetraMediaStream::InvalidUnitException&) {
                ++refusedUnits[display];
            }
        }
    });
    network.join();
    // The feeding thread is done although the UI thread has not run since: it never waited for
    // the person.
    EXPECT_TRUE(m_seen.empty()) << "told on the UI thread, not on the thread that refused";
    EXPECT_EQ(refusedUnits, (std::vector<int>{0, 0, 0, 0, 3}));

    deliverPosted();
    ASSERT_EQ(m_seen.size(), 1u) << "once for the display and generation";
    const DisplayRefusal& refusal = m_seen.front().refusal;
    EXPECT_TRUE(m_seen.front().onUiThread);
    EXPECT_EQ(refusal.display, "slice 4");
    EXPECT_EQ(refusal.width, 7680u);
    EXPECT_EQ(refusal.height, 4320u);
    EXPECT_EQ(refusal.referenceFrames, declared.referenceFrames);
    EXPECT_EQ(refusal.reorderFrames, declared.reorderFrames);
    EXPECT_EQ(refusal.bytes, declared.bytesHeld());
    EXPECT_EQ(refusal.budgetBytes, H264PictureBudget::kLimits.maxBytes);
    EXPECT_EQ(refusal.bytesInUse, 4 * declared.bytesHeld());
    EXPECT_EQ(refusal.decoderLimit, 0u);

    // The connection and the four displays admitted go on.
    EXPECT_EQ(m_connection->networkStatus(), statusBefore);
    EXPECT_EQ(manager.pipelineCount(), 4u);
    ASSERT_EQ(compositor->sceneList().size(), 1u);
    EXPECT_EQ(compositor->sceneList()[0].size(), 4u);

    // The extension's other reports to the connection stay the log's.
    std::thread others([this] {
        m_connection->reportIssue(IssuerRecommendation(0), "I don't know",
                                  "Unable to retrieve the size of the stream to decode");
        m_connection->reportIssue(IssuerRecommendation(2), "object-7", "Sender is busy");
    });
    others.join();
    deliverPosted();
    EXPECT_EQ(m_seen.size(), 1u);
}

} // namespace
