// The public calls' contract beyond the byte stream: the statistics record byte by byte, global
// options, start and shut-down (in child processes: the library starts once per process), and the
// socket layer's defences: reclaimed handshakes, descriptor threads short of descriptors, serialised receivers,
// datagrams from the wrong peer.
#include "transport/include/vessaSocket.h"
#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/bridge/bridgeSocket.h"
#include "transport/src/bridge/cleanupManager.h"
#include "transport/src/bridge/ingressRx.h"
#include "transport/src/bridge/trafficLight.h"
#include "transport/src/log/logApi.h"
#include "transport/tests/testing/FakeCore.h"
#include "transport/tests/testing/SocketPair.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace VessaTesting;
using namespace std::chrono_literals;

// Tries about every 5 ms for at least 20 seconds, and once more after the last pause. The
// predicate may run many times, so one with side effects has to clean up after a failed try.
template <typename Predicate> bool eventually(Predicate predicate)
{
    for (int i = 0; i < 4000; ++i) {
        if (predicate()) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return predicate();
}

// A plain UDP socket on 127.0.0.1, for datagrams no library peer would send.
struct RawUdp {
    // The destructor closes the descriptor, so an instance must not be copied.
    RawUdp()
    {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local = loopbackAddress();
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    }
    ~RawUdp() { close(fd); }
    void sendTo(const std::string& bytes, uint16_t port) const
    {
        // The number of bytes sent is the string's size, so zero bytes inside it are sent as well.
        sockaddr_in to = loopbackAddress(port);
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    int fd;
};

// These tests share one running library, since it can be started only once in a process. What a
// test changes for the whole process, such as core settings, the handshake time-out and open
// sockets, has to be put back at its end.
class VessaSocketApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeCoreConfigure(FakeCoreSettings{});
        LogCapture::install();
        ASSERT_TRUE(ensureLibraryRunning());
        // Closed sockets disappear with a delay. Tests that compare the socket count need to start
        // from none.
        ASSERT_TRUE(waitForNoSockets());
        m_savedTimeout = bridgeHandshakeTimeout();
    }
    void TearDown() override
    {
        // Closes whatever the test tracked, also after a failed assertion, and then waits until
        // the sockets are really gone before the settings they ran with are restored.
        for (vessaSocket_t socket : m_sockets) {
            vessaClose(socket);
        }
        EXPECT_TRUE(waitForNoSockets());
        bridgeSetHandshakeTimeout(m_savedTimeout);
        fakeCoreConfigure(FakeCoreSettings{});
    }
    // Passes its argument through and ignores null, so the result of a socket call can be wrapped
    // directly and checked afterwards.
    vessaSocket_t track(vessaSocket_t socket)
    {
        if (socket != nullptr) {
            m_sockets.push_back(socket);
        }
        return socket;
    }
    // Tracks whatever connectPair made, even if only some of the three sockets exist; tests have
    // to check the server before they use the pair.
    SocketPair pair()
    {
        SocketPair p = connectPair();
        track(p.listener);
        track(p.client);
        track(p.server);
        return p;
    }
    // A test that closes one of these itself must take it out of the list, or TearDown closes it a
    // second time.
    std::vector<vessaSocket_t> m_sockets;
    uint32_t m_savedTimeout = 0;
};

/* ---- the statistics record ---- */

struct FieldOffset {
    const char* name;
    size_t offset;
    size_t expected;
};

// The record's layout is part of the public interface, so a moved field breaks programs built
// against the header. The fields are packed without padding: the 8-byte egressTxBytes starts at 12
// and the next field at 20.
TEST(VessaStatsLayoutTest, FieldsSitAtTheirByteOffsets)
{
// The field name is used twice, as text for the failure message and for offsetof, so the two
// cannot disagree.
#define FIELD(f, at)                                                                                                   \
    FieldOffset                                                                                                        \
    {                                                                                                                  \
#f, offsetof(vessaStats, f), at                                                                                \
    }
    const FieldOffset fields[] = {
        FIELD(networkLoss, 0),
        FIELD(correctedLoss, 2),
        FIELD(roundTripTime, 4),
        FIELD(egressTxPackets, 8),
        FIELD(egressTxBytes, 12),
        FIELD(ingressRxPackets, 20),
        FIELD(ingressRxBytes, 24),
        FIELD(throughputPacketsPerSecond, 32),
        FIELD(throughputBytesPerSecond, 34),
        FIELD(egressRxPackets, 38),
        FIELD(egressRxBytes, 42),
        FIELD(ingressTxPackets, 50),
        FIELD(ingressTxBytes, 54),
        FIELD(roundTripTimeJitter, 62),
        FIELD(burstLoss, 66),
        FIELD(retransmittedPackets, 68),
        FIELD(redundantPackets, 72),
        FIELD(recoveredPackets, 76),
    };
#undef FIELD
    for (const FieldOffset& field : fields) {
        EXPECT_EQ(field.offset, field.expected) << field.name;
    }
    // The last field starts at 76 and takes 4 bytes, so nothing follows it.
    EXPECT_EQ(sizeof(vessaStats), 80u);
    EXPECT_EQ(sizeof(vessaSocketConfiguration), 16u);
    EXPECT_EQ(offsetof(vessaSocketConfiguration, flags), 8u);
}

