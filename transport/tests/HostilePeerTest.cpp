// The transport facing peers that fail or misbehave, over the library's own core on 127.0.0.1:
// a peer that dies or stops mid-transfer, a peer that floods the receiver with out-of-order
// fragments, forged hellos under a low descriptor limit, and many short connections. Each case runs
// the library in a child process of its own (the library starts once per process).
#include "transport/include/vessaSocket.h"
#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/bridge/bridgeSocket.h"
#include "transport/src/bridge/cleanupManager.h"
#include "transport/src/bridge/ingressRx.h"
#include "transport/src/bridge/linkedList.h"
#include "transport/src/bridge/signalHandler.h"
#include "transport/src/bridge/trafficLight.h"
#include "transport/src/os/osif.h"
#include "transport/tests/testing/SocketPair.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace VessaTesting;
using Clock = std::chrono::steady_clock;

// Prints why a step failed and gives its exit code.
int failed(int code, const char* what)
{
    fprintf(stderr, "step %d failed: %s (errno %d)\n", code, what, errno);
    return code;
}

bool readByte(int fd, int timeoutMs, uint8_t* byte)
{
    pollfd watched{fd, POLLIN, 0};
    return poll(&watched, 1, timeoutMs) == 1 && read(fd, byte, 1) == 1;
}

// ---- a peer that dies or stops ----

struct EndCase {
    std::string name;
    int signal; // what happens to the peer
};

constexpr size_t kBeforeEnd = 3u << 20;

// The peer: connects to the port it is given, sends kBeforeEnd bytes, says so, then idles until it
// is killed. It never returns.
[[noreturn]] void peerBody(int portPipe, int donePipe)
{
    bridgeCoreSetOps(nullptr);
    uint8_t code = 1;
    uint16_t port = 0;
    if (vessaInitialize() == 0 && read(portPipe, &port, sizeof(port)) == sizeof(port)) {
        vessaSocketConfiguration configuration = socketConfiguration(VESSA_MODE_CLIENT);
        sockaddr_in local = loopbackAddress();
        sockaddr_in remote = loopbackAddress(port);
        vessaSocket_t client = vessaSocket(&local, &configuration);
        std::vector<uint8_t> data = patternBytes(kBeforeEnd, 7);
        if (client != nullptr && vessaConnect(client, &remote) == 0 && sendAll(client, data.data(), data.size())) {
            code = 0;
        }
    }
    if (write(donePipe, &code, 1) != 1) {
        _exit(3);
    }
    for (;;) {
        pause();
    }
}

int endBody(const EndCase& c)
{
    int portPipe[2];
    int donePipe[2];
    if (pipe(portPipe) != 0 || pipe(donePipe) != 0) {
        return failed(10, "pipes");
    }
    // The peer starts before this process starts any thread of its own.
    pid_t peer = fork();
    if (peer == 0) {
        peerBody(portPipe[0], donePipe[1]);
    }
    bridgeCoreSetOps(nullptr);
    if (peer < 0 || vessaInitialize() != 0) {
        return failed(11, "start");
    }
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    uint16_t port = boundPort(listener);
    if (listener == nullptr || write(portPipe[1], &port, sizeof(port)) != sizeof(port)) {
        return failed(12, "listener");
    }
    vessaSocket_t server = vessaAccept(listener, nullptr, 0);
    if (server == nullptr) {
        return failed(13, "accept");
    }
    std::vector<uint8_t> before = readExactly(server, kBeforeEnd);
    uint8_t peerCode = 1;
    if (before != patternBytes(kBeforeEnd, 7) || !readByte(donePipe[0], 20000, &peerCode) || peerCode != 0) {
        return failed(14, "the bytes before the end");
    }
    kill(peer, c.signal);
    const auto start = Clock::now();
    // The survivor's writer fills the window the silent peer never opens; its last send must fail
    // with the reason, not hang and not pass.
    auto writer = std::async(std::launch::async, [&] {
        std::vector<uint8_t> chunk(65536, 0x5a);
        while (Clock::now() - start < std::chrono::seconds(40)) {
            if (vessaSend(server, chunk.data(), chunk.size(), 0, nullptr) < 0) {
                return errno;
            }
        }
        return 0;
    });
    uint8_t byte = 0;
    errno = 0;
    ssize_t got = vessaRecv(server, &byte, 1, 0, nullptr);
    int recvError = errno;
    int sendError = writer.get();
    fprintf(stderr, "the end was seen after %lld ms\n",
            (long long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
    if (got != -1 || recvError != ETIMEDOUT) {
        fprintf(stderr, "vessaRecv returned %zd, errno %d\n", got, recvError);
        return failed(15, "the reader's end");
    }
    errno = 0;
    if (vessaRecv(server, &byte, 1, 0, nullptr) != -1 || errno != ETIMEDOUT) {
        return failed(16, "a second read after the end");
    }
    if (sendError != ETIMEDOUT) {
        fprintf(stderr, "vessaSend failed with errno %d\n", sendError);
        return failed(17, "the writer's end");
    }
    vessaClose(server);
    vessaClose(listener);
    return vessaShutdown() == 0 ? 0 : failed(18, "shut-down");
}

class PeerEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(PeerEndTest, TheSurvivorReadsEverythingThenGetsTheTimeOut)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(endBody(GetParam())), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Silence, PeerEndTest,
                         ::testing::Values(EndCase{"killed", SIGKILL}, EndCase{"paused", SIGSTOP}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// ---- forged hellos under a low descriptor limit ----

int openDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) {
            ++count;
        }
        closedir(dir);
    }
    return count - 3; // ".", ".." and the directory's own descriptor
}

