#include "receiver/clipboard/ClipboardManager.h"
#include "receiver/clipboard/testing/RecordingClipboard.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using OrvClipboard::ClipboardData;
using OrvClipboard::ClipboardManager;
using OrvClipboard::ClipboardManagerPtr;
using OrvClipboard::Testing::RecordingClipboard;
using Types = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

// A hub with a recording local endpoint and two recording senders.
class ClipboardManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_manager = new ClipboardManager();
        m_local = std::make_shared<RecordingClipboard>("Local clipboard");
        OrvClipboard::connectToManager(m_manager.get(), *m_local, false);
        m_manager->initLocalClipboardFactory([this](ClipboardManager*, bool) { return m_local; });
        m_manager->initLocalClipboard();
        m_a = addSender("sender A");
        m_b = addSender("sender B");
    }

    void TearDown() override
    {
        m_a->stop();
        m_b->stop();
        m_local->stop();
        m_manager = nullptr;
    }

    std::shared_ptr<RecordingClipboard> addSender(const std::string& id)
    {
        auto sender = std::make_shared<RecordingClipboard>(id);
        OrvClipboard::connectToManager(m_manager.get(), *sender, true);
        m_manager->registerEndpoint(sender);
        return sender;
    }

    ClipboardManagerPtr m_manager;
    std::shared_ptr<RecordingClipboard> m_local;
    std::shared_ptr<RecordingClipboard> m_a;
    std::shared_ptr<RecordingClipboard> m_b;
};

TEST_F(ClipboardManagerTest, ALocalCopyReachesEverySenderAndTwoAskersShareOneRendering)
{
    m_local->setContent(Bytes{'h', 'i', 0});
    m_local->announce({"13", "1"});
    ASSERT_TRUE(m_a->waitForUpdates(1));
    ASSERT_TRUE(m_b->waitForUpdates(1));
    EXPECT_EQ(m_a->updates().front(), (Types{"13", "1"}));
    EXPECT_TRUE(m_local->updates().empty());
    m_a->ask("1");
    m_b->ask("1");
    ASSERT_TRUE(m_a->waitForContents(1));
    ASSERT_TRUE(m_b->waitForContents(1));
    EXPECT_EQ(m_a->contents().front(), (Bytes{'h', 'i', 0}));
    EXPECT_EQ(m_b->contents().front(), (Bytes{'h', 'i', 0}));
    // Both asked before or while the one rendering ran; at most two renders if B asked after
    // the data had passed, never more.
    EXPECT_LE(m_local->renders().size(), 2u);
}

TEST_F(ClipboardManagerTest, ASendersCopyReachesTheLocalClipboardAndEveryOtherSender)
{
    m_a->setContent(Bytes{'s', 0});
    m_a->announce({"1"});
    ASSERT_TRUE(m_local->waitForUpdates(1));
    ASSERT_TRUE(m_b->waitForUpdates(1));
    EXPECT_EQ(m_local->updates().front(), Types{"1"});
    EXPECT_EQ(m_b->updates().front(), Types{"1"});
    EXPECT_TRUE(m_a->updates().empty());
    // Another sender asking while sender A owns the clipboard is served by sender A.
    m_b->ask("1");
    ASSERT_TRUE(m_b->waitForContents(1));
    EXPECT_EQ(m_b->contents().front(), (Bytes{'s', 0}));
    EXPECT_EQ(m_a->renders(), Types{"1"});
    m_local->ask("1");
    ASSERT_TRUE(m_local->waitForContents(1));
    EXPECT_EQ(m_local->contents().front(), (Bytes{'s', 0}));
}

TEST_F(ClipboardManagerTest, RequestsWithoutAnOwnerOrDuringATransferGetEmptyDataAtOnce)
{
    m_local->setAutoRender(false);
    m_a->ask("1");
    ASSERT_TRUE(m_a->waitForChunks(1));
    EXPECT_EQ(m_a->chunks().front().size, 0);
    EXPECT_TRUE(m_a->chunks().front().data.empty());

    m_local->announce({"1"});
    ASSERT_TRUE(m_a->waitForUpdates(1));
    m_a->clear();
    // The owner hands a first chunk on its own; while the rest is due a new request is refused.
    m_a->ask("1");
    ASSERT_TRUE(m_local->waitForRenders(1));
    m_local->hand(ClipboardData{2, Bytes{'a', 'b'}, 1});
    ASSERT_TRUE(m_a->waitForChunks(1));
    m_b->ask("1");
    ASSERT_TRUE(m_b->waitForChunks(1));
    EXPECT_TRUE(m_b->chunks().front().data.empty());
    m_local->hand(ClipboardData{1, Bytes{'c'}, 0});
    ASSERT_TRUE(m_a->waitForContents(1));
    EXPECT_EQ(m_a->contents().back(), (Bytes{'a', 'b', 'c'}));
}

