// The session's image-request pump and codec set-up against the sender simulator over TLS on
// 127.0.0.1: requests outstanding and their full-image flags with prefetch answered true, false
// or not at all and at a high copy rate, the request maximum's guard and lock, the codec the
// sender is given, and the quality settings.
#include "receiver/session/tests/SenderSessionFixture.h"

#include "receiver/session/ReceiverImpl.h"
#include "receiver/session/RequestImageUpdateThread.h"
#include "receiver/session/testing/DecodingDecoderState.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Math/testing/ManualSteadyClock.h"

#include <Ice/LocalException.h>

namespace SessionTesting {
namespace {

using Receiver::ReceiverSession;
using Utilities::Testing::LogCapture;
using Utilities::Testing::ManualSteadyClock;

class ImagePumpTest : public SenderSessionFixture {
protected:
    void SetUp() override
    {
        SenderSessionFixture::SetUp();
        m_properties->registerProperty(
            settingInfo("Legacy.Video.DisplayStream.PreferredCodecOrder", Receiver::ReceiverImpl::kDefaultCodecOrder),
            Utilities::IProperty::DEFAULT);
        m_decoder = new Receiver::Testing::DecodingDecoderState(m_model.get(), 64, 64, 1);
        m_resolution = new Receiver::Testing::FakeResolutionState(m_model.get(), nullptr, "resolution");
        m_model->add(Receiver::componentId<Receiver::IDecoderState>(), m_decoder);
        m_model->add(Receiver::componentId<Receiver::IResolutionState>(), m_resolution);
        m_collaborators.displayModel = m_model;
    }

    // Connected to the simulated sender, as after the connect sequence's authentication; its
    // legacy object reads the test's clock.
    ReceiverSession& connectedSession(bool markConnected = true)
    {
        ReceiverSession& session = senderSession();
        session.renewReceiverImpl(m_clock);
        m_decoder->onEnd = [&session] { session.decrementNumImageRequests(); };
        if (markConnected) {
            session.connected({64, 64});
        }
        return session;
    }

    // The post-authentication order of a legacy connection, up to the first request.
    void startPump(ReceiverSession& session)
    {
        session.createRequestImageUpdateThread();
        session.startImageUpdates();
        session.requestImageUpdate();
        ASSERT_TRUE(sender().display().waitForCall("requestImageUpdate", 1));
    }

    // One update completes as the sender's end-of-update callback would complete it.
    void completeUpdate(ReceiverSession& session) { session.receiverImpl()->endImageUpdate(0); }

    bool waitForOutstanding(ReceiverSession& session, int count)
    {
        return pumpUntil([&] { return session.imageRequestCounts().outstanding == count; });
    }

