#include "receiver/clipboard/testing/ClipboardRig.h"
#include "receiver/clipboard/testing/RecordingClipboard.h"

#include "utilities/Log/testing/LogCapture.h"

#include <Ice/LocalException.h>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TELVANE_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TELVANE_TEST_ASAN 1
#endif
#if defined(TELVANE_TEST_ASAN)
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <memory>

namespace {

using OrvClipboard::ClipboardData;
using OrvClipboard::Testing::ClipboardRig;
using OrvClipboard::Testing::RecordingClipboard;
using SenderSimulator::ClipboardChunkHeader;
using Bytes = std::vector<unsigned char>;
using Types = std::vector<std::string>;

SenderSimulator::SimulatorPki& pki()
{
    static SenderSimulator::SimulatorPki* made = new SenderSimulator::SimulatorPki();
    return *made;
}

// The bytes this process holds on its heap now, every thread's.
#if defined(TELVANE_TEST_ASAN)
std::size_t heapBytes()
{
    return __sanitizer_get_current_allocated_bytes();
}
#else
std::size_t heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
#endif

Bytes pattern(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>((i * 131) >> 3);
    }
    return bytes;
}

// Every chunk at most 0x40000 bytes, counting down to 0 by its own size (in the order sent).
void expectCountdown(std::vector<ClipboardChunkHeader> chunks, std::size_t total)
{
    std::sort(chunks.begin(), chunks.end(), [](const ClipboardChunkHeader& a, const ClipboardChunkHeader& b) {
        return a.sizeRemaining > b.sizeRemaining;
    });
    long long remaining = static_cast<long long>(total);
    for (const ClipboardChunkHeader& chunk : chunks) {
        EXPECT_LE(chunk.bytes, 0x40000u);
        EXPECT_EQ(static_cast<std::size_t>(chunk.size), chunk.bytes);
        remaining -= chunk.size;
        EXPECT_EQ(chunk.sizeRemaining, remaining);
    }
    EXPECT_EQ(remaining, 0);
}

class ClipboardChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rig = std::make_unique<ClipboardRig>(pki(), simulatorProperties());
        m_local = std::make_shared<RecordingClipboard>("Local clipboard");
        m_local->setKeepChunks(false);
        m_rig->setLocal(m_local);
    }
    void TearDown() override { m_rig.reset(); }
    // Ice properties of the rig's simulator besides its own.
    virtual Ice::PropertyDict simulatorProperties() const { return Ice::PropertyDict(); }

    std::unique_ptr<ClipboardRig> m_rig;
    std::shared_ptr<RecordingClipboard> m_local;
};

class ClipboardTransferTest : public ClipboardChannelTest, public ::testing::WithParamInterface<std::size_t> {
protected:
    // Contents of many chunks go one-way: the simulator dispatches a connection's calls in order
    // here, as a sender that reads its connection does. On its pool a first chunk may otherwise be
    // dispatched after all the others, which its joiner cannot tell from a whole smaller content.
    Ice::PropertyDict simulatorProperties() const override { return {{"Ice.ThreadPool.Server.Serialize", "1"}}; }
};

TEST_P(ClipboardTransferTest, ALocalCopyIsPushedToTheSenderInChunks)
{
    ClipboardRig::Sender& sender = m_rig->addSender(1);
    const Bytes content = pattern(GetParam());
    m_local->setContent(content);
    m_local->announce({"13", "1"});
    ASSERT_TRUE(sender.peer->waitForAnnouncements(1));
    EXPECT_EQ(sender.peer->announcements().front(), (Types{"13", "1"}));
    sender.peer->select("13");
    ASSERT_TRUE(sender.peer->waitForContents(1));
    EXPECT_EQ(sender.peer->contents().front(), content);
    expectCountdown(sender.peer->chunks(), content.size());
    EXPECT_EQ(m_local->renders(), Types{"13"});
}

TEST_P(ClipboardTransferTest, ASendersCopyIsJoinedLocally)
{
    ClipboardRig::Sender& sender = m_rig->addSender(1);
    const Bytes content = pattern(GetParam());
    sender.peer->setContent("13", content);
    sender.peer->announce({"1", "13"});
    ASSERT_TRUE(m_local->waitForUpdates(1));
    EXPECT_EQ(m_local->updates().front(), (Types{"1", "13"}));
    m_local->ask("13");
    ASSERT_TRUE(m_local->waitForContents(1));
    EXPECT_EQ(m_local->contents().front(), content);
    EXPECT_EQ(sender.peer->selections(), Types{"13"});
}

