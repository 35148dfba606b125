// The library as a program starts and uses it: vessaInitialize over the library's own core, then
// the public calls. What the log lets through once every module is up, what the statistics record
// counts of the application's bytes, and what a close leaves for the peer. Each case runs in a
// child process of its own (the library starts once per process).
#include "transport/include/vessaSocket.h"
#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/bridge/bridgeSocket.h"
#include "transport/src/core/apiRegistry.h"
#include "transport/src/log/logApi.h"
#include "transport/src/os/osif.h"
#include "transport/tests/testing/SocketPair.h"
#include "transport/tests/testing/UdpRelay.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using namespace VessaTesting;

int stepFailed(int code, const char* what)
{
    fprintf(stderr, "step %d failed: %s (errno %d)\n", code, what, errno);
    return code;
}

// The categories the log configurator opens to level 4, among them the control channel, the
// handshake, the endpoint, block FEC, the network monitor and the test features.
const unsigned long long kConfiguredCategories[] = {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

int logBody()
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return stepFailed(10, "vessaInitialize");
    }
    auto* module = static_cast<module_api_t*>(getApiProvider(API_MODULE));
    if (module == nullptr || strcmp(module->name, "log_configurator") != 0) {
        fprintf(stderr, "default module: %s\n", module != nullptr ? module->name : "(none)");
        return stepFailed(11, "the log configurator is not the default module");
    }
    log_api_t* log = logApiGet();
    for (unsigned long long category : kConfiguredCategories) {
        if (log->isLogAllowed(category, 4) == nullptr || log->isLogAllowed(category, 5) != nullptr) {
            fprintf(stderr, "category %llu\n", category);
            return stepFailed(12, "a category does not log up to level 4 only");
        }
    }
    // The log level option raises the control channel's, the handshake's, the endpoint's, block
    // FEC's and the network monitor's categories.
    const int debug = 5;
    if (vessasetsockopt(VESSA_OPT_LOGLEVEL, &debug, sizeof(debug)) != 0) {
        return stepFailed(13, "the log level option");
    }
    for (unsigned long long category : {6ull, 7ull, 9ull, 16ull, 17ull, 19ull}) {
        if (log->isLogAllowed(category, 5) == nullptr) {
            fprintf(stderr, "category %llu\n", category);
            return stepFailed(14, "a category the log level option raised still drops level 5");
        }
    }
    return vessaShutdown() == 0 ? 0 : stepFailed(15, "vessaShutdown");
}

TEST(LibraryLog, EveryModulesCategoryLogsOnceTheLibraryIsUpAndTheLogLevelOptionRaisesThem)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(logBody()), ::testing::ExitedWithCode(0), "");
}

int statisticsBody()
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return stepFailed(10, "vessaInitialize");
    }
    SocketPair pair = connectPair();
    if (pair.server == nullptr) {
        return stepFailed(11, "connect");
    }
    // Messages of several sizes, so a count of units alone cannot match the bytes.
    const size_t sizes[] = {1, 700, 1400, 5000, 65536};
    size_t total = 0;
    for (size_t size : sizes) {
        std::vector<uint8_t> message = patternBytes(size, static_cast<uint32_t>(size));
        if (!sendAll(pair.client, message.data(), message.size())) {
            return stepFailed(12, "send");
        }
        total += size;
    }
    if (readExactly(pair.server, total).size() != total) {
        return stepFailed(13, "read");
    }
    vessaStats record{};
    if (vessasockstats(pair.client, &record, VESSA_STATS_ADVANCED) != 0) {
        return stepFailed(14, "vessasockstats");
    }
    if (record.egressRxBytes != total || record.egressRxPackets != sizeof(sizes) / sizeof(sizes[0])) {
        fprintf(stderr, "egressRxPackets %u egressRxBytes %llu, sent %zu bytes\n", record.egressRxPackets,
                static_cast<unsigned long long>(record.egressRxBytes), total);
        return stepFailed(15, "the units from the application and their bytes");
    }
    vessaClose(pair.client);
    vessaClose(pair.server);
    vessaClose(pair.listener);
    return vessaShutdown() == 0 ? 0 : stepFailed(16, "vessaShutdown");
}