int rawUdp()
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = loopbackAddress();
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

uint16_t rawPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A real client's first datagram, caught by a plain socket that never answers: anyone who has
// seen one hello can send it again from any port.
uint32_t socketRecords();

std::string recordedHello()
{
    const uint32_t recordsBefore = socketRecords();
    const uint32_t slotsBefore = bridgeSocketCount();
    int catcher = rawUdp();
    vessaSocketConfiguration configuration = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    sockaddr_in remote = loopbackAddress(rawPort(catcher));
    vessaSocket_t client = vessaSocket(&local, &configuration);
    auto connecting = std::async(std::launch::async, [&] { return vessaConnect(client, &remote); });
    std::string hello;
    pollfd watched{catcher, POLLIN, 0};
    if (poll(&watched, 1, 5000) == 1) {
        char buffer[2048];
        ssize_t n = recv(catcher, buffer, sizeof(buffer), 0);
        hello.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    }
    vessaClose(client);
    connecting.get();
    close(catcher);
    // The close leaves the client to the cleanup thread, which frees it after its grace period; the
    // callers count the sockets that are left.
    for (int i = 0; i < 5000 && (socketRecords() > recordsBefore || bridgeSocketCount() > slotsBefore ||
                                 bridgeSocketsRetiring() > 0);
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return hello;
}

// Sends the hello from count new source ports, one descriptor at a time.
void forgeHellos(const std::string& hello, uint16_t port, int count)
{
    sockaddr_in to = loopbackAddress(port);
    for (int i = 0; i < count; ++i) {
        int fd = rawUdp();
        if (fd < 0) {
            continue;
        }
        sendto(fd, hello.data(), hello.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        close(fd);
    }
}

// Every socket record, half-open accepted ones included (they hold no slot of the socket table).
uint32_t socketRecords()
{
    return linkedListGetCount(getBridgeSockets());
}

bool transfers(const SocketPair& pair, size_t bytes, uint32_t seed)
{
    std::vector<uint8_t> data = patternBytes(bytes, seed);
    auto received = std::async(std::launch::async, [&] { return readExactly(pair.server, data.size()); });
    return sendAll(pair.client, data.data(), data.size(), 65536) && received.get() == data;
}

constexpr int kForgedHellos = 600;

int floodBody()
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return failed(10, "start");
    }
    bridgeSetHandshakeTimeout(1000);
    SocketPair established = connectPair();
    if (established.server == nullptr || !transfers(established, 256u << 10, 1)) {
        return failed(11, "the established flow before");
    }
    std::string hello = recordedHello();
    if (hello.empty()) {
        return failed(12, "recording a hello");
    }
    // Room for the sockets open now and a few connections more, far less than the flood would take.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(openDescriptors() + 64);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return failed(13, "setrlimit");
    }
    // Then the rest of the process competes for descriptors: whatever one frees is taken at
    // once, so the library must change what it watches without a descriptor of its own.
    forgeHellos(hello, boundPort(established.listener), kForgedHellos / 2);
    // The library takes the hellos in on a thread of its own, which on a loaded machine may not
    // have run yet: the flood counts once some of it has become half-open sockets.
    uint32_t forged = socketRecords();
    const auto intakeStart = Clock::now();
    while (forged <= 3 && Clock::now() - intakeStart < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        forged = socketRecords();
    }
    std::atomic<bool> hogging{true};
    std::vector<int> held;
    std::thread hog([&] {
        while (hogging) {
            int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                held.push_back(fd);
            } else {
                std::this_thread::yield();
            }
        }
    });
    forgeHellos(hello, boundPort(established.listener), kForgedHellos / 2);
    forged = std::max(forged, socketRecords());
    const auto reclaimStart = Clock::now();
    while (socketRecords() > 3 && Clock::now() - reclaimStart < std::chrono::seconds(15)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    bool survived = transfers(established, 256u << 10, 2);
    hogging = false;
    hog.join();
    for (int fd : held) {
        close(fd);
    }
    fprintf(stderr, "%u sockets after the flood, %zu descriptors held while they went\n", forged, held.size());
    if (!trafficLightIsRunning() || !ingressRxIsRunning()) {
        return failed(14, "the descriptor threads ended");
    }
    if (forged <= 3 || socketRecords() > 3) {
        return failed(15, "the forged peers' sockets");
    }
    if (!survived) {
        return failed(16, "the established flow after the flood");
    }
    // A good client gets through: its connection is refused at worst while descriptors are short,
    // never for good.
    sockaddr_in local = loopbackAddress();
    sockaddr_in server = loopbackAddress(boundPort(established.listener));
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    SocketPair good;
    good.listener = established.listener;
    const auto start = Clock::now();
    int refusals = 0;
    while (good.client == nullptr && Clock::now() - start < std::chrono::seconds(20)) {
        vessaSocket_t client = vessaSocket(&local, &clientConfiguration);
        if (client != nullptr && vessaConnect(client, &server) == 0) {
            good.client = client;
            break;
        }
        ++refusals;
        if (client != nullptr) {
            vessaClose(client);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    fprintf(stderr, "the good client was refused %d times\n", refusals);
    if (good.client == nullptr) {
        return failed(17, "the good client's connect");
    }
    // The forged peers' sockets that reached the accept queue come first; the good one is among them.
    sockaddr_in clientAddress{};
    vessaSockName(good.client, &clientAddress);
    for (int i = 0; i < kForgedHellos + 1 && good.server == nullptr; ++i) {
        sockaddr_in peer{};
        vessaSocket_t accepted = vessaAccept(good.listener, &peer, VESSA_MSG_DONTWAIT);
        if (accepted == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (peer.sin_port == clientAddress.sin_port) {
            good.server = accepted;
        } else {
            vessaClose(accepted);
        }
    }
    if (good.server == nullptr || !transfers(good, 256u << 10, 3)) {
        return failed(18, "the good client's transfer");
    }
    if (!transfers(established, 64u << 10, 4)) {
        return failed(19, "the established flow at the end");
    }
    for (vessaSocket_t socket :
         {good.client, good.server, established.client, established.server, established.listener}) {
        vessaClose(socket);
    }
    return vessaShutdown() == 0 ? 0 : failed(20, "shut-down");
}

// ---- many short connections ----

constexpr int kCycles = 200;

int cyclesBody()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 1024;
    bridgeCoreSetOps(nullptr);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || vessaInitialize() != 0) {
        return failed(10, "start");
    }
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    if (listener == nullptr) {
        return failed(11, "listener");
    }
    sockaddr_in server = loopbackAddress(boundPort(listener));
    const int baseline = openDescriptors();
    int most = baseline;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        vessaSocket_t client = vessaSocket(&local, &clientConfiguration);
        if (client == nullptr) {
            fprintf(stderr, "cycle %d: %d descriptors open\n", cycle, openDescriptors());
            return failed(12, "a client socket was refused");
        }
        auto connected = std::async(std::launch::async, [&] { return vessaConnect(client, &server); });
        vessaSocket_t accepted = vessaAccept(listener, nullptr, 0);
        if (connected.get() != 0 || accepted == nullptr) {
            return failed(13, "a connection was refused");
        }
        uint8_t byte = static_cast<uint8_t>(cycle);
        uint8_t got = 0;
        if (vessaSend(client, &byte, 1, 0, nullptr) != 1 || vessaRecv(accepted, &got, 1, 0, nullptr) != 1 ||
            got != byte) {
            return failed(14, "a byte across");
        }
        if (vessaClose(client) != 0 || vessaClose(accepted) != 0) {
            return failed(15, "close");
        }
        // The cleanup thread gives an orderly closed socket's slot and descriptors back once its
        // goodbye is answered; the close itself does not wait for that.
        for (int i = 0; i < 2000 && (bridgeSocketCount() != 1 || bridgeSocketsRetiring() != 0); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        most = std::max(most, openDescriptors());
        if (bridgeSocketCount() != 1 || bridgeSocketsRetiring() != 0) {
            fprintf(stderr, "cycle %d: %u sockets left after both closes, %u retiring\n", cycle, bridgeSocketCount(),
                    bridgeSocketsRetiring());
            return failed(16, "the slots of closed sockets");
        }
    }
    fprintf(stderr, "descriptors: %d at start, at most %d between cycles\n", baseline, most);
    if (most > baseline + 4) {
        return failed(17, "the descriptors of closed sockets");
    }
    // Shut-down with connections closing in the background is quick too.
    std::vector<vessaSocket_t> open;
    for (int i = 0; i < 20; ++i) {
        SocketPair pair = connectPair(nullptr, nullptr);
        if (pair.server == nullptr) {
            return failed(18, "the last connections");
        }
        open.insert(open.end(), {pair.listener, pair.client, pair.server});
    }
    vessaClose(listener);
    const auto start = Clock::now();
    if (vessaShutdown() != 0) {
        return failed(19, "shut-down");
    }
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    fprintf(stderr, "shut-down with %zu sockets took %lld ms\n", open.size(), (long long)took);
    return took < 3000 ? 0 : failed(20, "shut-down took too long");
}

TEST(ShortConnectionTest, CloseGivesTheSlotAndDescriptorsBackAndShutDownIsQuick)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(cyclesBody()), ::testing::ExitedWithCode(0), "");
}

