// The public socket calls end to end in one process: a listener and a client on 127.0.0.1, the
// bridge's descriptor threads, connections and the byte stream, driven by the test core
// (FakeCore) in place of the protocol engine.
#include "transport/include/vessaSocket.h"
#include "transport/src/bridge/bridgeConnection.h"
#include "transport/src/bridge/bridgeSocket.h"
#include "transport/src/bridge/linkedList.h"
#include "transport/src/os/osif.h"
#include "transport/tests/testing/FakeCore.h"
#include "transport/tests/testing/SocketPair.h"
#include "transport/tests/testing/TransportFixture.h"
#include "transport/tests/testing/UdpRelay.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace VessaTesting;
using namespace std::chrono_literals;

class VessaSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeCoreConfigure(FakeCoreSettings{});
        LogCapture::install();
        ASSERT_TRUE(ensureLibraryRunning());
        ASSERT_TRUE(waitForNoSockets()) << "a previous test left sockets behind";
    }
    void TearDown() override
    {
        closeAll();
        fakeCoreConfigure(FakeCoreSettings{});
    }
    // Closes every socket the test opened and waits until the library has freed them.
    void closeAll()
    {
        for (vessaSocket_t socket : m_sockets) {
            vessaClose(socket);
        }
        m_sockets.clear();
        EXPECT_TRUE(waitForNoSockets());
    }
    SocketPair pair(const sockaddr_in* via = nullptr)
    {
        SocketPair p = connectPair(via);
        for (vessaSocket_t s : {p.listener, p.client, p.server}) {
            if (s != nullptr) {
                m_sockets.push_back(s);
            }
        }
        return p;
    }
    vessaSocket_t track(vessaSocket_t socket)
    {
        if (socket != nullptr) {
            m_sockets.push_back(socket);
        }
        return socket;
    }
    std::vector<vessaSocket_t> m_sockets;
};