TEST(LibraryStatistics, EgressRxCountsTheUnitsAndBytesTheApplicationSent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(statisticsBody()), ::testing::ExitedWithCode(0), "");
}

// A close returns at once; what was handed to vessaSend before it still reaches the peer, ahead
// of the goodbye, over a link that loses and reorders.
int closeBody()
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return stepFailed(10, "vessaInitialize");
    }
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    if (listener == nullptr) {
        return stepFailed(11, "listener");
    }
    LinkImpairment impairment;
    impairment.seed = 21;
    impairment.dropPer10k = 300;
    impairment.reorderPer10k = 100;
    impairment.delayUs = 200;
    UdpRelay relay(loopbackAddress(boundPort(listener)), impairment);
    sockaddr_in via = relay.clientFacingAddress();
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    vessaSocket_t client = vessaSocket(&local, &clientConfiguration);
    if (client == nullptr) {
        return stepFailed(12, "client");
    }
    auto connected = std::async(std::launch::async, [&] { return vessaConnect(client, &via); });
    vessaSocket_t server = vessaAccept(listener, nullptr, 0);
    if (connected.get() != 0 || server == nullptr) {
        return stepFailed(13, "connect");
    }
    std::vector<uint8_t> sent = patternBytes(1u << 20, 5);
    auto received = std::async(std::launch::async, [&] { return readExactly(server, sent.size()); });
    if (!sendAll(client, sent.data(), sent.size(), 65536)) {
        return stepFailed(14, "send");
    }
    if (vessaClose(client) != 0) {
        return stepFailed(15, "close");
    }
    std::vector<uint8_t> got = received.get();
    if (got != sent) {
        fprintf(stderr, "received %zu of %zu bytes\n", got.size(), sent.size());
        return stepFailed(16, "the bytes sent before the close");
    }
    uint8_t more = 0;
    if (vessaRecv(server, &more, 1, 0, nullptr) != 0) {
        return stepFailed(17, "the goodbye after the bytes");
    }
    vessaClose(server);
    vessaClose(listener);
    return vessaShutdown() == 0 ? 0 : stepFailed(18, "vessaShutdown");
}

TEST(LibraryClose, WhatWasSentBeforeTheCloseArrivesBeforeTheGoodbye)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(closeBody()), ::testing::ExitedWithCode(0), "");
}

// How many accepted sockets that vessaAccept has not returned yet are in their peer's goodbye.
uint32_t queuedSocketsInTheirPeersGoodbye()
{
    linkedList_t* sockets = getBridgeSockets();
    uint32_t found = 0;
    osif.os_rwlock_rdlock(sockets->lock);
    for (linkedListNode_t* node = linkedListGetFirstNode(sockets); node != nullptr;
         node = linkedListGetNextNode(sockets, node)) {
        const auto* socket = static_cast<const bridgeSocket_t*>(node->object);
        found += socket != nullptr && socket->configuration.mode == VESSA_MODE_ACCEPTED &&
                 !__atomic_load_n(&socket->handedOut, __ATOMIC_ACQUIRE) &&
                 bridgeSocketGetState(socket) == BRIDGE_SOCKET_DISCONNECTING;
    }
    osif.os_rwlock_unlock(sockets->lock);
    return found;
}