constexpr uint32_t kBacklog = 16;
constexpr int kFlood = 1000;

int budgetBody()
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return failed(10, "start");
    }
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER, kBacklog);
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    SocketPair established;
    established.listener = vessaSocket(&local, &listen);
    sockaddr_in server = loopbackAddress(boundPort(established.listener));
    established.client = vessaSocket(&local, &clientConfiguration);
    auto connecting = std::async(std::launch::async, [&] { return vessaConnect(established.client, &server); });
    established.server = vessaAccept(established.listener, nullptr, 0);
    if (connecting.get() != 0 || established.server == nullptr || !transfers(established, 64u << 10, 1)) {
        return failed(11, "the established flow");
    }
    std::string hello = recordedHello();
    if (hello.empty()) {
        return failed(12, "recording a hello");
    }
    const int descriptorsBefore = openDescriptors();
    // Far more forged hellos than the socket table has slots, each from a port of its own.
    forgeHellos(hello, boundPort(established.listener), kFlood);
    // The hellos still in the descriptor's buffer are handled a moment later, and the handshakes
    // dropped to make room are freed by the cleanup thread.
    int descriptors = openDescriptors() - descriptorsBefore;
    for (int i = 0; i < 500 && descriptors > static_cast<int>(kBacklog) * 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        descriptors = openDescriptors() - descriptorsBefore;
    }
    uint32_t halfOpen = socketRecords() - 3;
    fprintf(stderr, "after %d forged hellos: %u half-open sockets, %d more descriptors, %u slots taken\n", kFlood,
            halfOpen, descriptors, bridgeSocketCount());
    if (halfOpen > kBacklog || bridgeSocketCount() != 3) {
        return failed(13, "the half-open budget");
    }
    if (descriptors > static_cast<int>(kBacklog) * 3) {
        return failed(14, "the descriptors of half-open sockets");
    }
    // The process still makes sockets, and a good client gets in at once, the oldest forged
    // handshake making room for it.
    std::vector<vessaSocket_t> made;
    for (int i = 0; i < 50; ++i) {
        vessaSocket_t socket = vessaSocket(&local, &clientConfiguration);
        if (socket == nullptr) {
            return failed(15, "a client socket while the handshakes are under way");
        }
        made.push_back(socket);
    }
    for (vessaSocket_t socket : made) {
        vessaClose(socket);
    }
    SocketPair good;
    good.listener = established.listener;
    good.client = vessaSocket(&local, &clientConfiguration);
    if (good.client == nullptr || vessaConnect(good.client, &server) != 0) {
        return failed(16, "the good client's connect");
    }
    good.server = vessaAccept(good.listener, nullptr, 0);
    if (good.server == nullptr || !transfers(good, 256u << 10, 2) || !transfers(established, 64u << 10, 3)) {
        return failed(17, "the transfers after the flood");
    }
    for (vessaSocket_t socket :
         {good.client, good.server, established.client, established.server, established.listener}) {
        vessaClose(socket);
    }
    return vessaShutdown() == 0 ? 0 : failed(18, "shut-down");
}