TEST_F(VessaSocketTest, HandshakeConnectsAndNamesBothEnds)
{
    SocketPair p = pair();
    ASSERT_NE(p.server, nullptr);
    sockaddr_in clientName{}, serverPeer{}, clientPeer{}, serverName{};
    ASSERT_EQ(vessaSockName(p.client, &clientName), 0);
    ASSERT_EQ(vessaPeerName(p.server, &serverPeer), 0);
    EXPECT_EQ(serverPeer.sin_port, clientName.sin_port) << "the accepted socket's peer is the client";
    EXPECT_EQ(serverPeer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    ASSERT_EQ(vessaPeerName(p.client, &clientPeer), 0);
    EXPECT_EQ(ntohs(clientPeer.sin_port), boundPort(p.listener));
    ASSERT_EQ(vessaSockName(p.server, &serverName), 0);
    EXPECT_EQ(serverName.sin_port, clientPeer.sin_port) << "accepted sockets share the listener's descriptor";
    EXPECT_EQ(serverName.sin_addr.s_addr, htonl(INADDR_LOOPBACK)) << "the datagram's destination address";
    sockaddr_in none{};
    EXPECT_EQ(vessaPeerName(p.listener, &none), -1);
}

// While a socket's flows are freed their list nodes lose their objects one by one, and the
// threads that walk the list meanwhile (the core's disconnect event, a close, an accept's
// completion) meet such a node: they pass it over.
TEST_F(VessaSocketTest, WalksOverASocketsFlowsPassANodeWhoseFlowIsGone)
{
    SocketPair p = pair();
    ASSERT_NE(p.server, nullptr);
    for (vessaSocket_t handle : {p.server, p.client}) {
        bridgeSocket_t* record = validateAndLockBridgeSocketHandle(handle);
        ASSERT_NE(record, nullptr);
        static int placeholder;
        ASSERT_TRUE(linkedListAddObject(record->flows, &placeholder));
        osif.os_rwlock_wrlock(record->flows->lock);
        for (linkedListNode_t* node = linkedListGetFirstNode(record->flows); node != nullptr;
             node = linkedListGetNextNode(record->flows, node)) {
            if (node->object == &placeholder) {
                node->object = nullptr;
            }
        }
        osif.os_rwlock_unlock(record->flows->lock);
        EXPECT_EQ(allocCompletedHandles(record), 1);
        onDisconnectBridgeSocket(record);
        unlockBridgeSocket(record);
    }
    closeAll();
}

TEST_F(VessaSocketTest, PortZeroReportsTheSystemChosenPortAndSocketsOwnDescriptors)
{
    vessaSocketConfiguration client = socketConfiguration(VESSA_MODE_CLIENT);
    vessaSocket_t a = track(vessaSocket(nullptr, &client));
    vessaSocket_t b = track(vessaSocket(nullptr, &client));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(boundPort(a), 0);
    EXPECT_NE(boundPort(a), boundPort(b)) << "two sockets, two descriptors";
}

struct TransferCase {
    std::string name;
    size_t bytes;
    size_t sendChunk;
    size_t readChunk;
};

class VessaTransferTest : public VessaSocketTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(VessaTransferTest, EveryByteArrivesInOrder)
{
    const TransferCase& c = GetParam();
    SocketPair p = pair();
    ASSERT_NE(p.server, nullptr);
    std::vector<uint8_t> sent = patternBytes(c.bytes, static_cast<uint32_t>(c.bytes));
    auto received = std::async(std::launch::async, [&] { return readExactly(p.server, c.bytes, c.readChunk); });
    ASSERT_TRUE(sendAll(p.client, sent.data(), sent.size(), c.sendChunk));
    std::vector<uint8_t> got = received.get();
    ASSERT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent) << "content differs";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, VessaTransferTest,
    ::testing::Values(TransferCase{"oneByte", 1, 1, 1}, TransferCase{"oneSegment", 1200, 1200, 65536},
                      TransferCase{"smallReads", 100000, 65536, 7},
                      TransferCase{"largestMessage", VESSA_MAX_SEND_LENGTH, VESSA_MAX_SEND_LENGTH, 65536},
                      TransferCase{"sixtyFourMiB", 64u << 20, VESSA_MAX_SEND_LENGTH, 1 << 20}),
    [](const ::testing::TestParamInfo<TransferCase>& info) { return info.param.name; });

TEST_F(VessaSocketTest, BothDirectionsCarryData)
{
    SocketPair p = pair();
    ASSERT_NE(p.server, nullptr);
    std::vector<uint8_t> request = patternBytes(5000, 7), answer = patternBytes(9000, 8);
    ASSERT_TRUE(sendAll(p.client, request.data(), request.size()));
    EXPECT_EQ(readExactly(p.server, request.size()), request);
    ASSERT_TRUE(sendAll(p.server, answer.data(), answer.size()));
    EXPECT_EQ(readExactly(p.client, answer.size()), answer);
}

TEST_F(VessaSocketTest, AReadSmallerThanAUnitContinuesOnTheNextRead)
{
    SocketPair p = pair();
    ASSERT_NE(p.server, nullptr);
    std::vector<uint8_t> unit = patternBytes(100, 3);
    ASSERT_EQ(vessaSend(p.client, unit.data(), unit.size(), 0, nullptr), 100);
    uint8_t buffer[40];
    std::vector<uint8_t> got;
    std::vector<ssize_t> counts;
    for (int i = 0; i < 3; ++i) {
        ssize_t n = vessaRecv(p.server, buffer, sizeof(buffer), 0, nullptr);
        ASSERT_GT(n, 0);
        counts.push_back(n);
        got.insert(got.end(), buffer, buffer + n);
    }
    EXPECT_EQ(counts, (std::vector<ssize_t>{40, 40, 20}));
    EXPECT_EQ(got, unit);
}