template <typename Condition> bool waitUntil(Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Clients that connect, send and close at once: their connects and sends succeeded, so the server
// reads every byte of each and then the end of its stream whether it accepts before the goodbye or
// only once the goodbye has arrived on the queued socket. A stream longer than the receive queue
// holds waits partly in the endpoint while nobody reads.
struct AcceptCase {
    const char* name;
    bool afterTheGoodbye;
    size_t bytes;
    size_t sendChunk;
    int peers;
};

int acceptBody(const AcceptCase& c)
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return stepFailed(10, "vessaInitialize");
    }
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    if (listener == nullptr) {
        return stepFailed(11, "listener");
    }
    const sockaddr_in remote = loopbackAddress(boundPort(listener));
    std::vector<vessaSocket_t> servers;
    std::vector<std::vector<uint8_t>> sent;
    for (int peer = 0; peer < c.peers; ++peer) {
        vessaSocket_t client = vessaSocket(&local, &clientConfiguration);
        if (client == nullptr) {
            return stepFailed(12, "client");
        }
        // The handshake completes without an accept: the accepted socket waits in the listener's queue.
        if (vessaConnect(client, &remote) != 0) {
            return stepFailed(13, "connect");
        }
        if (!c.afterTheGoodbye) {
            servers.push_back(vessaAccept(listener, nullptr, 0));
        }
        sent.push_back(patternBytes(c.bytes, 17 + static_cast<uint32_t>(peer)));
        if (!sendAll(client, sent.back().data(), sent.back().size(), c.sendChunk)) {
            return stepFailed(14, "send");
        }
        if (vessaClose(client) != 0) {
            return stepFailed(15, "close");
        }
    }
    if (c.afterTheGoodbye) {
        if (!waitUntil([&] { return queuedSocketsInTheirPeersGoodbye() == static_cast<uint32_t>(c.peers); },
                       std::chrono::seconds(10))) {
            fprintf(stderr, "%u of %d queued sockets in their peer's goodbye\n", queuedSocketsInTheirPeersGoodbye(),
                    c.peers);
            return stepFailed(16, "the goodbye never reached the queued sockets");
        }
        // The sockets are queued already: an accept that does not hand one out finds nothing else.
        for (int peer = 0; peer < c.peers; ++peer) {
            servers.push_back(vessaAccept(listener, nullptr, VESSA_MSG_DONTWAIT));
        }
    }
    for (size_t peer = 0; peer < servers.size(); ++peer) {
        if (servers[peer] == nullptr) {
            return stepFailed(17, "accept");
        }
        // Accepted in the order they connected, as they were queued.
        const std::vector<uint8_t> got = readExactly(servers[peer], c.bytes);
        if (got != sent[peer]) {
            fprintf(stderr, "peer %zu: received %zu of %zu bytes (errno %d)\n", peer, got.size(), c.bytes, errno);
            return stepFailed(18, "the bytes sent before the close");
        }
        uint8_t more = 0;
        if (vessaRecv(servers[peer], &more, 1, 0, nullptr) != 0) {
            return stepFailed(19, "the end of the stream after the bytes");
        }
        vessaClose(servers[peer]);
    }
    vessaClose(listener);
    return vessaShutdown() == 0 ? 0 : stepFailed(20, "vessaShutdown");
}

inline void PrintTo(const AcceptCase& c, std::ostream* out)
{
    *out << c.name;
}

class LibraryAcceptTest : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(LibraryAcceptTest, TheServerReadsEveryByteOfAClientThatClosedAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(acceptBody(GetParam())), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Accepts, LibraryAcceptTest,
                         ::testing::Values(AcceptCase{"BeforeTheGoodbye", false, 6000, 1500, 1},
                                           AcceptCase{"AfterTheGoodbye", true, 6000, 1500, 1},
                                           // One send each, longer than the receive queue holds.
                                           AcceptCase{"AfterTheGoodbyePastTheQueue", true, 1000000, 1000000, 4},
                                           AcceptCase{"BeforeTheGoodbyePastTheQueue", false, 1000000, 1000000, 4}),
                         [](const ::testing::TestParamInfo<AcceptCase>& info) { return info.param.name; });