// Each figure gets a value of its own, so that two swapped fields are noticed. The byte counters
// are shifted by 33 bits and would lose their value if they passed through 32 bits anywhere;
// 103000 and 110000 do the same for 16 bits.
void fillFigures(statsInstance_t& instance)
{
    statsBlock_t& f = instance.current;
    f.networkLoss.average = 101;
    f.correctedLoss.average = 102;
    f.roundTrip.average = 103000;
    f.roundTrip.deviation = 104;
    f.egressNetPackets = 105;
    f.egressNetBytes = 106ull << 33;
    f.ingressNetPackets = 107;
    f.ingressNetBytes = 108ull << 33;
    f.egressPacketRate.average = 109;
    f.egressByteRate.average = 110000;
    f.egressAppPackets = 111;
    f.egressAppBytes = 112ull << 33;
    f.ingressAppPackets = 113;
    f.ingressAppBytes = 114ull << 33;
    f.burstLoss.average = 115;
    f.retransmittedPackets = 116;
    f.redundantPackets = 117;
    f.recoveredPackets = 118;
}

// The unary plus makes a copy of the field. EXPECT_EQ takes its arguments by reference, and a
// reference must not be bound to a field of a packed record.
void expectBasic(const vessaStats& r)
{
    EXPECT_EQ(+r.networkLoss, 101);
    EXPECT_EQ(+r.correctedLoss, 102);
    EXPECT_EQ(+r.roundTripTime, 103000u);
    EXPECT_EQ(+r.egressTxPackets, 105u);
    EXPECT_EQ(+r.egressTxBytes, 106ull << 33);
    EXPECT_EQ(+r.ingressRxPackets, 107u);
    EXPECT_EQ(+r.ingressRxBytes, 108ull << 33);
    EXPECT_EQ(+r.throughputPacketsPerSecond, 109);
    EXPECT_EQ(+r.throughputBytesPerSecond, 110000u);
}

void expectAdvanced(const vessaStats& r)
{
    EXPECT_EQ(+r.egressRxPackets, 111u);
    EXPECT_EQ(+r.egressRxBytes, 112ull << 33);
    EXPECT_EQ(+r.ingressTxPackets, 113u);
    EXPECT_EQ(+r.ingressTxBytes, 114ull << 33);
    // The jitter is the deviation of the same round-trip figure whose average fills roundTripTime
    // in the basic part.
    EXPECT_EQ(+r.roundTripTimeJitter, 104u);
    EXPECT_EQ(+r.burstLoss, 115);
    EXPECT_EQ(+r.retransmittedPackets, 116u);
    EXPECT_EQ(+r.redundantPackets, 117u);
    EXPECT_EQ(+r.recoveredPackets, 118u);
}

// Tells whether the bytes from from up to, but not including, to still hold the 0xAB that the test
// filled the record with.
bool untouched(const vessaStats& r, size_t from, size_t to)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    for (size_t i = from; i < to; ++i) {
        if (bytes[i] != 0xAB) {
            return false;
        }
    }
    return true;
}

TEST_F(VessaSocketApiTest, StatisticsLevelsFillTheirPartOnly)
{
    fillFigures(fakeCoreStatistics());
    vessaStats record;
    // The fill makes a write outside the requested part visible; with a zeroed record, zeros
    // written there by mistake would go unnoticed.
    std::memset(&record, 0xAB, sizeof(record));
    ASSERT_EQ(vessaGetStats(&record, VESSA_STATS_BASIC), 0);
    expectBasic(record);
    // A caller that asks for the basic level gets nothing written from the advanced offset on. The
    // next block checks the reverse.
    EXPECT_TRUE(untouched(record, VESSA_STATS_ADVANCED_OFFSET, sizeof(record)));

    std::memset(&record, 0xAB, sizeof(record));
    ASSERT_EQ(vessaGetStats(&record, VESSA_STATS_ADVANCED), 0);
    expectAdvanced(record);
    EXPECT_TRUE(untouched(record, 0, VESSA_STATS_BASIC_BYTES));

    std::memset(&record, 0xAB, sizeof(record));
    ASSERT_EQ(vessaGetStats(&record, VESSA_STATS_ALL), 0);
    expectBasic(record);
    expectAdvanced(record);

    std::memset(&record, 0xAB, sizeof(record));
    // 3 is none of the levels: the call has to fail before it writes a single byte.
    EXPECT_EQ(vessaGetStats(&record, static_cast<vessaStats_level_e>(3)), -1);
    EXPECT_TRUE(untouched(record, 0, sizeof(record)));
    EXPECT_EQ(vessaGetStats(nullptr, VESSA_STATS_ALL), -1);
}