// ---- completed handshakes from one host that then go quiet ----

constexpr int kQuietPeers = 190;
constexpr int kOwnProbes = 20;

// The flooding host: completes kQuietPeers handshakes from new ports, eight at a time, each
// socket then left alone. It never returns.
[[noreturn]] void quietPeersBody(int portPipe)
{
    bridgeCoreSetOps(nullptr);
    uint16_t port = 0;
    if (vessaInitialize() == 0 && read(portPipe, &port, sizeof(port)) == sizeof(port)) {
        sockaddr_in local = loopbackAddress();
        sockaddr_in remote = loopbackAddress(port);
        vessaSocketConfiguration configuration = socketConfiguration(VESSA_MODE_CLIENT);
        std::vector<std::thread> connecting;
        for (int t = 0; t < 8; ++t) {
            connecting.emplace_back([&, t] {
                for (int i = t; i < kQuietPeers; i += 8) {
                    if (vessaSocket_t client = vessaSocket(&local, &configuration)) {
                        vessaConnect(client, &remote);
                    }
                }
            });
        }
        for (std::thread& thread : connecting) {
            thread.join();
        }
    }
    for (;;) {
        pause();
    }
}

// The application accepts every connection and keeps it; the peers' host stops once its
// handshakes are through. The process's own sockets must still be made, and a full table must
// say why.
int quietFloodBody()
{
    int portPipe[2];
    if (pipe(portPipe) != 0) {
        return failed(10, "pipe");
    }
    pid_t peers = fork();
    if (peers == 0) {
        quietPeersBody(portPipe[0]);
    }
    bridgeCoreSetOps(nullptr);
    if (peers < 0 || vessaInitialize() != 0) {
        return failed(11, "start");
    }
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER, 16);
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    uint16_t port = boundPort(listener);
    if (listener == nullptr || write(portPipe[1], &port, sizeof(port)) != sizeof(port)) {
        return failed(12, "listener");
    }
    std::vector<vessaSocket_t> accepted;
    // Accepts until no new connection came for a second (bounded).
    const auto start = Clock::now();
    auto lastAccept = Clock::now();
    while (Clock::now() - lastAccept < std::chrono::seconds(1) && Clock::now() - start < std::chrono::seconds(40)) {
        if (vessaSocket_t socket = vessaAccept(listener, nullptr, VESSA_MSG_DONTWAIT)) {
            accepted.push_back(socket);
            lastAccept = Clock::now();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    kill(peers, SIGSTOP);
    std::vector<vessaSocket_t> own;
    int refused = 0;
    for (int i = 0; i < kOwnProbes; ++i) {
        vessaSocket_t socket = vessaSocket(&local, &clientConfiguration);
        refused += socket == nullptr;
        if (socket != nullptr) {
            own.push_back(socket);
        }
    }
    // Then the process fills the table itself: the call that finds it full says so.
    int fullErrno = 0;
    for (int i = 0; i < VESSA_MAX_SOCKETS; ++i) {
        errno = 0;
        vessaSocket_t socket = vessaSocket(&local, &clientConfiguration);
        if (socket == nullptr) {
            fullErrno = errno;
            break;
        }
        own.push_back(socket);
    }
    fprintf(stderr,
            "%zu connections accepted from one host in %lld ms; %d of %d own sockets refused; the table "
            "full after %zu own sockets, errno %d\n",
            accepted.size(),
            (long long)std::chrono::duration_cast<std::chrono::milliseconds>(lastAccept - start).count(), refused,
            kOwnProbes, own.size(), fullErrno);
    kill(peers, SIGKILL);
    waitpid(peers, nullptr, 0);
    for (vessaSocket_t socket : own) {
        vessaClose(socket);
    }
    // The accepted sockets, whose peers are gone, are left to the shut-down, which retires them
    // side by side.
    vessaClose(listener);
    if (accepted.size() > BRIDGE_ACCEPTED_PER_ADDRESS) {
        return failed(13, "one host's share of the table");
    }
    if (refused != 0) {
        return failed(14, "the process's own sockets");
    }
    if (fullErrno != EMFILE) {
        return failed(15, "the reason of a full table");
    }
    return vessaShutdown() == 0 ? 0 : failed(16, "shut-down");
}

TEST(QuietPeerFloodTest, OneHostTakesItsShareOnlyAndTheProcessKeepsItsOwnSockets)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(quietFloodBody()), ::testing::ExitedWithCode(0), "");
}