TEST_F(VessaSocketTest, SendLimitsAndTargets)
{
    LogCapture log;
    SocketPair p = pair();
    ASSERT_NE(p.server, nullptr);
    std::vector<uint8_t> big(VESSA_MAX_SEND_LENGTH + 1);
    errno = 0;
    EXPECT_EQ(vessaSend(p.client, big.data(), big.size(), 0, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(vessaSend(p.client, big.data(), 0, 0, nullptr), 0) << "an empty message on a connected socket";
    EXPECT_EQ(vessaSend(nullptr, big.data(), 1, 0, nullptr), -1);
    EXPECT_EQ(vessaSend(p.listener, big.data(), 1, 0, nullptr), -1) << "a listener has no flow";
    EXPECT_TRUE(log.contains("Could not find flowId for bridgesocket."));
    vessaSocketConfiguration client = socketConfiguration(VESSA_MODE_CLIENT);
    vessaSocket_t idle = track(vessaSocket(nullptr, &client));
    EXPECT_EQ(vessaSend(idle, big.data(), 1, 0, nullptr), -1) << "unconnected, no destination";
    EXPECT_TRUE(log.contains("No remote address for non-connected bridgeSocket."));
    EXPECT_EQ(vessaSend(p.client, big.data(), VESSA_MAX_SEND_LENGTH, 0, nullptr),
              static_cast<ssize_t>(VESSA_MAX_SEND_LENGTH));
    EXPECT_EQ(readExactly(p.server, VESSA_MAX_SEND_LENGTH).size(), VESSA_MAX_SEND_LENGTH);
}

TEST_F(VessaSocketTest, NonBlockingCallsReturnAtOnce)
{
    SocketPair p = pair();
    ASSERT_NE(p.server, nullptr);
    uint8_t buffer[16];
    errno = 0;
    EXPECT_EQ(vessaRecv(p.server, buffer, sizeof(buffer), VESSA_MSG_DONTWAIT, nullptr), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(vessaAccept(p.listener, nullptr, VESSA_MSG_DONTWAIT), nullptr);
}

TEST_F(VessaSocketTest, ABlockedFlowRefusesNonBlockingSendsAndWakesBlockedOnesOnClose)
{
    FakeCoreSettings settings;
    settings.segmentBytes = 1200;
    settings.windowDatagrams = 1;
    settings.creditEvery = 1u << 30;
    settings.blockAfterSegments = 4;
    fakeCoreConfigure(settings);
    SocketPair p = pair();
    ASSERT_NE(p.server, nullptr);
    std::vector<uint8_t> message(1200 * 8);
    ASSERT_EQ(vessaSend(p.client, message.data(), message.size(), 0, nullptr), static_cast<ssize_t>(message.size()));
    errno = 0;
    EXPECT_EQ(vessaSend(p.client, message.data(), 10, VESSA_MSG_DONTWAIT, nullptr), -1);
    EXPECT_EQ(errno, EAGAIN);
    auto blocked = std::async(std::launch::async, [&] { return vessaSend(p.client, message.data(), 10, 0, nullptr); });
    // Either order is correct (a send after the close fails too); the pause makes the blocked case
    // the likely one.
    EXPECT_EQ(blocked.wait_for(50ms), std::future_status::timeout) << "a blocked flow makes the sender wait";
    EXPECT_EQ(vessaClose(p.client), 0);
    EXPECT_EQ(blocked.get(), -1);
    m_sockets.erase(std::find(m_sockets.begin(), m_sockets.end(), p.client));
}

TEST_F(VessaSocketTest, CloseWakesABlockedRead)
{
    SocketPair p = pair();
    ASSERT_NE(p.server, nullptr);
    auto reader = std::async(std::launch::async, [&] {
        uint8_t buffer[16];
        return vessaRecv(p.server, buffer, sizeof(buffer), 0, nullptr);
    });
    EXPECT_EQ(reader.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(vessaClose(p.server), 0);
    EXPECT_EQ(reader.get(), -1);
    m_sockets.erase(std::find(m_sockets.begin(), m_sockets.end(), p.server));
}

TEST_F(VessaSocketTest, ThePeersGoodbyeEndsTheStreamWithZero)
{
    SocketPair p = pair();
    ASSERT_NE(p.server, nullptr);
    std::vector<uint8_t> last = patternBytes(3000, 9);
    ASSERT_TRUE(sendAll(p.client, last.data(), last.size()));
    ASSERT_EQ(vessaClose(p.client), 0);
    m_sockets.erase(std::find(m_sockets.begin(), m_sockets.end(), p.client));
    EXPECT_EQ(readExactly(p.server, last.size()), last) << "what was sent before the close still arrives";
    uint8_t buffer[16];
    EXPECT_EQ(vessaRecv(p.server, buffer, sizeof(buffer), 0, nullptr), 0);
}

TEST_F(VessaSocketTest, CloseWakesABlockedAccept)
{
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    ASSERT_NE(listener, nullptr);
    auto accepted = std::async(std::launch::async, [&] { return vessaAccept(listener, nullptr, 0); });
    EXPECT_EQ(accepted.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(vessaClose(listener), 0);
    EXPECT_EQ(accepted.get(), nullptr);
}

TEST_F(VessaSocketTest, CloseWakesABlockedConnect)
{
    FakeCoreSettings settings;
    settings.answerHellos = false;
    fakeCoreConfigure(settings);
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    vessaSocketConfiguration client = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = track(vessaSocket(&local, &listen));
    vessaSocket_t connecting = vessaSocket(&local, &client);
    ASSERT_NE(listener, nullptr);
    ASSERT_NE(connecting, nullptr);
    sockaddr_in remote = loopbackAddress(boundPort(listener));
    auto connected = std::async(std::launch::async, [&] {
        errno = 0;
        int rc = vessaConnect(connecting, &remote);
        return std::make_pair(rc, errno);
    });
    EXPECT_EQ(connected.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(vessaClose(connecting), 0);
    auto [rc, error] = connected.get();
    EXPECT_EQ(rc, -1);
    EXPECT_TRUE(error == EHOSTUNREACH || error == EBADF) << error;
}

// A server that accepts and closes at once can say goodbye before the connecting thread wakes from
// its handshake: the connect still succeeded, and the goodbye ends the stream the way a goodbye
// after the connect returned does.
TEST_F(VessaSocketTest, AConnectSucceedsWhenThePeersGoodbyeArrivesBeforeItWakes)
{
    FakeCoreSettings settings;
    settings.goodbyeWithAnswer = true;
    fakeCoreConfigure(settings);
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    vessaSocketConfiguration client = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = track(vessaSocket(&local, &listen));
    ASSERT_NE(listener, nullptr);
    sockaddr_in remote = loopbackAddress(boundPort(listener));
    // The goodbye's event follows the handshake's at once; a connecting thread that wakes between
    // them sees only the handshake, so the case is run several times.
    for (int round = 0; round < 10; ++round) {
        vessaSocket_t connecting = track(vessaSocket(&local, &client));
        ASSERT_NE(connecting, nullptr);
        errno = 0;
        ASSERT_EQ(vessaConnect(connecting, &remote), 0) << "round " << round << ", errno " << errno;
        uint8_t buffer[16];
        EXPECT_EQ(vessaRecv(connecting, buffer, sizeof(buffer), 0, nullptr), 0) << "the goodbye ends the stream";
        sockaddr_in peer{};
        EXPECT_EQ(vessaPeerName(connecting, &peer), 0);
        EXPECT_EQ(ntohs(peer.sin_port), boundPort(listener));
    }
}

// A listener closed while a peer's handshake completes on it: the completion either queues the
// socket before the listener is freed, and goes with it, or finds no listener; it never uses the
// freed listener (the sanitizer build sees that).
TEST_F(VessaSocketTest, AListenerClosedWhileAHandshakeCompletesOnItIsNotUsedOnceFreed)
{
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    vessaSocketConfiguration client = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    for (int round = 0; round < 100; ++round) {
        vessaSocket_t listener = vessaSocket(&local, &listen);
        vessaSocket_t connecting = vessaSocket(&local, &client);
        ASSERT_NE(listener, nullptr);
        ASSERT_NE(connecting, nullptr);
        sockaddr_in remote = loopbackAddress(boundPort(listener));
        // The client's side completes as it sends its confirmation: the listener's side is still to
        // read it when the listener closes.
        EXPECT_EQ(vessaConnect(connecting, &remote), 0) << "round " << round;
        EXPECT_EQ(vessaClose(listener), 0);
        EXPECT_EQ(vessaClose(connecting), 0);
        // The round's accepted socket holds a slot until the cleanup thread frees it with its
        // listener. A cleanup thread that lags behind the rounds would let them reach the peer's
        // share of the table, and the next hello would be refused without a word (the fake core
        // sends it once, so that connect would wait for ever). A confirmation still on its way may
        // open the round's accepted socket after the table emptied, for the cleanup to free with
        // the next round's: at most that one is left over, never a pile.
        for (int i = 0; i < 2000 && bridgeSocketCount() != 0; ++i) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_LE(bridgeSocketCount(), 1u) << "round " << round;
    }
    EXPECT_TRUE(waitForNoSockets());
}

TEST_F(VessaSocketTest, ClosedHandlesAreRefusedWithEbadf)
{
    vessaSocketConfiguration client = socketConfiguration(VESSA_MODE_CLIENT);
    vessaSocket_t first = vessaSocket(nullptr, &client);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(vessaClose(first), 0);
    ASSERT_TRUE(waitForNoSockets());
    // The next socket may well reuse the first one's memory; the old handle must still not reach it.
    vessaSocket_t second = track(vessaSocket(nullptr, &client));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    uint8_t byte = 0;
    sockaddr_in address{};
    struct Call {
        const char* name;
        std::function<long()> run;
    };
    const Call calls[] = {
        {"close", [&] { return vessaClose(first); }},
        {"send", [&] { return static_cast<long>(vessaSend(first, &byte, 1, 0, nullptr)); }},
        {"recv", [&] { return static_cast<long>(vessaRecv(first, &byte, 1, VESSA_MSG_DONTWAIT, nullptr)); }},
        {"sockname", [&] { return static_cast<long>(vessaSockName(first, &address)); }},
        {"peername", [&] { return static_cast<long>(vessaPeerName(first, &address)); }},
        {"connect", [&] { return static_cast<long>(vessaConnect(first, &address)); }},
    };
    for (const Call& call : calls) {
        // A value an earlier call could have left: a caller that retries on it would wait for ever.
        errno = EAGAIN;
        EXPECT_EQ(call.run(), -1) << call.name;
        EXPECT_EQ(errno, EBADF) << call.name;
    }
    // The same for a connect without a remote, whose stale errno could read as a connect under way.
    errno = EINPROGRESS;
    EXPECT_EQ(vessaConnect(second, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(boundPort(second) != 0, true) << "the live socket is untouched";
}

TEST_F(VessaSocketTest, TheSocketCapCountsCreatedSockets)
{
    vessaSocketConfiguration client = socketConfiguration(VESSA_MODE_CLIENT);
    for (int i = 0; i < VESSA_MAX_SOCKETS; ++i) {
        ASSERT_NE(track(vessaSocket(nullptr, &client)), nullptr) << i;
    }
    errno = 0;
    *vessaErrnoLocation() = 0;
    EXPECT_EQ(vessaSocket(nullptr, &client), nullptr) << "the 201st socket";
    EXPECT_EQ(errno, EMFILE) << "a full table says why";
    EXPECT_EQ(*vessaErrnoLocation(), VESSA_ERR_BRIDGE);
    ASSERT_EQ(vessaClose(m_sockets.back()), 0);
    m_sockets.pop_back();
    for (int i = 0; i < 2000 && bridgeSocketCount() == VESSA_MAX_SOCKETS; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_NE(track(vessaSocket(nullptr, &client)), nullptr) << "a freed socket frees a slot";
}

// With every descriptor of the process taken, a refused socket says so as a full table does, not
// with whatever a later step of the clean-up left in errno.
TEST_F(VessaSocketTest, ASocketRefusedForWantOfDescriptorsSaysEmfile)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 4096);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> held;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
        held.push_back(fd);
    }
    vessaSocketConfiguration client = socketConfiguration(VESSA_MODE_CLIENT);
    errno = 0;
    vessaSocket_t refused = vessaSocket(nullptr, &client);
    const int refusedErrno = errno;
    for (int fd : held) {
        close(fd);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(track(refused), nullptr);
    EXPECT_EQ(refusedErrno, EMFILE) << strerror(refusedErrno);
    EXPECT_NE(track(vessaSocket(nullptr, &client)), nullptr) << "descriptors back, sockets back";
}

TEST_F(VessaSocketTest, TheSocketCapCountsAcceptedSockets)
{
    LogCapture log;
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    vessaSocketConfiguration client = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = track(vessaSocket(&local, &listen));
    vessaSocket_t connecting = vessaSocket(&local, &client);
    ASSERT_NE(connecting, nullptr);
    for (int i = 2; i < VESSA_MAX_SOCKETS; ++i) {
        ASSERT_NE(track(vessaSocket(nullptr, &client)), nullptr) << i;
    }
    sockaddr_in remote = loopbackAddress(boundPort(listener));
    auto connected = std::async(std::launch::async, [&] { return vessaConnect(connecting, &remote); });
    for (int i = 0; i < 2000 && !log.contains("the socket table is full"); ++i) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(log.contains("Can't accept client 127.0.0.1: the socket table is full"));
    EXPECT_EQ(vessaAccept(listener, nullptr, VESSA_MSG_DONTWAIT), nullptr);
    EXPECT_EQ(bridgeSocketCount(), static_cast<uint32_t>(VESSA_MAX_SOCKETS));
    EXPECT_EQ(vessaClose(connecting), 0);
    EXPECT_EQ(connected.get(), -1);
}

struct LinkCase {
    std::string name;
    LinkImpairment impairment;
};

class VessaLinkTest : public VessaSocketTest, public ::testing::WithParamInterface<LinkCase> {};

// Through the seeded relay: every byte arrives, in order, exactly once.
TEST_P(VessaLinkTest, TheStreamSurvivesTheLink)
{
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = track(vessaSocket(&local, &listen));
    ASSERT_NE(listener, nullptr);
    UdpRelay relay(loopbackAddress(boundPort(listener)), GetParam().impairment);
    sockaddr_in via = relay.clientFacingAddress();
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    vessaSocket_t client = track(vessaSocket(&local, &clientConfiguration));
    ASSERT_NE(client, nullptr);
    auto connected = std::async(std::launch::async, [&] { return vessaConnect(client, &via); });
    vessaSocket_t server = track(vessaAccept(listener, nullptr, 0));
    ASSERT_EQ(connected.get(), 0);
    ASSERT_NE(server, nullptr);
    std::vector<uint8_t> sent = patternBytes(4u << 20, 11);
    auto received = std::async(std::launch::async, [&] { return readExactly(server, sent.size()); });
    ASSERT_TRUE(sendAll(client, sent.data(), sent.size(), 256 * 1024));
    std::vector<uint8_t> got = received.get();
    ASSERT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
    EXPECT_GT(relay.counts().forwarded, 0u);
    // The goodbyes travel through the relay too.
    closeAll();
}

LinkImpairment link(uint32_t seed, uint32_t dropPer10k, uint32_t duplicatePer10k, uint32_t reorderPer10k,
                    uint32_t delayUs)
{
    LinkImpairment impairment;
    impairment.seed = seed;
    impairment.dropPer10k = dropPer10k;
    impairment.duplicatePer10k = duplicatePer10k;
    impairment.reorderPer10k = reorderPer10k;
    impairment.delayUs = delayUs;
    return impairment;
}

INSTANTIATE_TEST_SUITE_P(LossFree, VessaLinkTest,
                         ::testing::Values(LinkCase{"clean", link(1, 0, 0, 0, 0)},
                                           LinkCase{"delayed", link(2, 0, 0, 0, 1000)}),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

// The same link with loss, duplicates and reordering, over the library itself as its users load
// it (its own core and reliable endpoint recover what the link loses). Each case runs in a child
// process: the library starts once per process.
struct LibraryCalls {
    decltype(&vessaInitialize) initialize;
    decltype(&vessaSocket) socket;
    decltype(&vessaSockName) sockName;
    decltype(&vessaConnect) connect;
    decltype(&vessaAccept) accept;
    decltype(&vessaSend) send;
    decltype(&vessaRecv) recv;
};

bool loadLibrary(LibraryCalls& calls)
{
    void* library = dlopen(VESSA_SOCKET_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    calls.initialize = reinterpret_cast<decltype(calls.initialize)>(dlsym(library, "vessaInitialize"));
    calls.socket = reinterpret_cast<decltype(calls.socket)>(dlsym(library, "vessaSocket"));
    calls.sockName = reinterpret_cast<decltype(calls.sockName)>(dlsym(library, "vessaSockName"));
    calls.connect = reinterpret_cast<decltype(calls.connect)>(dlsym(library, "vessaConnect"));
    calls.accept = reinterpret_cast<decltype(calls.accept)>(dlsym(library, "vessaAccept"));
    calls.send = reinterpret_cast<decltype(calls.send)>(dlsym(library, "vessaSend"));
    calls.recv = reinterpret_cast<decltype(calls.recv)>(dlsym(library, "vessaRecv"));
    return calls.initialize && calls.socket && calls.sockName && calls.connect && calls.accept && calls.send &&
           calls.recv;
}

// Exit codes name the step that failed.
int lossyLinkBody(const LinkImpairment& impairment)
{
    LibraryCalls lib{};
    if (!loadLibrary(lib) || lib.initialize() != 0) {
        return 1;
    }
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = lib.socket(&local, &listen);
    vessaSocket_t client = lib.socket(&local, &clientConfiguration);
    sockaddr_in bound{};
    if (listener == nullptr || client == nullptr || lib.sockName(listener, &bound) != 0) {
        return 2;
    }
    UdpRelay relay(loopbackAddress(ntohs(bound.sin_port)), impairment);
    sockaddr_in via = relay.clientFacingAddress();
    auto connected = std::async(std::launch::async, [&] { return lib.connect(client, &via); });
    vessaSocket_t server = lib.accept(listener, nullptr, 0);
    if (connected.get() != 0 || server == nullptr) {
        return 3;
    }
    std::vector<uint8_t> sent = patternBytes(1u << 20, impairment.seed);
    std::vector<uint8_t> got(sent.size());
    std::atomic<size_t> received{0};
    std::thread reader([&] {
        while (received < got.size()) {
            ssize_t n = lib.recv(server, got.data() + received, got.size() - received, 0, nullptr);
            if (n <= 0) {
                return;
            }
            received += static_cast<size_t>(n);
        }
    });
    for (size_t offset = 0; offset < sent.size(); offset += 65536) {
        if (lib.send(client, sent.data() + offset, 65536, 0, nullptr) != 65536) {
            std::_Exit(4);
        }
    }
    // A stream that stalls fails here rather than at the test's time-out.
    for (int i = 0; i < 2500 && received < sent.size(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    if (received < sent.size()) {
        std::_Exit(5);
    }
    reader.join();
    std::_Exit(got == sent && relay.counts().received > 0 ? 0 : 6);
}

class VessaLossyLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(VessaLossyLinkTest, EveryByteArrivesInOrderExactlyOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(lossyLinkBody(GetParam().impairment)), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(OwnLibrary, VessaLossyLinkTest,
                         ::testing::Values(LinkCase{"clean", link(3, 0, 0, 0, 0)},
                                           LinkCase{"loss1pct", link(4, 100, 0, 0, 0)},
                                           LinkCase{"loss5pct", link(5, 500, 0, 0, 0)},
                                           LinkCase{"loss5pctDuplicatesReorder", link(6, 500, 200, 200, 500)}),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

} // namespace