TEST_F(VessaSocketApiTest, SocketStatisticsNeedAFlow)
{
    fillFigures(fakeCoreStatistics());
    SocketPair p = pair();
    ASSERT_NE(p.server, nullptr);
    vessaStats record{};
    // The fake core serves the same figures for a flow as for the whole library, so the same
    // checks apply.
    ASSERT_EQ(vessasockstats(p.client, &record, VESSA_STATS_ALL), 0);
    expectBasic(record);
    expectAdvanced(record);
    EXPECT_EQ(vessasockstats(p.listener, &record, VESSA_STATS_ALL), -1) << "a listener has no flow";
    vessaSocketConfiguration client = socketConfiguration(VESSA_MODE_CLIENT);
    // A client that was created but never connected has no flow either.
    vessaSocket_t idle = track(vessaSocket(nullptr, &client));
    EXPECT_EQ(vessasockstats(idle, &record, VESSA_STATS_ALL), -1);
    // Compared with an earlier count because other tests in this process may have cleared the
    // statistics too. Each of the two calls must reach the core once.
    int before = fakeCoreClearCount();
    EXPECT_EQ(vessaClearStats(), 0);
    EXPECT_EQ(vessasockstatsclear(), 0);
    EXPECT_EQ(fakeCoreClearCount(), before + 2);
}

/* ---- options ---- */

TEST_F(VessaSocketApiTest, OptionsGoToTheGlobalNodeAndEveryFirstFlow)
{
    // The connection is there so that a flow exists which can take the options as well.
    SocketPair p = pair();
    ASSERT_NE(p.server, nullptr);
    struct OptionCase {
        int option;
        int value;
        const char* globalNode;
        // Null for an option that is expected at the global node only.
        const char* flowNode;
    };
    const OptionCase cases[] = {
        {VESSA_OPT_CCTUNE, 2, "gcfg_vessaep_CcTuneMode", "fcfg_vessaep_CcTuneMode"},
        {VESSA_OPT_OPERATING_MODE, 3, "gcfg_blockfec_operating_mode", "fcfg_blockfec_operating_mode"},
        {VESSA_OPT_TLR, 7, "gcfg_blockfec_tlr", "fcfg_blockfec_tlr"},
        {VESSA_OPT_MTU, 1400, "gcfg_vessaep_Mtu", "fcfg_vessaep_Mtu"},
        {VESSA_OPT_NETMON_PERIODIC, 1, "gcfg_netmon_periodic", nullptr},
        {VESSA_OPT_NETMON_LOG_STATS_PERIOD, 9, "gcfg_netmonlogstatsperiod", nullptr},
    };
    for (const OptionCase& c : cases) {
        EXPECT_EQ(vessasetsockopt(c.option, &c.value, sizeof(int)), 0) << c.globalNode;
        EXPECT_EQ(fakeCoreGlobalValue(c.globalNode), c.value) << c.globalNode;
        if (c.flowNode != nullptr) {
            EXPECT_EQ(fakeCoreGlobalValue(c.flowNode), c.value) << c.flowNode;
        }
        // Only the options up to VESSA_OPT_MTU are read back; the test depends on their numeric
        // order. Reading one of the others succeeds but stores nothing, as the check with 42 below
        // shows.
        if (c.option <= VESSA_OPT_MTU) {
            // Both start with values that differ from the expected ones, so a call that writes
            // nothing is noticed.
            int read = -1, length = 0;
            EXPECT_EQ(vessagetsockopt(c.option, &read, &length), 0);
            EXPECT_EQ(read, c.value);
            EXPECT_EQ(length, 4);
        }
    }
    int value = 5, untouchedValue = 42, length = 0;
    EXPECT_EQ(vessasetsockopt(VESSA_OPT_CCTUNE, &value, 8), -1) << "length must be 4";
    EXPECT_EQ(vessasetsockopt(VESSA_OPT_CCTUNE, nullptr, 4), -1);
    EXPECT_EQ(vessasetsockopt(57, &value, 4), 0) << "unknown options change nothing";
    // Success without a value: the 42 must survive.
    EXPECT_EQ(vessagetsockopt(VESSA_OPT_NETMON_PERIODIC, &untouchedValue, &length), 0);
    EXPECT_EQ(untouchedValue, 42);
    EXPECT_EQ(vessaGetConfig(VESSA_OPT_CCTUNE, nullptr, &length), -1);
    int level = 3;
    EXPECT_EQ(vessaSetConfig(VESSA_OPT_LOGLEVEL, &level, 4), 0);
    // The level was set once, without naming a category, and must show in both of these.
    EXPECT_EQ(logApiGet()->getCategoryLevel(16), 3);
    EXPECT_EQ(logApiGet()->getCategoryLevel(19), 3);
}