// ---- datagrams from unknown ports while half-open flows come and go ----

constexpr int kStrayRounds = 3;
constexpr int kStrayPorts = 2000;
constexpr int kStrayDatagramsPerPort = 10;
// Ports sending in turn: a flow's datagrams are spread out, so more come after it was handled.
constexpr int kStrayPortsAtOnce = 50;

// Keeps the process on its first two allowed cores, as on a small machine: a thread woken there
// often runs before its waker goes on.
void onTwoCores()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0 || CPU_COUNT(&allowed) <= 2) {
        return;
    }
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
        }
    }
    sched_setaffinity(0, sizeof(two), &two);
}

// Hellos, hellos with a damaged byte and plain noise of a hello's size, from kStrayPorts new
// ports, kStrayPortsAtOnce of them in turn.
void sendStrays(const std::string& hello, const sockaddr_in& to, uint32_t& state)
{
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::vector<char> datagram(hello.size());
    for (int group = 0; group < kStrayPorts / kStrayPortsAtOnce; ++group) {
        std::vector<int> fds;
        for (int i = 0; i < kStrayPortsAtOnce; ++i) {
            int fd = rawUdp();
            if (fd >= 0) {
                fds.push_back(fd);
            }
        }
        for (int i = 0; i < kStrayDatagramsPerPort; ++i) {
            for (int fd : fds) {
                std::copy(hello.begin(), hello.end(), datagram.begin());
                if (i % 3 != 0) {
                    datagram[next() % datagram.size()] ^= static_cast<char>(1u + next() % 255u);
                }
                if (i % 5 == 4) {
                    std::generate(datagram.begin(), datagram.end(), [&] { return static_cast<char>(next()); });
                }
                sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
            }
        }
        for (int fd : fds) {
            close(fd);
        }
    }
}