// A client whose sends the library took beyond what a server that does not read can hold, and
// that closes: the bytes it never got acknowledged cannot reach the server, so the server reads
// what arrived and then learns that the stream was cut (ECONNRESET), never its orderly end.
int cutStreamBody()
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return stepFailed(10, "vessaInitialize");
    }
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    vessaSocket_t client = vessaSocket(&local, &clientConfiguration);
    if (listener == nullptr || client == nullptr) {
        return stepFailed(11, "sockets");
    }
    const sockaddr_in remote = loopbackAddress(boundPort(listener));
    if (vessaConnect(client, &remote) != 0) {
        return stepFailed(12, "connect");
    }
    // Nobody accepts: sends are taken until the server's buffers and the client's are full.
    const std::vector<uint8_t> stream = patternBytes(4u << 20, 23);
    const size_t kSlice = 100000;
    size_t taken = 0;
    for (int refusedInARow = 0; refusedInARow < 200 && taken + kSlice <= stream.size();) {
        ssize_t n = vessaSend(client, stream.data() + taken, kSlice, VESSA_MSG_DONTWAIT, nullptr);
        if (n > 0) {
            taken += static_cast<size_t>(n);
            refusedInARow = 0;
        } else {
            ++refusedInARow;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (vessaClose(client) != 0) {
        return stepFailed(13, "close");
    }
    // The close gives the bytes in flight up only after its wait for them ends.
    if (!waitUntil([] { return queuedSocketsInTheirPeersGoodbye() == 1; }, std::chrono::seconds(20))) {
        return stepFailed(14, "the connection never ended on the server");
    }
    vessaSocket_t server = vessaAccept(listener, nullptr, VESSA_MSG_DONTWAIT);
    if (server == nullptr) {
        return stepFailed(15, "accept");
    }
    std::vector<uint8_t> got(taken + 1);
    size_t read = 0;
    ssize_t n = 0;
    while ((n = vessaRecv(server, got.data() + read, got.size() - read, 0, nullptr)) > 0) {
        read += static_cast<size_t>(n);
    }
    const int error = errno;
    fprintf(stderr, "%zu bytes taken, %zu read, then %zd (errno %d)\n", taken, read, n, error);
    if (read > taken || !std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(read), stream.begin())) {
        return stepFailed(16, "the bytes read are not the stream's first bytes");
    }
    if (read < taken && (n != -1 || error != ECONNRESET)) {
        return stepFailed(17, "a cut stream read as its orderly end");
    }
    if (read == taken && n != 0) {
        return stepFailed(18, "the whole stream did not end in its orderly end");
    }
    vessaClose(server);
    vessaClose(listener);
    return vessaShutdown() == 0 ? 0 : stepFailed(19, "vessaShutdown");
}

TEST(LibraryClose, AStreamCutAtTheCloseEndsInAResetNotInItsOrderlyEnd)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(cutStreamBody()), ::testing::ExitedWithCode(0), "");
}

// Closes in a burst: every thread connects and closes at once, again and again, while the server
// accepts and closes each connection. Far fewer sockets are open at any time than the table holds,
// so every socket and every connect succeeds; a closed socket gives its slot back at once, not
// once its goodbye is over, and no close waits for the goodbye.
constexpr int kBurstThreads = 32;
constexpr int kBurstRounds = 20;
// A close only hands its socket over; the old form waited up to a second for the peer's answer.
constexpr auto kPromptClose = std::chrono::milliseconds(250);

struct BurstTally {
    std::atomic<int> connected{0};
    std::atomic<int> refusedSockets{0};
    std::atomic<int> emfile{0};
    std::atomic<int> failedConnects{0};
    std::atomic<int> lastConnectErrno{0};
    std::atomic<int> failedCloses{0};
    std::atomic<long long> slowestCloseUs{0};
};

void closeTimed(vessaSocket_t socket, BurstTally& tally)
{
    auto start = std::chrono::steady_clock::now();
    if (vessaClose(socket) != 0) {
        ++tally.failedCloses;
    }
    long long us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    long long slowest = tally.slowestCloseUs.load();
    while (us > slowest && !tally.slowestCloseUs.compare_exchange_weak(slowest, us)) {
    }
}

// The clients come from four loopback addresses, eight threads each: the server gives one peer
// address at most BRIDGE_ACCEPTED_PER_ADDRESS accepted sockets, and connections its accept thread
// has not taken yet count there, so thirty-two threads behind one address would test that share
// whenever the accept thread lags, not the table.
sockaddr_in burstClientAddress(int thread)
{
    sockaddr_in local = loopbackAddress();
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK + static_cast<uint32_t>(thread % 4));
    return local;
}

void burstClient(const sockaddr_in& server, int thread, BurstTally& tally)
{
    vessaSocketConfiguration configuration = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = burstClientAddress(thread);
    for (int round = 0; round < kBurstRounds; ++round) {
        errno = 0;
        vessaSocket_t client = vessaSocket(&local, &configuration);
        if (client == nullptr) {
            tally.emfile += errno == EMFILE;
            ++tally.refusedSockets;
            continue;
        }
        if (vessaConnect(client, &server) == 0) {
            ++tally.connected;
        } else {
            tally.lastConnectErrno = errno;
            ++tally.failedConnects;
        }
        closeTimed(client, tally);
    }
}