/* ---- start and shut-down, each in a fresh process ---- */

class VessaLifecycleTest : public ::testing::Test {
protected:
    // In this style the child runs the test binary anew instead of going on from a fork of the
    // parent. It therefore starts without the parent's threads and with a library that was never
    // started.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Child bodies report the first broken expectation through their exit code.
int lifecycleBody()
{
    bridgeCoreSetOps(fakeCoreOps());
    vessaSocketConfiguration client = socketConfiguration(VESSA_MODE_CLIENT);
    // Cleared so that the check below can show that calls before the start fail without touching
    // errno.
    errno = 0;
    if (vessaSocket(nullptr, &client) != nullptr || vessaShutdown() != -1 || errno != 0) {
        return 1;
    }
    // The second start must fail, and it must leave no error code behind either.
    if (vessaInitialize() != 0 || vessaInitialize() != -1 || *vessaErrnoLocation() != 0) {
        return 2;
    }
    SocketPair p = connectPair();
    if (p.server == nullptr) {
        return 3;
    }
    // Shut-down with connected sockets still open ends them and returns.
    if (vessaShutdown() != 0) {
        return 4;
    }
    uint8_t byte = 0;
    // The client handle from before the shut-down is used on purpose: a send on it has to fail
    // cleanly with -1, again without setting errno.
    errno = 0;
    if (vessaSend(p.client, &byte, 1, 0, nullptr) != -1 || vessaSocket(nullptr, &client) != nullptr || errno != 0) {
        return 5;
    }
    // The library cannot be started again after its shut-down, and a second shut-down is refused
    // as well.
    if (vessaInitialize() != -1 || vessaShutdown() != -1) {
        return 6;
    }
    return 0;
}

TEST_F(VessaLifecycleTest, StartsOnceAndRefusesEverythingOutsideItsRun)
{
    // The body's return value becomes the exit code of the child, so a failure message shows which
    // step broke.
    EXPECT_EXIT(std::exit(lifecycleBody()), ::testing::ExitedWithCode(0), "");
}

TEST_F(VessaLifecycleTest, AFailingCoreFailsInitialisation)
{
    // Starts from the fake core's table and replaces only the start-up call. The nonzero result of
    // the core must turn into -1 and the library's own error code, which the child translates into
    // exit code 0.
    EXPECT_EXIT(
        {
            bridgeCoreOps_t failing = *fakeCoreOps();
            failing.initialize = [](core_osif_t*) { return 1; };
            bridgeCoreSetOps(&failing);
            int rc = vessaInitialize();
            std::exit(rc == -1 && *vessaErrnoLocation() == VESSA_ERR_CORE_INIT ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Wait sets that cannot be made while the process is short of descriptors, and can again once
// the test says descriptors are back.
std::atomic<bool> g_descriptorsShort{false};
// Replaces waitSetCreate inside the library. The flag is atomic because the library's thread reads
// it while the test changes it.
waitSet_t* waitSetWhileDescriptorsLast()
{
    if (g_descriptorsShort) {
        // The error a process gets when it has used up its descriptors.
        errno = EMFILE;
        return nullptr;
    }
    return waitSetCreate();
}

// The threads' wait sets made at start, none after: a thread that needed a new set for every
// change would go deaf here.
std::atomic<int> g_waitSetsLeft{0};
waitSet_t* waitSetsRunningOut()
{
    // fetch_sub gives the value before the subtraction: with 1 left the first call succeeds, and
    // later ones see 0 or less and fail.
    if (g_waitSetsLeft.fetch_sub(1) > 0) {
        return waitSetCreate();
    }
    errno = EMFILE;
    return nullptr;
}

using FactorySetter = void (*)(waitSet_t* (*)(void));

// Names the descriptor thread under test by the function that replaces its wait set factory.
struct ThreadCase {
    std::string name;
    FactorySetter setFactory;
};

class VessaThreadTest : public ::testing::TestWithParam<ThreadCase> {};

// A descriptor thread that cannot make its wait set refuses requests at once (nothing waits for
// good), keeps trying, and serves connections once descriptors are back.
TEST_P(VessaThreadTest, RequestsFailWhileItHasNoWaitSetAndWorkOnceItHasOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bridgeCoreSetOps(fakeCoreOps());
            g_descriptorsShort = true;
            GetParam().setFactory(waitSetWhileDescriptorsLast);
            if (vessaInitialize() != 0) {
                // Start-up itself must succeed, although the thread has no wait set yet.
                std::exit(1);
            }
            // Short of descriptors: the socket or its flow is refused at once, never left waiting.
            vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
            sockaddr_in local = loopbackAddress();
            sockaddr_in nowhere = loopbackAddress(9);
            vessaSocket_t refused = vessaSocket(&local, &clientConfiguration);
            errno = 0;
            if (refused != nullptr && (vessaConnect(refused, &nowhere) != -1 || errno != ECONNREFUSED)) {
                // Two outcomes are accepted: no socket at all, or a socket whose connect fails
                // with ECONNREFUSED. A connect that waits would never get here.
                std::exit(2);
            }
            if (refused != nullptr) {
                vessaClose(refused);
            }
            g_descriptorsShort = false;
            // The thread tries again after a pause of its own: connect until it serves again.
            SocketPair pair;
            vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
            if (!eventually([&] {
                    // The listener is kept from one try to the next, while the client is made anew
                    // each time, since a failed one is closed below.
                    pair.listener = pair.listener != nullptr ? pair.listener : vessaSocket(&local, &listen);
                    sockaddr_in server = loopbackAddress(boundPort(pair.listener));
                    pair.client = pair.listener != nullptr ? vessaSocket(&local, &clientConfiguration) : nullptr;
                    if (pair.client != nullptr && vessaConnect(pair.client, &server) == 0) {
                        return true;
                    }
                    if (pair.client != nullptr) {
                        // Without this each failed try would leave a socket open, and the retries
                        // would pile them up.
                        vessaClose(pair.client);
                    }
                    return false;
                })) {
                // Reached only if the thread never recovered within the whole time eventually
                // allows.
                std::exit(3);
            }
            pair.server = vessaAccept(pair.listener, nullptr, 0);
            std::vector<uint8_t> data = patternBytes(4096);
            bool ok = pair.server != nullptr && sendAll(pair.client, data.data(), data.size()) &&
                      readExactly(pair.server, data.size()) == data && trafficLightIsRunning() && ingressRxIsRunning();
            std::exit(ok && vessaShutdown() == 0 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

// Once running, a thread needs no new descriptor for new sockets or flows.
TEST_P(VessaThreadTest, NewConnectionsNeedNoNewWaitSet)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bridgeCoreSetOps(fakeCoreOps());
            g_waitSetsLeft = 1;
            GetParam().setFactory(waitSetsRunningOut);
            if (vessaInitialize() != 0) {
                // One wait set is all the factory will hand out, and start-up uses it for the
                // thread itself.
                std::exit(1);
            }
            for (int round = 0; round < 3; ++round) {
                SocketPair pair = connectPair();
                // Each round has a different pattern, so bytes left over from an earlier
                // connection would not match.
                std::vector<uint8_t> data = patternBytes(4096, round + 1);
                if (pair.server == nullptr || !sendAll(pair.client, data.data(), data.size()) ||
                    readExactly(pair.server, data.size()) != data) {
                    // Codes 2, 3 and 4 tell in which round it failed, and 9 stands for the
                    // shut-down.
                    std::exit(2 + round);
                }
                // Closing everything makes the thread drop descriptors as well as add them, all
                // with the one set it has.
                vessaClose(pair.client);
                vessaClose(pair.server);
                vessaClose(pair.listener);
            }
            std::exit(waitForNoSockets() && vessaShutdown() == 0 ? 0 : 9);
        },
        ::testing::ExitedWithCode(0), "");
}

// Each test runs once for each thread; the other thread keeps its normal factory, so a failure
// points at the thread named in the case.
INSTANTIATE_TEST_SUITE_P(DescriptorThreads, VessaThreadTest,
                         ::testing::Values(ThreadCase{"trafficLight", trafficLightSetWaitSetFactory},
                                           ThreadCase{"ingress", ingressRxSetWaitSetFactory}),
                         [](const ::testing::TestParamInfo<ThreadCase>& info) { return info.param.name; });

/* ---- a connect that waits for closed sockets' flows ---- */

// A core whose flow table is full while the test says so: every flow it is asked for then is
// refused, and it says it has no room, whatever sockets retire meanwhile.
std::atomic<bool> g_flowTableFull{false};
// Counts the requests made while the table is full. The test expects exactly one, the first try of
// the waiting connect.
std::atomic<int> g_refusedFlows{0};

// Passes the request on to the fake core as long as there is room, so the connections made
// beforehand are ordinary ones.
uint32_t createFlowUnlessFull(dtreeContext_t* configuration, void* userData, bridgeCoreEventFn_t callback)
{
    if (g_flowTableFull) {
        ++g_refusedFlows;
        return BRIDGE_NO_FLOW;
    }
    return fakeCoreOps()->createFlow(configuration, userData, callback);
}

// Meanwhile a closed socket's goodbye goes unanswered: it retires for its disconnect time-out.
int disconnectUnlessFull(uint32_t flowId, uint32_t reason)
{
    // Reports success without telling the core, so no event announces the end of the flow and the
    // socket can leave only by its time-out.
    return g_flowTableFull ? 0 : fakeCoreOps()->disconnectFlow(flowId, reason);
}

// Clients that close one after another, each retiring for its disconnect time-out, for longer than
// a retirement takes: the connect waiting meanwhile for a flow asks for one again only once the core
// has room, and gives up within the longest a retirement takes, while sockets still retire.
constexpr int kRetiringClients = 80;
// 80 closes at 5 ms each last at least 400 ms, eight times the 50 ms that one retirement may take.
// Sockets are thus retiring during the whole time the connect may wait.
constexpr auto kCloseEvery = 5ms;
constexpr uint32_t kShortDisconnectMs = 50;

// Opens all the connections while there is room, then declares the table full, closes the clients
// from a second thread and measures how a connect behaves meanwhile. Each return value stands for
// one step, and 0 means that all held.
int connectWaitBody()
{
    // A copy whose three entries are replaced below. It lives on the stack of this function, which
    // returns normally only after the shut-down.
    bridgeCoreOps_t ops = *fakeCoreOps();
    ops.createFlow = createFlowUnlessFull;
    ops.disconnectFlow = disconnectUnlessFull;
    ops.hasRoomForFlow = [] { return g_flowTableFull ? 0 : 1; };
    bridgeCoreSetOps(&ops);
    LogCapture::install();
    if (vessaInitialize() != 0) {
        return 1;
    }
    // Set before the first close, so that each retirement uses the short time.
    cleanupMgrSetDisconnectTimeout(kShortDisconnectMs);
    // The backlog is as large as the number of clients, so it cannot be what refuses one of them.
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER, kRetiringClients);
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    if (listener == nullptr) {
        return 2;
    }
    const sockaddr_in server = loopbackAddress(boundPort(listener));
    std::vector<vessaSocket_t> clients, accepted;
    for (int i = 0; i < kRetiringClients; ++i) {
        // Three peer addresses: one address's share of accepted sockets is smaller than the clients.
        sockaddr_in from = loopbackAddress();
        from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + static_cast<uint32_t>(i % 3));
        vessaSocket_t client = vessaSocket(&from, &clientConfiguration);
        if (client == nullptr || vessaConnect(client, &server) != 0) {
            return 3;
        }
        clients.push_back(client);
        // Accepted at once and kept, so that the server ends stay open until the end of the test.
        accepted.push_back(vessaAccept(listener, nullptr, 0));
    }
    // Created while there is still room; its flow is requested only by the connect below.
    vessaSocket_t waiting = vessaSocket(&local, &clientConfiguration);
    if (waiting == nullptr) {
        return 4;
    }
    // Raised after the last regular connection and before the first close, so those connections
    // are unaffected and all the closes go unanswered.
    g_flowTableFull = true;
    std::atomic<bool> closesDone{false};
    // A thread of its own, because the closes have to go on while this thread is inside
    // vessaConnect.
    std::thread closer([&] {
        for (vessaSocket_t client : clients) {
            vessaClose(client);
            std::this_thread::sleep_for(kCloseEvery);
        }
        closesDone = true;
    });
    // With no socket retiring there would be nothing to wait for, so the connect starts only once
    // at least one is.
    if (!eventually([] { return bridgeSocketsRetiring() > 0; })) {
        return 5;
    }
    LogCapture log;
    errno = 0;
    const int connected = vessaConnect(waiting, &server);
    // Saved at once, before a later call can change errno.
    const int error = errno;
    // Has to be read before the join, after which the closes are always over.
    const bool closesWentOn = !closesDone;
    const int refused = g_refusedFlows;
    closer.join();
    fprintf(stderr, "connect %d errno %d; %d flows asked for; closes %s; %zu wait lines\n", connected, error, refused,
            closesWentOn ? "still going on" : "over", log.count("waiting up to"));
    if (connected != -1 || error != ECONNREFUSED) {
        return 6;
    }
    // The first try only: no retirement left the core a place.
    if (refused != 1 || log.count("waiting up to") != 1) {
        return 7;
    }
    // A wait that began anew with each retiring socket would last until the closes had ended. The
    // connect must give up while they still go on.
    if (!closesWentOn) {
        return 8;
    }
    // With room again, the remaining sockets can say goodbye through the core in the normal way
    // before the shut-down.
    g_flowTableFull = false;
    vessaClose(waiting);
    for (vessaSocket_t socket : accepted) {
        vessaClose(socket);
    }
    vessaClose(listener);
    return vessaShutdown() == 0 ? 0 : 9;
}

TEST_F(VessaLifecycleTest, AConnectWaitingForClosedSocketsFlowsAsksOnceRoomIsMadeAndEndsWithinTheBound)
{
    EXPECT_EXIT(std::exit(connectWaitBody()), ::testing::ExitedWithCode(0), "");
}

/* ---- defences ---- */

struct StrayPeerCase {
    std::string name;
    // Sent as raw bytes. The hello needs its length given explicitly, since its zero bytes would
    // otherwise end the string.
    std::string firstDatagram;
};

class VessaStrayPeerTest : public VessaSocketApiTest, public ::testing::WithParamInterface<StrayPeerCase> {};

// A peer that never finishes its handshake (a spoofed source, say) must not keep a socket slot.
TEST_P(VessaStrayPeerTest, AnUnfinishedHandshakeGivesItsSocketBack)
{
    // Shortens the wait for a handshake that will never finish; TearDown restores the saved value.
    bridgeSetHandshakeTimeout(200);
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = track(vessaSocket(&local, &listen));
    ASSERT_NE(listener, nullptr);
    RawUdp stray;
    stray.sendTo(GetParam().firstDatagram, boundPort(listener));
    // The one socket that remains is the listener itself.
    EXPECT_TRUE(eventually([] { return bridgeSocketCount() == 1; })) << "the stray peer's socket is reclaimed";
    // Must not wait: there is no finished connection, and none will come from the stray peer.
    EXPECT_EQ(vessaAccept(listener, nullptr, VESSA_MSG_DONTWAIT), nullptr) << "and never handed out";
    // Runs with the short time-out still in force, so a regular handshake has to finish within it.
    SocketPair later = connectPair(nullptr, &local);
    track(later.listener);
    track(later.client);
    track(later.server);
    EXPECT_NE(later.server, nullptr) << "real peers still connect";
}

INSTANTIATE_TEST_SUITE_P(Peers, VessaStrayPeerTest,
                         ::testing::Values(StrayPeerCase{"garbage", "not a handshake"},
                                           StrayPeerCase{"helloOnly", std::string("H\0\0\0\0", 5)}),
                         [](const ::testing::TestParamInfo<StrayPeerCase>& info) { return info.param.name; });

TEST_F(VessaSocketApiTest, AListenerWithoutBacklogOpensNothing)
{
    LogCapture log;
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER, 0);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = track(vessaSocket(&local, &listen));
    ASSERT_NE(listener, nullptr);
    RawUdp stray;
    stray.sendTo(std::string("H\0\0\0\0", 5), boundPort(listener));
    // The log line proves that the datagram was read and turned away. Only after that does the
    // socket count say anything.
    EXPECT_TRUE(eventually([&] { return log.contains("Error reading from fd"); })) << "the datagram was dropped";
    EXPECT_EQ(bridgeSocketCount(), 1u);
}

TEST_F(VessaSocketApiTest, ADatagramFromAnotherPortOfThePeerIsDropped)
{
    LogCapture log;
    SocketPair p = pair();
    ASSERT_NE(p.server, nullptr);
    RawUdp intruder;
    // Comes from the loopback address but from another port than the server's, so a check of the
    // address alone might let it in.
    intruder.sendTo(std::string("D forged", 8), boundPort(p.client));
    EXPECT_TRUE(eventually([&] { return log.contains("flowInfo doesn't match"); }));
    std::vector<uint8_t> real = patternBytes(500, 4);
    // Sent after the forged datagram: if its bytes had entered the stream, the 500 bytes read here
    // would not match.
    ASSERT_TRUE(sendAll(p.server, real.data(), real.size()));
    EXPECT_EQ(readExactly(p.client, real.size()), real) << "only the peer's bytes reach the stream";
}

// Two threads reading one socket get disjoint pieces of the stream, together all of it.
TEST_F(VessaSocketApiTest, TwoReceiversOnOneSocketAreSerialised)
{
    SocketPair p = pair();
    ASSERT_NE(p.server, nullptr);
    // 1500 units of 997 bytes make 1495500 bytes. A buffer of 1500 does not line up with the
    // units, so reads may cut through them.
    constexpr int kUnits = 1500;
    constexpr size_t kUnitBytes = 997;
    // Counts how often each byte value arrives. The order cannot be checked, since it is open
    // which reader gets the next piece.
    std::array<std::atomic<uint64_t>, 256> seen{};
    std::atomic<uint64_t> total{0};
    auto reader = [&] {
        std::vector<uint8_t> buffer(1500);
        for (;;) {
            // Each reader stays here until the socket is closed, which makes the call return 0 or
            // less and ends the thread.
            ssize_t n = vessaRecv(p.server, buffer.data(), buffer.size(), 0, nullptr);
            if (n <= 0) {
                return;
            }
            for (ssize_t i = 0; i < n; ++i) {
                ++seen[buffer[i]];
            }
            total += static_cast<uint64_t>(n);
        }
    };
    std::thread first(reader), second(reader);
    std::vector<uint8_t> unit(kUnitBytes);
    for (int i = 0; i < kUnits; ++i) {
        // Unit i is filled with the byte i modulo 256, so each value has a total that is known in
        // advance.
        std::fill(unit.begin(), unit.end(), static_cast<uint8_t>(i));
        ASSERT_EQ(vessaSend(p.client, unit.data(), unit.size(), 0, nullptr), static_cast<ssize_t>(kUnitBytes));
    }
    EXPECT_TRUE(eventually([&] { return total.load() >= kUnits * kUnitBytes; }));
    // Closed only once everything has been counted, because closing is what releases the two
    // readers.
    vessaClose(p.server);
    // Already closed above, so TearDown must not find it in the list.
    m_sockets.erase(std::find(m_sockets.begin(), m_sockets.end(), p.server));
    first.join();
    second.join();
    EXPECT_EQ(total.load(), kUnits * kUnitBytes) << "nothing read twice, nothing lost";
    for (int value = 0; value < 256; ++value) {
        // 1500 is 5 times 256 plus 220, so the values 0 to 219 fill six units each and the rest
        // five.
        uint64_t units = kUnits / 256 + (value < kUnits % 256 ? 1 : 0);
        EXPECT_EQ(seen[value].load(), units * kUnitBytes) << value;
    }
}

TEST_F(VessaSocketApiTest, MultiFlowSocketsOpenAFlowPerPeer)
{
    vessaSocketConfiguration multi = socketConfiguration(VESSA_MODE_MULTIFLOW);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t a = track(vessaSocket(&local, &multi));
    vessaSocket_t b = track(vessaSocket(&local, &multi));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    uint8_t byte = 0;
    // There is no peer yet, so a send without an address has nowhere to go.
    EXPECT_EQ(vessaSend(a, &byte, 1, 0, nullptr), -1) << "an unconnected multi-flow socket needs a destination";
    sockaddr_in toB = loopbackAddress(boundPort(b)), toA = loopbackAddress(boundPort(a));
    std::vector<uint8_t> there = patternBytes(3000, 5), back = patternBytes(2000, 6);
    // Neither socket listens or connects; naming the destination in the send is enough to open the
    // flow.
    ASSERT_EQ(vessaSend(a, there.data(), there.size(), 0, &toB), static_cast<ssize_t>(there.size()));
    EXPECT_EQ(readExactly(b, there.size()), there);
    // Addressed to the port of a, from which the first data came, so the answer must reach that
    // same socket.
    ASSERT_EQ(vessaSend(b, back.data(), back.size(), 0, &toA), static_cast<ssize_t>(back.size()));
    EXPECT_EQ(readExactly(a, back.size()), back);
}

} // namespace