// Each stray port opens a half-open flow that the ingress thread hands back to the cleanup thread
// at once. One wake-up of the ingress thread can then hold the request to stop watching such a
// flow ahead of a later datagram of it (the request's signal stays first in the wait set's order
// when it was reported before), and the cleanup thread frees the flow as soon as the request is
// answered. Under the address sanitizer any look at that flow's queue afterwards ends the child
// with a report.
int strayBody()
{
    onTwoCores();
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return failed(10, "start");
    }
    bridgeSetHandshakeTimeout(200);
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER, 4);
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    SocketPair established;
    established.listener = vessaSocket(&local, &listen);
    sockaddr_in server = loopbackAddress(boundPort(established.listener));
    established.client = vessaSocket(&local, &clientConfiguration);
    auto connecting = std::async(std::launch::async, [&] { return vessaConnect(established.client, &server); });
    established.server = vessaAccept(established.listener, nullptr, 0);
    if (connecting.get() != 0 || established.server == nullptr) {
        return failed(11, "the established flow");
    }
    std::string hello = recordedHello();
    if (hello.empty()) {
        return failed(12, "recording a hello");
    }
    uint32_t state = 0x9e3779b9u;
    for (int round = 0; round < kStrayRounds; ++round) {
        const auto start = Clock::now();
        sendStrays(hello, server, state);
        fprintf(stderr, "%d stray datagrams sent in %lld ms\n", kStrayPorts * kStrayDatagramsPerPort,
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        if (!transfers(established, 64u << 10, round + 1)) {
            return failed(13, "the established flow after the stray datagrams");
        }
    }
    if (!trafficLightIsRunning() || !ingressRxIsRunning()) {
        return failed(14, "the descriptor threads ended");
    }
    for (vessaSocket_t socket : {established.client, established.server, established.listener}) {
        vessaClose(socket);
    }
    return vessaShutdown() == 0 ? 0 : failed(15, "shut-down");
}