TEST_P(ClipboardTransferTest, AFetchingSenderIsServedAndFetchedFrom)
{
    ClipboardRig::Sender& sender = m_rig->addSender(0);
    const Bytes content = pattern(GetParam());
    m_local->setContent(content);
    m_local->announce({"13", "1"});
    ASSERT_TRUE(sender.peer->waitForAnnouncements(1));
    sender.peer->select("1");
    Bytes fetched;
    for (;;) {
        const ClipboardData piece = sender.peer->fetch();
        ASSERT_LE(piece.data.size(), 0x40000u);
        ASSERT_FALSE(piece.data.empty());
        fetched.insert(fetched.end(), piece.data.begin(), piece.data.end());
        if (piece.sizeRemaining == 0) {
            break;
        }
    }
    EXPECT_EQ(fetched, content);

    const Bytes theirs = pattern(GetParam() / 2 + 1);
    sender.peer->setContent("1", theirs);
    sender.peer->announce({"1"});
    ASSERT_TRUE(m_local->waitForUpdates(1));
    m_local->ask("1");
    ASSERT_TRUE(m_local->waitForContents(1));
    EXPECT_EQ(m_local->contents().front(), theirs);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ClipboardTransferTest, ::testing::Values(std::size_t(1) << 20, std::size_t(10) << 20),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::to_string(info.param >> 20) + "MB";
                         });

TEST_F(ClipboardChannelTest, TwoSendersAtOnceGetTheLocalText)
{
    ClipboardRig::Sender& a = m_rig->addSender(1);
    ClipboardRig::Sender& b = m_rig->addSender(1);
    m_local->setContent(Bytes{'m', 'a', 'c', 0});
    m_local->announce({"13", "1"});
    ASSERT_TRUE(a.peer->waitForAnnouncements(1));
    ASSERT_TRUE(b.peer->waitForAnnouncements(1));
    a.peer->select("1");
    b.peer->select("1");
    ASSERT_TRUE(a.peer->waitForContents(1));
    ASSERT_TRUE(b.peer->waitForContents(1));
    EXPECT_EQ(a.peer->contents().front(), (Bytes{'m', 'a', 'c', 0}));
    EXPECT_EQ(b.peer->contents().front(), (Bytes{'m', 'a', 'c', 0}));
}

// Copy on sender A, paste on sender B: A's formats reach B (and the local clipboard), B's request
// is served by A, and A's withdrawal reaches B. B pushes (interface 1) or fetches (interface 0).
class BetweenSendersTest : public ClipboardChannelTest, public ::testing::WithParamInterface<Ice::Int> {};

TEST_P(BetweenSendersTest, ACopyOnOneSenderIsPastedOnAnother)
{
    ClipboardRig::Sender& a = m_rig->addSender(1);
    ClipboardRig::Sender& b = m_rig->addSender(GetParam());
    // The simulator dispatches one-way calls on a pool, and its joiner takes a short last chunk
    // that overtakes the first for the whole: a pushed paste is kept to one chunk here.
    const Bytes text = pattern(GetParam() > 0 ? 4000 : 0x40000 + 77);
    a.peer->setContent("13", text);
    a.peer->announce({"13", "1"});
    ASSERT_TRUE(b.peer->waitForAnnouncements(1));
    EXPECT_EQ(b.peer->announcements().front(), (Types{"13", "1"}));
    ASSERT_TRUE(m_local->waitForUpdates(1));
    EXPECT_TRUE(a.peer->announcements().empty());

    b.peer->select("13");
    if (GetParam() > 0) {
        ASSERT_TRUE(b.peer->waitForContents(1));
        EXPECT_EQ(b.peer->contents().front(), text);
        expectCountdown(b.peer->chunks(), text.size());
    } else {
        Bytes fetched;
        for (;;) {
            const ClipboardData piece = b.peer->fetch();
            ASSERT_FALSE(piece.data.empty());
            fetched.insert(fetched.end(), piece.data.begin(), piece.data.end());
            if (piece.sizeRemaining == 0) {
                break;
            }
        }
        EXPECT_EQ(fetched, text);
    }
    EXPECT_EQ(a.peer->selections(), Types{"13"});
    EXPECT_TRUE(m_local->contents().empty());

    a.session->disable();
    ASSERT_TRUE(b.peer->waitForAnnouncements(2));
    EXPECT_TRUE(b.peer->announcements().back().empty());
}

