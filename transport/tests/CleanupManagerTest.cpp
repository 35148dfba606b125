// The "Cleanup Manager" thread retiring sockets of every state, with a stand-in for the socket
// layer that records what the manager asked of each socket.
#include "transport/src/bridge/cleanupManager.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// The functions of kOps fill these fields in place of a real socket. The lock and freed fields are
// written under g_mutex, so a test that has returned from waitFreed sees everything freeSocket
// recorded.
struct bridgeSocket {
    uint32_t state;
    // The socket's lock: who holds it, and every thread that took it, in order.
    bool held = false;
    std::thread::id holder;
    std::vector<std::thread::id> lockedBy;
    uint32_t disconnectReason = 0;
    bool answersDisconnect = true;
    // Allocated by socket() and released only in TearDown, not in freeSocket, so it outlives the
    // retirement of its socket.
    signalHandler_t* done = nullptr;
    // Stamped just before the hand-over, so freed minus handedOver covers the whole wait and a
    // lower bound on it holds.
    std::chrono::steady_clock::time_point handedOver;
    std::chrono::steady_clock::time_point freed;
    bool isFreed = false;
    uint32_t stateWhenFreed = 0;
};

namespace {

using namespace std::chrono_literals;

std::mutex g_mutex;
std::condition_variable g_freedChanged;
int g_freedCount;

uint32_t getState(bridgeSocket_t* s)
{
    return s->state;
}
void setState(bridgeSocket_t* s, uint32_t state)
{
    s->state = state;
}
// A second taker does not block here: it fails the expectation and goes on, so a locking mistake
// shows up as a test failure instead of a hang.
void lockExclusive(bridgeSocket_t* s)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    EXPECT_FALSE(s->held) << "taken while held";
    s->held = true;
    s->holder = std::this_thread::get_id();
    s->lockedBy.push_back(s->holder);
}
// A lock released on a thread that does not hold it is undefined behaviour for the real one (a
// reader-writer lock then takes it for a shared release).
void release(bridgeSocket_t* s)
{
    // The caller holds g_mutex. The function does not take it itself, because freeSocket releases
    // the lock and records the free in one critical section, and std::mutex is not recursive.
    EXPECT_TRUE(s->held) << "released while not held";
    EXPECT_EQ(s->holder, std::this_thread::get_id()) << "released on a thread that does not hold it";
    s->held = false;
}
void unlock(bridgeSocket_t* s)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    release(s);
}
// The core's disconnect: it answers with the terminated event unless the peer is gone.
void disconnectFirstFlow(bridgeSocket_t* s, uint32_t reason)
{
    s->disconnectReason = reason;
    s->state = BRIDGE_SOCKET_DISCONNECTING;
    // The answer is given before the call returns, so a wait on the handle that starts later finds
    // it already signalled. With answersDisconnect false only a timeout can end that wait.
    if (s->answersDisconnect) {
        signalFor(s->done, SIGNAL_VALUE_EVENT);
    }
}
signalHandler_t* disconnectCompleteHandle(bridgeSocket_t* s)
{
    return s->done;
}
// Gives up the socket's lock as part of the free, so the freeing thread must be the one holding
// it. The object itself stays in m_sockets, which lets tests read it afterwards.
void freeSocket(bridgeSocket_t* s)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    release(s);
    s->stateWhenFreed = s->state;
    s->freed = std::chrono::steady_clock::now();
    s->isFreed = true;
    ++g_freedCount;
    g_freedChanged.notify_all();
}

// The initializer is positional, so the order must follow the fields of cleanupMgrSocketOps_t. The
// null entry is an operation these tests do not supply.
const cleanupMgrSocketOps_t kOps = {getState,   setState, lockExclusive, disconnectFirstFlow, disconnectCompleteHandle,
                                    freeSocket, nullptr,  unlock};

class CleanupManagerTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        g_freedCount = 0;
        // The operations go in before the start, because initCleanupManager refuses to run without
        // them. The timeout is set again for each test, as some tests shorten it.
        cleanupMgrSetSocketOps(&kOps);
        cleanupMgrSetDisconnectTimeout(CLEANUP_MGR_DEFAULT_DISCONNECT_TIMEOUT_MS);
        ASSERT_TRUE(initCleanupManager());
    }
    void TearDown() override
    {
        // Some tests have already shut the manager down. If not, it is stopped here, before the
        // handles and the operations it may still use are taken away.
        if (cleanupMgrGetState() != CLEANUP_MGR_STOPPED) {
            shutdownCleanupManager();
        }
        for (bridgeSocket& s : m_sockets) {
            freeSignalHandlerFor(s.done);
        }
        cleanupMgrSetSocketOps(nullptr);
        TransportTest::TearDown();
    }
    bridgeSocket* socket(uint32_t state, bool answers = true)
    {
        // A deque keeps references to its elements valid when it grows at the end, so pointers
        // returned earlier survive later calls.
        m_sockets.emplace_back();
        bridgeSocket& s = m_sockets.back();
        s.state = state;
        s.answersDisconnect = answers;
        s.done = allocSignalHandlerForObj(&s, SIGNAL_TYPE_CONTROL, nullptr);
        return &s;
    }
    void handOver(bridgeSocket* s)
    {
        s->handedOver = std::chrono::steady_clock::now();
        addDefunctBridgeSocketToCleanupMgr(s);
        // Only the first locker is checked: by now the manager's thread may already have taken the
        // lock itself and added its own entry.
        EXPECT_EQ(firstLocker(s), std::this_thread::get_id()) << "the lock is taken on the closing thread";
    }
    static std::thread::id firstLocker(bridgeSocket* s)
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        return s->lockedBy.empty() ? std::thread::id() : s->lockedBy.front();
    }
    bool waitFreed(int count)
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        // The count runs from the start of the test, so a test passes the total it expects so far.
        // The 30 s only bound a failing run.
        return g_freedChanged.wait_for(lock, 30s, [&] { return g_freedCount >= count; });
    }
    std::deque<bridgeSocket> m_sockets;
};

TEST_F(CleanupManagerTest, socketThatNeverConnectedIsFreedWithoutADisconnect)
{
    bridgeSocket* s = socket(BRIDGE_SOCKET_IDLE);
    handOver(s);
    ASSERT_TRUE(waitFreed(1));
    EXPECT_EQ(s->disconnectReason, 0u);
    EXPECT_EQ(s->stateWhenFreed, static_cast<uint32_t>(BRIDGE_SOCKET_DEFUNCT));
}

TEST_F(CleanupManagerTest, connectedSocketIsDisconnectedAndFreedAfterTheGracePeriod)
{
    bridgeSocket* s = socket(BRIDGE_SOCKET_CONNECTED);
    handOver(s);
    ASSERT_TRUE(waitFreed(1));
    EXPECT_EQ(s->disconnectReason, static_cast<uint32_t>(CLEANUP_MGR_DISCONNECT_REASON));
    EXPECT_GE(s->freed - s->handedOver, 100ms);
    EXPECT_EQ(s->stateWhenFreed, static_cast<uint32_t>(BRIDGE_SOCKET_DEFUNCT));
}

TEST_F(CleanupManagerTest, handshakingSocketIsNotDisconnectedButStillWaitsTheGracePeriod)
{
    bridgeSocket* s = socket(BRIDGE_SOCKET_HANDSHAKING);
    handOver(s);
    ASSERT_TRUE(waitFreed(1));
    EXPECT_EQ(s->disconnectReason, 0u);
    EXPECT_GE(s->freed - s->handedOver, 100ms);
}

TEST_F(CleanupManagerTest, disconnectThatNeverCompletesIsGivenUpAndShutdownFinishes)
{
    cleanupMgrSetDisconnectTimeout(50);
    bridgeSocket* silent = socket(BRIDGE_SOCKET_CONNECTED, false);
    // This one is already disconnecting and its handle is never signalled, so it reaches the
    // timeout by another path than the silent one. Each of the two logs its own line.
    bridgeSocket* stuck = socket(BRIDGE_SOCKET_DISCONNECTING, false);
    handOver(silent);
    handOver(stuck);
    EXPECT_TRUE(shutdownCleanupManager());
    EXPECT_TRUE(silent->isFreed);
    EXPECT_TRUE(stuck->isFreed);
    EXPECT_EQ(m_log.count("did not finish disconnecting"), 2u);
    EXPECT_EQ(cleanupMgrGetState(), CLEANUP_MGR_STOPPED);
}