TEST(StrayDatagramTest, HalfOpenFlowsFreedDuringAWakeUpAreNotTouchedAfterwards)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(strayBody()), ::testing::ExitedWithCode(0), "");
}

TEST(ForgedHelloTest, AFloodDisplacesOnlyOtherHandshakesAndCostsFewDescriptors)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(budgetBody()), ::testing::ExitedWithCode(0), "");
}

TEST(ForgedHelloTest, UnderALowDescriptorLimitTheEstablishedFlowAndANewClientGetThrough)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(floodBody()), ::testing::ExitedWithCode(0), "");
}

// ---- a queued accepted socket reclaimed while it waits ----

// A completed handshake waits on the listener's list until the application accepts it, and may be
// reclaimed meanwhile (its handshake fell back, or it went stale): the reclaimer takes it out of
// the socket table first, then off the list, and hands it to the cleanup thread, which frees it.
// An acceptor that takes it off the list between those steps must leave it alone; handing it out
// (or only reading its state) would use a socket that is being freed.
int reclaimedWhileQueuedBody()
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return failed(20, "start");
    }
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER, 4);
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    sockaddr_in server = loopbackAddress(boundPort(listener));
    vessaSocket_t client = vessaSocket(&local, &clientConfiguration);
    if (listener == nullptr || client == nullptr || vessaConnect(client, &server) != 0) {
        return failed(21, "connecting");
    }
    bridgeSocket_t* record = validateAndLockBridgeSocketHandle(listener);
    if (record == nullptr) {
        return failed(22, "the listener's record");
    }
    unlockBridgeSocket(record);
    // The listener's accept signal says a socket is queued; raised again, so the accept sees it.
    struct timeval limit = {5, 0};
    int value = 0;
    if (waitForSingleReadHandle(record->acceptHandle, &limit, &value) != 1 || value != SIGNAL_VALUE_EVENT) {
        return failed(23, "the queued accepted socket");
    }
    signalFor(record->acceptHandle, SIGNAL_VALUE_EVENT);
    osif.os_rwlock_rdlock(record->pending->lock);
    linkedListNode_t* node = linkedListGetFirstNode(record->pending);
    auto* queued = node != nullptr ? static_cast<bridgeSocket_t*>(node->object) : nullptr;
    osif.os_rwlock_unlock(record->pending->lock);
    if (queued == nullptr || invalidateBridgeSocket(queued) != 0) {
        return failed(24, "the reclaimer's first step");
    }
    if (vessaAccept(listener, nullptr, VESSA_MSG_DONTWAIT) != nullptr) {
        return failed(25, "a socket a reclaimer had taken out of the table was handed out");
    }
    // The reclaimer's remaining steps (it finds the socket off the list already).
    linkedListRemoveObject(record->pending, queued);
    bridgeSocketSetState(queued, BRIDGE_SOCKET_DEFUNCT);
    addDefunctBridgeSocketToCleanupMgr(queued);
    vessaClose(client);
    vessaClose(listener);
    return vessaShutdown() == 0 ? 0 : failed(26, "shut-down");
}

TEST(QueuedAcceptTest, ASocketAReclaimerTookOutOfTheTableIsLeftToIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(reclaimedWhileQueuedBody()), ::testing::ExitedWithCode(0), "");
}

} // namespace