INSTANTIATE_TEST_SUITE_P(Pasting, BetweenSendersTest, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<Ice::Int>& info) {
                             return info.param > 0 ? std::string("PushedTo") : std::string("FetchedBy");
                         });

TEST_F(ClipboardChannelTest, HostileAnnouncementsAreHandedOnUnchangedForTheJoinerToRefuse)
{
    ClipboardRig::Sender& sender = m_rig->addSender(1);
    sender.peer->announce({"1"});
    ASSERT_TRUE(m_local->waitForUpdates(1));
    m_local->ask("1");
    ASSERT_TRUE(sender.peer->waitForCall("selectClipboardType"));
    sender.peer->push(ClipboardData{4, Bytes(4, 'x'), 0x7FFFFFF0});
    ASSERT_TRUE(m_local->waitForChunks(1));
    EXPECT_EQ(m_local->chunks().front().sizeRemaining, 0x7FFFFFF0);
}

// Holds the sender's dispatch of the receiver's call of the given number (by default its fetch)
// until released (or destroyed).
class FetchGate {
public:
    FetchGate(SenderSimulator::ClipboardPeer& peer, int heldCall, const std::string& operation = "getClipboardData")
    {
        std::shared_future<void> released = m_release.get_future().share();
        auto calls = std::make_shared<std::atomic<int>>(0);
        peer.failWith(operation, [released, calls, heldCall] {
            if (++*calls == heldCall) {
                released.wait();
            }
        });
    }
    ~FetchGate() { release(); }
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
};

TEST_F(ClipboardChannelTest, ChunksOfAnOlderFetchNeverFillANewerRequest)
{
    ClipboardRig::Sender& a = m_rig->addSender(0);
    ClipboardRig::Sender& b = m_rig->addSender(1);
    m_local->setKeepChunks(true);
    const Bytes fresh{'N', 'E', 'W', 'T', 'E', 'X', 'T', 0};
    a.peer->offer(
        {ClipboardData{4, Bytes(4, 'A'), 8}, ClipboardData{4, Bytes(4, 'B'), 4}, ClipboardData{4, Bytes(4, 'C'), 0}});
    FetchGate gate(*a.peer, 2);
    a.peer->announce({"1"});
    ASSERT_TRUE(m_local->waitForUpdates(1));
    m_local->ask("1");
    // The fetch of the first request is under way, its second chunk held at the sender.
    ASSERT_TRUE(a.peer->waitForCall("getClipboardData", 2));
    // The user switches sender B's clipboard off, which answers the waiting paste with no data;
    // the paste asks again, and sender A, still the owner, now has the newer content to give.
    b.session->disable();
    m_local->ask("1");
    ASSERT_TRUE(Utilities::Testing::waitUntil([&] { return a.remote->requests() == 2; }));
    a.peer->offer({ClipboardData{static_cast<Ice::Int>(fresh.size()), fresh, 0}});
    gate.release();
    ASSERT_TRUE(m_local->waitForContents(2));
    EXPECT_EQ(m_local->contents().back(), fresh);
}

// What the UI thread does to a clipboard session (the user's switch, the session's end) while
// the endpoint's thread waits on a sender that stopped answering.
struct UiAction {
    const char* name;
    std::function<void(const OrvClipboard::ClipboardDeviceSessionIcePtr&)> run;
};

void PrintTo(const UiAction& action, std::ostream* out)
{
    *out << action.name;
}

class StoppedSenderTest : public ClipboardChannelTest, public ::testing::WithParamInterface<UiAction> {};