int burstBody()
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return stepFailed(10, "vessaInitialize");
    }
    // Room for every thread's hello at once, so no handshake waits for a half-open place.
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER, 2 * kBurstThreads);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    if (listener == nullptr) {
        return stepFailed(11, "listener");
    }
    const sockaddr_in server = loopbackAddress(boundPort(listener));
    BurstTally tally;
    std::atomic<int> accepted{0};
    std::thread acceptor([&] {
        vessaSocket_t socket;
        while ((socket = vessaAccept(listener, nullptr, 0)) != nullptr) {
            ++accepted;
            closeTimed(socket, tally);
        }
    });
    std::atomic<bool> sampling{true};
    std::atomic<uint32_t> mostRetiring{0}, mostSlots{0};
    std::thread sampler([&] {
        while (sampling) {
            mostRetiring = std::max(mostRetiring.load(), bridgeSocketsRetiring());
            mostSlots = std::max(mostSlots.load(), bridgeSocketCount());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::thread> clients;
    for (int i = 0; i < kBurstThreads; ++i) {
        clients.emplace_back(burstClient, std::cref(server), i, std::ref(tally));
    }
    for (std::thread& client : clients) {
        client.join();
    }
    const uint32_t slotsAfterCloses = bridgeSocketCount();
    sampling = false;
    sampler.join();
    fprintf(stderr, "at most %u retiring, %u slots\n", mostRetiring.load(), mostSlots.load());
    vessaClose(listener);
    acceptor.join();
    fprintf(stderr,
            "%d of %d connected; sockets refused %d (EMFILE %d), connects failed %d (errno %d), closes failed %d; "
            "slowest close %lld us; %d accepted; %u slots taken after the clients' closes\n",
            tally.connected.load(), kBurstThreads * kBurstRounds, tally.refusedSockets.load(), tally.emfile.load(),
            tally.failedConnects.load(), tally.lastConnectErrno.load(), tally.failedCloses.load(),
            tally.slowestCloseUs.load(), accepted.load(), slotsAfterCloses);
    if (tally.refusedSockets != 0 || tally.emfile != 0) {
        return stepFailed(12, "a socket was refused while few were open");
    }
    if (tally.connected != kBurstThreads * kBurstRounds || tally.failedCloses != 0) {
        return stepFailed(13, "a connect or close failed");
    }
    if (tally.slowestCloseUs.load() > std::chrono::duration_cast<std::chrono::microseconds>(kPromptClose).count()) {
        return stepFailed(14, "a close waited for its goodbye");
    }
    // The listener and the accepted sockets the acceptor had not closed yet.
    if (slotsAfterCloses > 1u + kBurstThreads) {
        return stepFailed(15, "closed sockets still hold their slots");
    }
    return vessaShutdown() == 0 ? 0 : stepFailed(16, "vessaShutdown");
}

TEST(LibraryClose, ABurstOfConnectsAndClosesFindsASlotForEverySocket)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(burstBody()), ::testing::ExitedWithCode(0), "");
}

// A close to a peer that has fallen silent returns at once and gives the slot back at once; the
// goodbye the peer never answers is the cleanup thread's to give up on.
int silentPeerCloseBody()
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return stepFailed(10, "vessaInitialize");
    }
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    if (listener == nullptr) {
        return stepFailed(11, "listener");
    }
    UdpRelay relay(loopbackAddress(boundPort(listener)), LinkImpairment{});
    sockaddr_in via = relay.clientFacingAddress();
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    vessaSocket_t client = vessaSocket(&local, &clientConfiguration);
    if (client == nullptr) {
        return stepFailed(12, "client");
    }
    auto connected = std::async(std::launch::async, [&] { return vessaConnect(client, &via); });
    vessaSocket_t server = vessaAccept(listener, nullptr, 0);
    if (connected.get() != 0 || server == nullptr) {
        return stepFailed(13, "connect");
    }
    LinkImpairment cut;
    cut.dropPer10k = 10000;
    relay.setImpairment(cut);
    const uint32_t slotsBefore = bridgeSocketCount();
    auto start = std::chrono::steady_clock::now();
    if (vessaClose(client) != 0) {
        return stepFailed(14, "close");
    }
    auto took = std::chrono::steady_clock::now() - start;
    const uint32_t slotsAfter = bridgeSocketCount();
    fprintf(stderr, "close took %lld us; slots %u before, %u after\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()), slotsBefore,
            slotsAfter);
    if (took > kPromptClose) {
        return stepFailed(15, "the close waited for a peer that does not answer");
    }
    if (slotsAfter != slotsBefore - 1) {
        return stepFailed(16, "the closed socket still holds its slot");
    }
    vessaClose(server);
    vessaClose(listener);
    return vessaShutdown() == 0 ? 0 : stepFailed(17, "vessaShutdown");
}