TEST_F(CleanupManagerTest, shutdownRetiresEverySocketStillQueued)
{
    std::vector<bridgeSocket*> queued;
    for (uint32_t state : {BRIDGE_SOCKET_CONNECTED, BRIDGE_SOCKET_IDLE, BRIDGE_SOCKET_DISCONNECTING,
                           BRIDGE_SOCKET_DEFUNCT, BRIDGE_SOCKET_IDLE}) {
        queued.push_back(socket(state));
    }
    // The disconnecting one is completed by the core before it is handed over.
    signalFor(queued[2]->done, SIGNAL_VALUE_EVENT);
    for (bridgeSocket* s : queued) {
        handOver(s);
    }
    EXPECT_TRUE(shutdownCleanupManager());
    for (bridgeSocket* s : queued) {
        EXPECT_TRUE(s->isFreed);
    }
    EXPECT_FALSE(m_log.contains("did not finish disconnecting"));
}

// Sockets whose peers never answer wait side by side: one silent peer delays no other socket.
TEST_F(CleanupManagerTest, silentPeersAreWaitedForSideBySide)
{
    cleanupMgrSetDisconnectTimeout(300);
    std::vector<bridgeSocket*> silent;
    for (int i = 0; i < 5; ++i) {
        silent.push_back(socket(BRIDGE_SOCKET_CONNECTED, false));
        handOver(silent.back());
    }
    ASSERT_TRUE(waitFreed(5));
    for (bridgeSocket* s : silent) {
        EXPECT_GE(s->freed - s->handedOver, 300ms);
        // Five waits of 300 ms in a row would already take 1500 ms, so the bound can only be met
        // when the waits overlap.
        EXPECT_LT(s->freed - silent.front()->handedOver, 1500ms) << "one after the other would take 2 s";
    }
}

TEST_F(CleanupManagerTest, aLingeringCloseFreesOnTheCallersThreadWhenTheGoodbyeCompletes)
{
    bridgeSocket* answered = socket(BRIDGE_SOCKET_CONNECTED);
    EXPECT_TRUE(retireBridgeSocketLingering(answered, 1000));
    EXPECT_TRUE(answered->isFreed) << "freed before the close returns";
    EXPECT_EQ(answered->disconnectReason, static_cast<uint32_t>(CLEANUP_MGR_DISCONNECT_REASON));
    EXPECT_EQ(firstLocker(answered), std::this_thread::get_id());

    cleanupMgrSetDisconnectTimeout(200);
    bridgeSocket* silent = socket(BRIDGE_SOCKET_CONNECTED, false);
    // The 20 ms linger ends well before the 200 ms disconnect timeout, so the call returns false
    // with the socket not yet freed.
    EXPECT_FALSE(retireBridgeSocketLingering(silent, 20));
    // The count of two includes the answered socket freed above.
    ASSERT_TRUE(waitFreed(2)) << "the thread finishes what the linger left";
    EXPECT_EQ(m_log.count("did not finish disconnecting"), 1u);
}

TEST_F(CleanupManagerTest, handOverAfterShutdownFreesOnTheCallersThread)
{
    EXPECT_TRUE(shutdownCleanupManager());
    bridgeSocket* s = socket(BRIDGE_SOCKET_IDLE);
    handOver(s);
    // Read without waiting: the manager is stopped, so the free has to be done by the time the
    // hand-over returns.
    EXPECT_TRUE(s->isFreed);
    addDefunctBridgeSocketToCleanupMgr(nullptr);
}

// A plain TEST, because the fixture's SetUp would install the operations and start the manager.
TEST(CleanupManagerSetupTest, refusesToStartWithoutSocketOperations)
{
    cleanupMgrSetSocketOps(nullptr);
    EXPECT_FALSE(initCleanupManager());
}

} // namespace