namespace {

using namespace VessaTesting;

// The library's own core under the socket layer: handshake, a transfer both ways, shut-down.
// Under CTest each test has a process of its own; this one needs it, so it runs in a child.
int ownCoreBody()
{
    // Null selects the library's own core instead of the fake one that the other tests use.
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return 1;
    }
    SocketPair p = connectPair();
    if (p.server == nullptr) {
        return 2;
    }
    std::vector<uint8_t> sent = patternBytes(1 << 20, 21);
    // Reads on a thread of its own while the data is sent, so the megabyte does not have to fit
    // into buffers between the two ends.
    auto received = std::async(std::launch::async, [&] { return readExactly(p.server, sent.size()); });
    // Messages of a datagram's size: segmenting larger ones is the reliable endpoint's work.
    if (!sendAll(p.client, sent.data(), sent.size(), 1000)) {
        // Ends the read that is still running. The future from std::async waits for its thread
        // when it is destroyed, so returning without this could hang.
        vessaClose(p.server);
        return 3;
    }
    // Waits for the reader to finish, so the server socket is free for the answer in the other
    // direction.
    if (received.get() != sent) {
        return 4;
    }
    std::vector<uint8_t> answer = patternBytes(5000, 22);
    if (!sendAll(p.server, answer.data(), answer.size()) || readExactly(p.client, answer.size()) != answer) {
        return 5;
    }
    // Both sockets are still open here, and the shut-down has to end them.
    return vessaShutdown() == 0 ? 0 : 6;
}

TEST(VessaOwnCoreTest, ALoopbackConnectionCarriesData)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(ownCoreBody()), ::testing::ExitedWithCode(0), "");
}

} // namespace