    std::shared_ptr<Receiver::Testing::ComponentDisplayModel> m_model =
        std::make_shared<Receiver::Testing::ComponentDisplayModel>();
    Receiver::Testing::DecodingDecoderState* m_decoder = nullptr;
    Receiver::Testing::FakeResolutionState* m_resolution = nullptr;
    std::shared_ptr<ManualSteadyClock> m_clock = ManualSteadyClock::make();
};

enum class Prefetch { Yes, No, Missing };

struct PumpCase {
    const char* name;
    Prefetch prefetch;
    int copiesPerUpdate;
    int maximum;
    int outstandingAfterFirstUpdate;
};
void PrintTo(const PumpCase& row, std::ostream* out)
{
    *out << row.name;
}

class ImagePumpCountTest : public ImagePumpTest, public ::testing::WithParamInterface<PumpCase> {};

TEST_P(ImagePumpCountTest, RequestsOutstandingFollowPrefetchAndTheCopyRate)
{
    const PumpCase& row = GetParam();
    if (row.prefetch == Prefetch::Missing) {
        sender().dropOperations({"isImagePrefetchEnabled"});
    }
    sender().setImagePrefetch(row.prefetch == Prefetch::Yes);
    ReceiverSession& session = connectedSession();
    // Recent updates, before the pump starts, set the copy rate: a window of them, then one
    // that closes it.
    m_decoder->copyUpdatesAnswer = row.copiesPerUpdate;
    for (int i = 0; i < 3; ++i) {
        completeUpdate(session);
    }
    m_clock->advanceMs(250);
    completeUpdate(session);
    EXPECT_EQ(session.receiverImpl()->getCopyRate(), row.copiesPerUpdate);

    startPump(session);
    session.setMaxImageUpdateRequests(4);
    ASSERT_TRUE(session.waitForPrefetchAnswers(10s));
    EXPECT_EQ(session.imageRequestCounts().maximum, row.maximum);
    EXPECT_EQ(session.imageRequestCounts().outstanding, 1);

    completeUpdate(session);
    ASSERT_TRUE(waitForOutstanding(session, row.outstandingAfterFirstUpdate));
    const std::size_t sent = std::size_t(1 + row.outstandingAfterFirstUpdate);
    ASSERT_TRUE(sender().display().waitForCall("requestImageUpdate", sent));
    EXPECT_EQ(session.imageRequestCounts().allowed, row.outstandingAfterFirstUpdate);
    std::vector<bool> flags(sent, false);
    flags[0] = true;
    EXPECT_EQ(sender().imageRequests(), flags);
    session.destroyRequestImageUpdateThread();
    EXPECT_FALSE(session.requestImageUpdateThread());
}

INSTANTIATE_TEST_SUITE_P(Table, ImagePumpCountTest,
                         ::testing::Values(PumpCase{"Prefetch", Prefetch::Yes, 0, 4, 4},
                                           PumpCase{"PrefetchDeclined", Prefetch::No, 0, 1, 1},
                                           PumpCase{"PrefetchMissing", Prefetch::Missing, 0, 1, 1},
                                           PumpCase{"PrefetchFiveCopies", Prefetch::Yes, 5, 4, 4},
                                           PumpCase{"PrefetchSixCopies", Prefetch::Yes, 6, 4, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImagePumpTest, TheFirstRequestAndTheFirstAfterAResolutionChangeAskForAFullImage)
{
    ReceiverSession& session = connectedSession();
    startPump(session);
    for (int update = 0; update < 2; ++update) {
        completeUpdate(session);
        ASSERT_TRUE(sender().display().waitForCall("requestImageUpdate", std::size_t(2 + update)));
    }
    m_resolution->setResolution(32, 32, true);
    EXPECT_TRUE(session.isFullImageWanted());
    completeUpdate(session);
    ASSERT_TRUE(sender().display().waitForCall("requestImageUpdate", 4));
    completeUpdate(session);
    ASSERT_TRUE(sender().display().waitForCall("requestImageUpdate", 5));
    EXPECT_EQ(sender().imageRequests(), (std::vector<bool>{true, false, false, true, false}));
}

TEST_F(ImagePumpTest, CompletedUpdatesNeverCountBelowZeroAndAStoppedPumpAsksNoMore)
{
    ReceiverSession& session = connectedSession();
    session.decrementNumImageRequests();
    session.decrementNumImageRequests();
    EXPECT_EQ(session.imageRequestCounts().outstanding, 0);
    // Without a pump, or disconnected, a wake-up does nothing.
    session.requestImageUpdate();
    session.destroyRequestImageUpdateThread();
    startPump(session);
    session.stopImageUpdates();
    completeUpdate(session);
    EXPECT_EQ(session.imageRequestCounts().outstanding, 0);
    session.destroyRequestImageUpdateThread();
    EXPECT_EQ(sender().imageRequests().size(), 1u);
}

TEST_F(ImagePumpTest, AMaximumBelowOneIsRefusedAndTheSenderIsAskedOutsideTheLock)
{
    ReceiverSession& session = connectedSession();
    session.setMaxImageUpdateRequests(3);
    ASSERT_TRUE(session.waitForPrefetchAnswers(10s));
    {
        LogCapture log(Utilities::Log::WARN);
        session.setMaxImageUpdateRequests(0);
        session.setMaxImageUpdateRequests(-2);
        EXPECT_EQ(log.linesWith("is below the least value 1; the maximum stays 3").size(), 2u);
    }
    EXPECT_EQ(session.imageRequestCounts().maximum, 3);
    EXPECT_EQ(session.imageRequestCounts().allowed, 3);

    // A sender slow to answer must not hold up the count-down of completed updates.
    std::promise<void> release;
    auto released = release.get_future().share();
    sender().display().failWith("isImagePrefetchEnabled", [released] {
        released.wait();
        throw Ice::OperationNotExistException(__FILE__, __LINE__);
    });
    auto asking = std::async(std::launch::async, [&] { session.setMaxImageUpdateRequests(5); });
    ASSERT_TRUE(sender().display().waitForCall("isImagePrefetchEnabled", 2));
    auto countDown = std::async(std::launch::async, [&] { session.decrementNumImageRequests(); });
    EXPECT_EQ(countDown.wait_for(10s), std::future_status::ready);
    release.set_value();
    asking.get();
    ASSERT_TRUE(session.waitForPrefetchAnswers(10s));
    EXPECT_EQ(session.imageRequestCounts().maximum, 1);
}

// A sender slow to answer the prefetch question after a connect is no sender that failed it: its
// late answer sets the maximum and the pump keeps that many requests outstanding. The question
// holds up nobody meanwhile.
TEST_F(ImagePumpTest, APrefetchAnswerAfterASecondAndAHalfStillSetsTheMaximum)
{
    sender().setImagePrefetch(true);
    ReceiverSession& session = connectedSession();
    startPump(session);
    sender().display().delay("isImagePrefetchEnabled", 1500ms);
    const auto asked = std::chrono::steady_clock::now();
    session.setMaxImageUpdateRequests(4);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms) << "the question waited for the sender";
    ASSERT_TRUE(session.waitForPrefetchAnswers(10s));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 1500ms);
    EXPECT_EQ(session.imageRequestCounts().maximum, 4);
    EXPECT_EQ(session.imageRequestCounts().allowed, 4);
    completeUpdate(session);
    EXPECT_TRUE(waitForOutstanding(session, 4));
    EXPECT_TRUE(sender().display().waitForCall("requestImageUpdate", 5));
    session.destroyRequestImageUpdateThread();
}

// The answer's lines bear the name of the question they answer, whenever the answer comes.
TEST_F(ImagePumpTest, APrefetchAnswersLineBearsTheQuestionsName)
{
    sender().setImagePrefetch(true);
    ReceiverSession& session = connectedSession();
    LogCapture log(Utilities::Log::DEBUG);
    session.setMaxImageUpdateRequests(4);
    ASSERT_TRUE(session.waitForPrefetchAnswers(10s));
    EXPECT_TRUE(log.anyLineHolds("Receiver::ReceiverSession::setMaxImageUpdateRequests - Image prefetch is supported. "
                                 "Maximum image update requests: 4"));

    sender().dropOperations({"isImagePrefetchEnabled"});
    log.clear();
    session.setMaxImageUpdateRequests(3);
    ASSERT_TRUE(session.waitForPrefetchAnswers(10s));
    EXPECT_TRUE(
        log.anyLineHolds("Receiver::ReceiverSession::setMaxImageUpdateRequests - Image prefetch is not supported"));
    EXPECT_EQ(session.imageRequestCounts().maximum, 1);
}

// A later count asked while an earlier question is still unanswered is the one that holds.
TEST_F(ImagePumpTest, TheLatestCountWinsOverAnEarlierLateAnswer)
{
    sender().setImagePrefetch(true);
    ReceiverSession& session = connectedSession();
    sender().display().delay("isImagePrefetchEnabled", 700ms);
    session.setMaxImageUpdateRequests(6);
    ASSERT_TRUE(sender().display().waitForCall("isImagePrefetchEnabled", 1));
    sender().display().delay("isImagePrefetchEnabled", 0ms);
    session.setMaxImageUpdateRequests(2);
    // Both answered, the earlier one last.
    ASSERT_TRUE(session.waitForPrefetchAnswers(10s));
    EXPECT_EQ(session.imageRequestCounts().maximum, 2);
}

struct CodecCase {
    const char* name;
    bool senderKnowsTheOperation;
    std::vector<int> offered;
    const char* order;
    int expected;
};
void PrintTo(const CodecCase& row, std::ostream* out)
{
    *out << row.name;
}

class InitCodecTest : public ImagePumpTest, public ::testing::WithParamInterface<CodecCase> {};

TEST_P(InitCodecTest, TheSenderIsGivenTheChosenCodec)
{
    const CodecCase& row = GetParam();
    if (!row.senderKnowsTheOperation) {
        sender().dropOperations({"getSupportedCodecs"});
    }
    sender().setSupportedCodecs(row.offered);
    setSetting("Legacy.Video.DisplayStream.PreferredCodecOrder", row.order);
    ReceiverSession& session = connectedSession();
    session.initCodec();
    ASSERT_TRUE(sender().codec().waitForCall("setCodec"));
    EXPECT_EQ(sender().codecsSet(), std::vector<int>{row.expected});
}

INSTANTIATE_TEST_SUITE_P(
    Table, InitCodecTest,
    ::testing::Values(CodecCase{"OlderSenderGetsTavix2", false, {}, "Tavix3 Tavix2 JPEGLS1 RAW", 1},
                      CodecCase{"OlderSenderWithoutTavix2InTheOrder", false, {}, "Tavix3 JPEGLS1 RAW", 2},
                      CodecCase{"OnlyRaw", true, {0}, "Tavix3 Tavix2 JPEGLS1 RAW", 0},
                      CodecCase{"NothingListed", true, {}, "Tavix3 Tavix2 JPEGLS1 RAW", 2},
                      CodecCase{"FirstOfTheOrder", true, {0, 1, 2, 3}, "JPEGLS1 Tavix3", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImagePumpTest, QualitySettingsReachTheCodecInterfaceOrTheMediaControl)
{
    ReceiverSession& connected = connectedSession(false);
    // Not connected yet: nothing is sent, though the proxies are there.
    connected.slotSetCodecQuality(65);
    connected.connected({64, 64});
    connected.slotSetCodecQuality(70);
    connected.slotSetQualityBoost(true);
    ASSERT_TRUE(sender().codec().waitForCall("setQualityFactor"));
    ASSERT_TRUE(sender().codec().waitForCall("setQualityBoost"));
    EXPECT_EQ(sender().qualityFactorsSet(), std::vector<int>{70});
    EXPECT_EQ(sender().qualityBoostsSet(), std::vector<bool>{true});

    // No consumer factory here: the streams are not made, the connection type is set.

    EXPECT_ANY_THROW(connected.enableMediaStream());
    connected.slotSetCodecQuality(40);
    EXPECT_EQ(m_mediaControl->calls(),
              std::vector<std::string>{"quality " + std::to_string(connected.getId()) + " 40"});
    // The boost goes to the codec interface whatever carries the video.
    connected.slotSetQualityBoost(false);
    ASSERT_TRUE(sender().codec().waitForCall("setQualityBoost", 2));
    EXPECT_EQ(sender().qualityBoostsSet(), (std::vector<bool>{true, false}));
    EXPECT_EQ(sender().qualityFactorsSet(), std::vector<int>{70});

    sender().dropOperations({"setQualityBoost"});
    LogCapture log;
    connected.slotSetQualityBoost(true);
    // The boost is asked without waiting: its answer is logged when it comes.
    EXPECT_TRUE(log.waitForLines("setQualityBoost interface does not exist"));
    EXPECT_EQ(sender().qualityBoostsSet(), (std::vector<bool>{true, false}));
}

} // namespace
} // namespace SessionTesting