TEST_F(ClipboardManagerTest, OnlyTheEndpointAskedToRenderFillsATransferAndUnaskedChunksChangeNothing)
{
    const Bytes text{'h', 'i', 0};
    m_local->setAutoRender(false);
    m_local->announce({"1"});
    ASSERT_TRUE(m_a->waitForUpdates(1));
    m_a->ask("1");
    ASSERT_TRUE(m_local->waitForRenders(1));
    // Sender B pushes while sender A waits for the local text.
    m_b->hand(ClipboardData{4, Bytes(4, 'b'), 0});
    m_local->hand(ClipboardData{3, text, 0});
    ASSERT_TRUE(m_a->waitForContents(1));
    EXPECT_EQ(m_a->contents().front(), text);

    // Half of a content nobody asked for, then B's own paste of the local text.
    m_b->hand(ClipboardData{2, Bytes{'a', 'b'}, 2});
    m_b->ask("1");
    ASSERT_TRUE(m_local->waitForRenders(2));
    m_local->hand(ClipboardData{3, text, 0});
    ASSERT_TRUE(m_b->waitForContents(1));
    EXPECT_EQ(m_b->contents().front(), text);
    EXPECT_EQ(m_manager->owner(), m_local);
}

TEST_F(ClipboardManagerTest, DisablingTheOwningSenderWithdrawsItsOfferAndAnswersTheWaiting)
{
    m_a->announce({"1"});
    ASSERT_TRUE(m_local->waitForUpdates(1));
    ASSERT_TRUE(m_b->waitForUpdates(1));
    m_manager->onDisable("sender B");
    EXPECT_EQ(m_manager->owner(), m_a);
    m_manager->onDisable("sender A");
    EXPECT_EQ(m_manager->owner(), nullptr);
    ASSERT_TRUE(m_local->waitForUpdates(2));
    EXPECT_TRUE(m_local->updates().back().empty());
    // The other sender heard the offer and hears its withdrawal; the owner hears neither.
    ASSERT_TRUE(m_b->waitForUpdates(2));
    EXPECT_TRUE(m_b->updates().back().empty());
    EXPECT_TRUE(m_a->updates().empty());
}

TEST_F(ClipboardManagerTest, AnAbandonedTransferDoesNotBlockLaterRequests)
{
    m_local->setAutoRender(false);
    m_local->announce({"1"});
    ASSERT_TRUE(m_a->waitForUpdates(1));
    m_a->ask("1");
    ASSERT_TRUE(m_local->waitForRenders(1));
    m_local->hand(ClipboardData{2, Bytes{'a', 'b'}, 100});
    ASSERT_TRUE(m_a->waitForChunks(1));
    // The asking sender goes away halfway: the waiting get no data and requests are served again.
    m_manager->onDisable("sender A");
    ASSERT_TRUE(m_a->waitForChunks(2));
    EXPECT_TRUE(m_a->chunks().back().data.empty());
    m_local->setContent(Bytes{'z'});
    m_local->setAutoRender(true);
    m_b->ask("1");
    ASSERT_TRUE(m_b->waitForContents(1));
    EXPECT_EQ(m_b->contents().front(), Bytes{'z'});
}

TEST_F(ClipboardManagerTest, FiltersReachEveryEndpointButTheOneThatSentIt)
{
    m_manager->onSetFilter("|1|", "none");
    EXPECT_EQ(m_a->filters(), Types{"|1|"});
    EXPECT_EQ(m_b->filters(), Types{"|1|"});
    EXPECT_EQ(m_local->filters(), Types{"|1|"});
    m_manager->onSetFilter("|13|", "sender A");
    EXPECT_EQ(m_a->filters().size(), 1u);
    EXPECT_EQ(m_b->filters().back(), "|13|");
    EXPECT_EQ(m_local->filters().back(), "|13|");
}

TEST_F(ClipboardManagerTest, RemovingTheLastSenderDropsTheLocalEndpoint)
{
    m_manager->onDestroy("sender A");
    EXPECT_EQ(m_manager->clipboardCount(), 1u);
    EXPECT_EQ(m_manager->localClipboard(), m_local);
    m_manager->onDestroy("sender B");
    EXPECT_EQ(m_manager->clipboardCount(), 0u);
    EXPECT_EQ(m_manager->localClipboard(), nullptr);
}

TEST(ClipboardManagerInstance, TwoFirstCallersGetOneHub)
{
    ClipboardManager::destroy();
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    ClipboardManager* seen[2] = {nullptr, nullptr};
    std::thread first([&] { start.wait(), seen[0] = ClipboardManager::Instance(); });
    std::thread second([&] { start.wait(), seen[1] = ClipboardManager::Instance(); });
    go.set_value();
    first.join();
    second.join();
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    ClipboardManager::destroy();
}

} // namespace