// The receiver's fetch from a pulling sender is a two-way call its sender does not answer: the UI
// thread's call returns while that call is still outstanding, not when the sender lets it go.
TEST_P(StoppedSenderTest, TheUiThreadNeverWaitsForACallTowardsTheSender)
{
    ClipboardRig::Sender& sender = m_rig->addSender(0);
    FetchGate gate(*sender.peer, 1);
    sender.peer->announce({"1"});
    ASSERT_TRUE(m_local->waitForUpdates(1));
    m_local->ask("1");
    ASSERT_TRUE(sender.peer->waitForCall("getClipboardData"));

    std::future<void> done = std::async(std::launch::async, [&] { GetParam().run(sender.session); });
    const bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    gate.release();
    done.get();
    EXPECT_TRUE(returned) << GetParam().name << " waited for the sender's answer";
    // The fetch that came back after the session stopped working hands nothing on.
    ASSERT_TRUE(m_local->waitForContents(1));
    EXPECT_TRUE(m_local->contents().front().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Actions, StoppedSenderTest,
    ::testing::Values(UiAction{"disable", [](const OrvClipboard::ClipboardDeviceSessionIcePtr& s) { s->disable(); }},
                      UiAction{"destroy", [](const OrvClipboard::ClipboardDeviceSessionIcePtr& s) { s->destroy(); }},
                      UiAction{"isWorking",
                               [](const OrvClipboard::ClipboardDeviceSessionIcePtr& s) { s->isWorking(); }}),
    [](const ::testing::TestParamInfo<UiAction>& info) { return std::string(info.param.name); });

// A sender that holds its endpoint's thread with its own fetches (each waits there for data) while
// it pushes one-way chunks makes the receiver hold no more than the queue budget: the chunks past
// it are dropped, and the transfer they belonged to ends with the empty ClipboardData and a
// logged reason once the thread gets to it.
TEST_F(ClipboardChannelTest, PushesBehindTheSendersOwnFetchesWaitWithinTheQueueBudget)
{
    constexpr std::size_t kBudget = std::size_t(1) << 20;
    constexpr Ice::Int kChunk = 64 << 10;
    constexpr Ice::Int kChunks = 64;
    constexpr int kFetches = 3;
    ClipboardRig::Sender& sender = m_rig->addSender(1);
    sender.remote->setMaxQueuedBytes(kBudget);
    sender.remote->setFetchWaitMs(2000);
    sender.peer->announce({"1"});
    ASSERT_TRUE(m_local->waitForUpdates(1));
    m_local->ask("1");
    ASSERT_TRUE(sender.peer->waitForCall("selectClipboardType"));

    Utilities::Testing::LogCapture log(Utilities::Log::WARN);
    const OrvClipboard::ClipboardDeviceSessionIceIntfPrx receiver = sender.peer->receiver();
    std::vector<Ice::AsyncResultPtr> fetches;
    for (int i = 0; i < kFetches; ++i) {
        fetches.push_back(receiver->begin_getClipboardData());
    }
    const auto oneway = OrvClipboard::ClipboardDeviceSessionIceIntfPrx::uncheckedCast(receiver->ice_oneway());
    for (Ice::Int i = 0; i < kChunks; ++i) {
        oneway->setClipboardData(ClipboardData{kChunk, Bytes(kChunk, 'x'), (kChunks - 1 - i) * kChunk});
    }
    // One dispatch thread takes the sender's calls in order: once the ping is answered, every push
    // before it has reached the endpoint, while its thread still waits on the fetches.
    receiver->ice_ping();
    EXPECT_LE(sender.remote->queuedBytes(), kBudget);
    EXPECT_TRUE(log.anyLineHolds("clipboard chunk of sender"));

    for (const Ice::AsyncResultPtr& fetch : fetches) {
        ClipboardData answer;
        receiver->end_getClipboardData(answer, fetch);
        EXPECT_TRUE(answer.data.empty());
    }
    ASSERT_TRUE(m_local->waitForContents(1));
    EXPECT_LT(m_local->contents().front().size(), std::size_t(kBudget));
    const ClipboardData last = m_local->chunks().back();
    EXPECT_EQ(last.size, 0);
    EXPECT_EQ(last.sizeRemaining, 0);
    EXPECT_TRUE(log.anyLineHolds("were dropped past the limit of 1048576 bytes"));
    EXPECT_TRUE(Utilities::Testing::waitUntil([&] { return sender.remote->queuedBytes() == 0; }));
}

// Announcements of many empty names, behind the sender's own held fetches: each is charged what
// its queued copy holds (a std::string per name), not its bytes (none), so the budget refuses
// most of them instead of holding them all.
TEST_F(ClipboardChannelTest, AnnouncementsBehindHeldFetchesAreChargedWhatTheirCopiesHold)
{
    constexpr std::size_t kBudget = std::size_t(256) << 10;
    constexpr std::size_t kNames = 1000;
    constexpr int kAnnouncements = 30;
    ClipboardRig::Sender& sender = m_rig->addSender(1);
    sender.remote->setMaxQueuedBytes(kBudget);
    sender.remote->setFetchWaitMs(1000);
    Utilities::Testing::LogCapture log(Utilities::Log::WARN);
    const OrvClipboard::ClipboardDeviceSessionIceIntfPrx receiver = sender.peer->receiver();
    const Ice::AsyncResultPtr fetch = receiver->begin_getClipboardData();
    const auto oneway = OrvClipboard::ClipboardDeviceSessionIceIntfPrx::uncheckedCast(receiver->ice_oneway());
    for (int i = 0; i < kAnnouncements; ++i) {
        oneway->setClipboardTypes(Types(kNames));
    }
    receiver->ice_ping();
    EXPECT_LE(sender.remote->queuedBytes(), kBudget);
    EXPECT_TRUE(log.anyLineHolds("announcement of sender"));
    ClipboardData answer;
    receiver->end_getClipboardData(answer, fetch);
    // What got through is what the budget held: a few of the thirty.
    EXPECT_TRUE(Utilities::Testing::waitUntil([&] { return sender.remote->queuedBytes() == 0; }));
    EXPECT_LT(m_local->updates().size(), std::size_t(kAnnouncements) / 2);
}

struct AnnouncementCase {
    const char* name;
    std::size_t types;
    bool handedOn;
};

void PrintTo(const AnnouncementCase& c, std::ostream* out)
{
    *out << c.name;
}

class AnnouncementCountTest : public ClipboardChannelTest, public ::testing::WithParamInterface<AnnouncementCase> {};

TEST_P(AnnouncementCountTest, AnAnnouncementCarriesAtMostTheLimitsNames)
{
    ClipboardRig::Sender& sender = m_rig->addSender(1);
    Utilities::Testing::LogCapture log(Utilities::Log::WARN);
    Types types;
    for (std::size_t i = 0; i < GetParam().types; ++i) {
        types.push_back(std::to_string(i));
    }
    sender.peer->announce(types);
    // A second, ordinary announcement shows the first has been dealt with.
    sender.peer->announce({"1"});
    ASSERT_TRUE(m_local->waitForUpdates(GetParam().handedOn ? 2 : 1));
    EXPECT_EQ(m_local->updates().back(), Types{"1"});
    EXPECT_EQ(m_local->updates().front().size(), GetParam().handedOn ? GetParam().types : 1u);
    EXPECT_EQ(log.anyLineHolds("types, limit 1024"), !GetParam().handedOn);
}

INSTANTIATE_TEST_SUITE_P(Limits, AnnouncementCountTest,
                         ::testing::Values(AnnouncementCase{"TheLimit", std::size_t(1024), true},
                                           AnnouncementCase{"OneMore", std::size_t(1024) + 1, false}),
                         [](const ::testing::TestParamInfo<AnnouncementCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ClipboardChannelTest, ADisabledSessionAnswersAFetchAtOnceAndTheSenderCannotSwitchItOn)
{
    ClipboardRig::Sender& sender = m_rig->addSender(0, false);
    EXPECT_FALSE(sender.session->isEnabled());
    const auto started = std::chrono::steady_clock::now();
    const ClipboardData answer = sender.peer->fetch();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_TRUE(answer.data.empty());
    EXPECT_EQ(answer.sizeRemaining, 0);

    Utilities::Testing::LogCapture log;
    sender.peer->receiver()->enable();
    EXPECT_FALSE(sender.session->isEnabled());
    EXPECT_TRUE(log.anyLineHolds("the user's setting keeps it off"));
    sender.session->enable();
    EXPECT_TRUE(sender.session->isEnabled());
    sender.peer->receiver()->disable();
    EXPECT_FALSE(sender.session->isEnabled());
    sender.peer->receiver()->enable();
    EXPECT_TRUE(sender.session->isEnabled());
}

TEST_F(ClipboardChannelTest, EnablingAnUnpairedSessionTellsItsListenersButLeavesItDisabled)
{
    Utilities::Testing::LogCapture log;
    const OrvClipboard::ClipboardDeviceSessionIcePtr session =
        OrvClipboard::ClipboardDeviceSessionIce::create(m_rig->communicator(), m_rig->adapter());
    int enables = 0;
    struct Counter {
        int& count;
        void hit() { ++count; }
    } counter{enables};
    OrvUtils::CSlot<Counter> slot(&counter, &Counter::hit);
    session->signalEnable.connect(slot);
    EXPECT_NO_THROW(session->enable());
    EXPECT_FALSE(session->isEnabled());
    EXPECT_EQ(enables, 1);
    EXPECT_TRUE(log.anyLineHolds("INFO  - ClipboardDeviceSessionIce::enable - clipboard enabled"));
    int version = -1;
    session->getInterfaceVersion(version);
    EXPECT_EQ(version, 1);
    session->destroy();
}

TEST_F(ClipboardChannelTest, TheUsersSwitchLogsUnderItsOwnName)
{
    ClipboardRig::Sender& sender = m_rig->addSender(1, false);
    Utilities::Testing::LogCapture log;
    sender.session->enable();
    sender.session->disable();
    EXPECT_EQ(log.linesWith("INFO  - ClipboardDeviceSessionIce::enable - clipboard enabled").size(), 1u);
    EXPECT_EQ(log.linesWith("INFO  - ClipboardDeviceSessionIce::disable - clipboard disabled").size(), 1u);
    // Switching to the state it is in says nothing.
    sender.session->disable();
    EXPECT_EQ(log.linesWith("clipboard disabled").size(), 1u);
}

// A slot that throws on a sender's call is logged under the session's own operation name, without
// the namespace, and the call itself succeeds.
TEST_F(ClipboardChannelTest, ASlotsErrorIsLoggedUnderTheOperationsOwnName)
{
    ClipboardRig::Sender& sender = m_rig->addSender(1);
    struct Thrower {
        void fail(ClipboardData&) { throw Ice::TimeoutException(__FILE__, __LINE__); }
    } thrower;
    OrvUtils::CSlot<Thrower, ClipboardData&> slot(&thrower, &Thrower::fail);
    sender.session->signalSetData.connect(slot);
    Utilities::Testing::LogCapture log;
    ClipboardData data;
    EXPECT_NO_THROW(sender.session->doSetClipboardData(data));
    slot.disconnectAll();
    const auto lines = log.linesWith("Exception: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ERROR - ClipboardDeviceSessionIce::doSetClipboardData - Exception: "), std::string::npos)
        << lines[0];
}

TEST_F(ClipboardChannelTest, AFetchBeforeAnythingWasRenderedGetsNoDataAfterTheWait)
{
    ClipboardRig::Sender& sender = m_rig->addSender(0);
    sender.remote->setFetchWaitMs(100);
    Utilities::Testing::LogCapture log;
    const ClipboardData answer = sender.peer->fetch();
    EXPECT_TRUE(answer.data.empty());
    EXPECT_TRUE(log.anyLineHolds("timeout recovering data"));
}

TEST_F(ClipboardChannelTest, DisablingAndDestroyingTheOwningSenderWithdrawItsOffer)
{
    ClipboardRig::Sender& a = m_rig->addSender(1);
    ClipboardRig::Sender& b = m_rig->addSender(1);
    a.peer->announce({"1"});
    ASSERT_TRUE(m_local->waitForUpdates(1));
    a.session->disable();
    ASSERT_TRUE(m_local->waitForUpdates(2));
    EXPECT_TRUE(m_local->updates().back().empty());
    EXPECT_EQ(m_rig->manager().owner(), nullptr);
    EXPECT_FALSE(a.remote->isClipboardEnabled());
    b.session->destroy();
    EXPECT_EQ(m_rig->manager().clipboardCount(), 1u);
}

// Sender A announces again and again while sender B's endpoint thread waits on its own fetch, so
// each announcement the hub relays to B waits there: B keeps one copy, the newest, which reaches B
// once its thread is free. What the process holds does not grow with the count of announcements.
TEST_F(ClipboardChannelTest, AnnouncementsRelayedToAHeldSenderWaitThereAsOneCopy)
{
    constexpr int kAnnouncements = 100;
    constexpr std::size_t kNames = 800;
    constexpr std::size_t kNameBytes = 1000;
    constexpr std::size_t kAnnouncementBytes = kNames * kNameBytes;
    ClipboardRig::Sender& a = m_rig->addSender(1);
    ClipboardRig::Sender& b = m_rig->addSender(0);
    m_local->setKeepUpdates(false);
    b.peer->offer({ClipboardData{4, Bytes(4, 'B'), 0}});
    FetchGate gate(*b.peer, 1);
    b.peer->announce({"1"});
    ASSERT_TRUE(m_local->waitForUpdates(1));
    m_local->ask("1");
    ASSERT_TRUE(b.peer->waitForCall("getClipboardData"));

    Types types(kNames);
    const std::size_t before = heapBytes();
    for (int i = 0; i < kAnnouncements; ++i) {
        for (std::size_t n = 0; n < kNames; ++n) {
            types[n] = std::to_string(i) + "." + std::to_string(n) + std::string(kNameBytes, 'f');
            types[n].resize(kNameBytes);
        }
        a.peer->announce(types);
        // Past the hub: relayed to B (and to the local clipboard, which counts it).
        ASSERT_TRUE(m_local->waitForUpdates(static_cast<std::size_t>(i) + 2));
    }
    const std::size_t after = heapBytes();
    const std::size_t grown = after > before ? after - before : 0;
    std::cout << "held after " << kAnnouncements << " announcements of " << kAnnouncementBytes
              << " bytes relayed to a held sender: " << grown << " bytes more" << std::endl;
    EXPECT_LT(grown, 10 * kAnnouncementBytes) << "the relayed announcements piled up behind the held thread";
    EXPECT_TRUE(b.peer->announcements().empty());

    gate.release();
    ASSERT_TRUE(b.peer->waitForAnnouncements(1));
    EXPECT_EQ(b.peer->announcements().size(), 1u);
    EXPECT_TRUE(b.peer->announcements().back() == types) << "B did not get the newest announcement";
}

// The person's clipboard switch while a copy is pushed to a sender that stopped reading: its one
// dispatch thread is held in the first chunk, so nothing is read from the connection and its
// socket buffers fill. The switch returns at once instead of when the connection can send again;
// the sender hears it once it reads again, after the chunks ahead of it.
struct SwitchCase {
    const char* name;
    std::vector<bool> switches;
    const char* heard;
    std::size_t heardCount;
};

void PrintTo(const SwitchCase& c, std::ostream* out)
{
    *out << c.name;
}

class BlockedPushTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(BlockedPushTest, TheClipboardSwitchReturnsWithinASecond)
{
    const SwitchCase& c = GetParam();
    ClipboardRig rig(
        pki(),
        {{"Ice.ThreadPool.Server.Size", "1"}, {"Ice.ThreadPool.Server.SizeMax", "1"}, {"Ice.TCP.RcvSize", "65536"}},
        {{"Ice.TCP.SndSize", "65536"}});
    auto local = std::make_shared<RecordingClipboard>("Local clipboard");
    local->setKeepChunks(false);
    rig.setLocal(local);
    ClipboardRig::Sender& sender = rig.addSender(1);
    sender.peer->setKeepContents(false);
    FetchGate gate(*sender.peer, 1, "setClipboardData");
    local->setContent(pattern(std::size_t(16) << 20));
    local->announce({"1"});
    ASSERT_TRUE(sender.peer->waitForAnnouncements(1));
    sender.peer->select("1");
    ASSERT_TRUE(sender.peer->waitForCall("setClipboardData"));
    // Blocked once a one-way call on the connection stays unwritten: a chunk being written holds
    // one back only for a moment on a connection that still drains.
    const Ice::ConnectionPtr connection = sender.session->peerConnection();
    ASSERT_TRUE(connection);
    const Ice::ObjectPrx probe = connection->createProxy(Ice::stringToIdentity("probe"))->ice_oneway();
    ASSERT_TRUE(Utilities::Testing::waitUntil([&] {
        const Ice::AsyncResultPtr ping = probe->begin_ice_ping();
        return !Utilities::Testing::waitUntil([&] { return ping->isSent(); }, std::chrono::milliseconds(500));
    })) << "the push never filled the connection";

    const auto start = std::chrono::steady_clock::now();
    std::future<void> done = std::async(std::launch::async, [&] {
        for (const bool on : c.switches) {
            if (on) {
                sender.session->enable();
            } else {
                sender.session->disable();
            }
        }
    });
    const bool returned = done.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    gate.release();
    done.get();
    std::cout << c.name << " during the blocked push returned after " << (returned ? took.count() : -1) << " ms"
              << std::endl;
    EXPECT_TRUE(returned) << "the switch waited for the blocked push";
    EXPECT_TRUE(sender.peer->waitForCall(c.heard, c.heardCount));
}

INSTANTIATE_TEST_SUITE_P(Switches, BlockedPushTest,
                         ::testing::Values(SwitchCase{"Unchecked", {false}, "disable", 1},
                                           SwitchCase{"UncheckedAndCheckedAgain", {false, true}, "enable", 2}),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

} // namespace