TEST(LibraryClose, ACloseToASilentPeerReturnsAtOnceAndFreesItsSlot)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(silentPeerCloseBody()), ::testing::ExitedWithCode(0), "");
}

// The entries of the process's descriptor directory: its open descriptors and a few more.
size_t descriptorsInUse()
{
    size_t count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds) != nullptr) {
            ++count;
        }
        closedir(fds);
    }
    return count;
}

// Sockets that never had a flow, made and closed from several threads faster than the cleanup
// thread frees them: what they hold stays within what a full socket table holds, since each keeps
// its place in the table until its descriptors are gone, and the process never runs short of them.
constexpr int kChurnThreads = 4;
constexpr int kChurnRounds = 500;

int flowlessChurnBody()
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return stepFailed(10, "vessaInitialize");
    }
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    vessaSocketConfiguration listenConfiguration = socketConfiguration(VESSA_MODE_LISTENER);
    sockaddr_in local = loopbackAddress();
    const size_t before = descriptorsInUse();
    vessaSocket_t one = vessaSocket(&local, &clientConfiguration);
    if (one == nullptr) {
        return stepFailed(11, "a socket");
    }
    const size_t perSocket = descriptorsInUse() - before;
    vessaClose(one);
    const size_t bound = before + perSocket * VESSA_MAX_SOCKETS;
    std::atomic<bool> sampling{true};
    std::atomic<size_t> most{0};
    std::thread sampler([&] {
        while (sampling) {
            most = std::max(most.load(), descriptorsInUse());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::atomic<int> made{0}, refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kChurnThreads; ++t) {
        threads.emplace_back([&, t] {
            // Unconnected clients and listeners alike.
            vessaSocketConfiguration* configuration = t % 2 == 0 ? &clientConfiguration : &listenConfiguration;
            for (int round = 0; round < kChurnRounds; ++round) {
                vessaSocket_t socket = vessaSocket(&local, configuration);
                if (socket == nullptr) {
                    ++refused;
                    continue;
                }
                ++made;
                vessaClose(socket);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    sampling = false;
    sampler.join();
    fprintf(stderr, "%d sockets made, %d refused; at most %zu descriptors open, %zu before, %zu a socket\n",
            made.load(), refused.load(), most.load(), before, perSocket);
    if (most.load() > bound) {
        return stepFailed(12, "closed sockets held more descriptors than a full table");
    }
    // Refused only while the closed ones were still being freed: once they are, sockets are made again.
    vessaSocket_t again = nullptr;
    if (!waitUntil([&] { return (again = vessaSocket(&local, &clientConfiguration)) != nullptr; },
                   std::chrono::seconds(10))) {
        return stepFailed(13, "no socket once the closed ones were freed");
    }
    vessaClose(again);
    return vessaShutdown() == 0 ? 0 : stepFailed(14, "vessaShutdown");
}

TEST(LibraryClose, ClosedSocketsWithoutAFlowHoldNoMoreThanAFullTable)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(flowlessChurnBody()), ::testing::ExitedWithCode(0), "");
}

// Every call that succeeds, and every failure for which no errno is given, leaves errno as the
// caller had it: a caller that checks errno after a call that failed elsewhere must not find a
// value the library left behind on its way.
int errnoBody()
{
    const int kUntouched = 4242;
    bridgeCoreSetOps(nullptr);
    vessaSocket_t listener = nullptr;
    vessaSocket_t client = nullptr;
    vessaSocket_t server = nullptr;
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    sockaddr_in remote{};
    sockaddr_in address{};
    const int mtu = 1200;
    int value = 0;
    int length = 0;
    uint8_t bytes[64] = {1, 2, 3};
    vessaStats record{};
    struct Case {
        const char* name;
        std::function<bool()> call; // true when the call returned what it should
    };
    const Case cases[] = {
        {"vessaInitialize", [&] { return vessaInitialize() == 0; }},
        {"vessaSocket listener",
         [&] {
             listener = vessaSocket(&local, &listen);
             remote = loopbackAddress(boundPort(listener));
             return listener != nullptr;
         }},
        {"vessaSocket client", [&] { return (client = vessaSocket(&local, &clientConfiguration)) != nullptr; }},
        {"vessasetsockopt", [&] { return vessasetsockopt(VESSA_OPT_MTU, &mtu, sizeof(mtu)) == 0; }},
        {"vessasetsockopt unknown option", [&] { return vessasetsockopt(57, &mtu, sizeof(mtu)) == 0; }},
        {"vessasetsockopt wrong length", [&] { return vessasetsockopt(VESSA_OPT_MTU, &mtu, 8) == -1; }},
        {"vessagetsockopt", [&] { return vessagetsockopt(VESSA_OPT_MTU, &value, &length) == 0 && value == mtu; }},
        {"vessagetsockopt null value", [&] { return vessagetsockopt(VESSA_OPT_MTU, nullptr, &length) == -1; }},
        {"vessaAccept nothing ready", [&] { return vessaAccept(listener, nullptr, VESSA_MSG_DONTWAIT) == nullptr; }},
        {"vessaAccept on a client", [&] { return vessaAccept(client, nullptr, VESSA_MSG_DONTWAIT) == nullptr; }},
        {"vessaConnect", [&] { return vessaConnect(client, &remote) == 0; }},
        {"vessaAccept", [&] { return (server = vessaAccept(listener, &address, 0)) != nullptr; }},
        {"vessaSend", [&] { return vessaSend(client, bytes, sizeof(bytes), 0, nullptr) == sizeof(bytes); }},
        {"vessaRecv", [&] { return vessaRecv(server, bytes, sizeof(bytes), 0, nullptr) > 0; }},
        {"vessaSockName", [&] { return vessaSockName(client, &address) == 0; }},
        {"vessaSockName without an address", [&] { return vessaSockName(client, nullptr) == -1; }},
        {"vessaPeerName", [&] { return vessaPeerName(server, &address) == 0; }},
        {"vessaPeerName of a listener", [&] { return vessaPeerName(listener, &address) == -1; }},
        {"vessasockstats", [&] { return vessasockstats(client, &record, VESSA_STATS_ALL) == 0; }},
        {"vessasockstats of a listener", [&] { return vessasockstats(listener, &record, VESSA_STATS_ALL) == -1; }},
        {"vessasockstats unknown level",
         [&] { return vessasockstats(client, &record, static_cast<vessaStats_level_e>(3)) == -1; }},
        {"vessaGetStats", [&] { return vessaGetStats(&record, VESSA_STATS_BASIC) == 0; }},
        {"vessaClearStats", [&] { return vessaClearStats() == 0; }},
        {"vessaClose client", [&] { return vessaClose(client) == 0; }},
        {"vessaClose accepted", [&] { return vessaClose(server) == 0; }},
        {"vessaClose listener", [&] { return vessaClose(listener) == 0; }},
        {"vessaShutdown", [&] { return vessaShutdown() == 0; }},
    };
    int wrong = 0;
    for (const Case& c : cases) {
        errno = kUntouched;
        const bool returned = c.call();
        const int after = errno;
        if (!returned) {
            fprintf(stderr, "%s: unexpected result\n", c.name);
            return stepFailed(10, c.name);
        }
        if (after != kUntouched) {
            fprintf(stderr, "%s: errno %d (%s)\n", c.name, after, strerror(after));
            ++wrong;
        }
    }
    return wrong == 0 ? 0 : stepFailed(11, "calls that set errno where they give none");
}

TEST(LibraryErrno, CallsLeaveErrnoAloneWhereTheyGiveNone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(errnoBody()), ::testing::ExitedWithCode(0), "");
}

} // namespace
