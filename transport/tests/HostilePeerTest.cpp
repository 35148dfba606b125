// The transport facing peers that fail or misbehave, over the library's own core on 127.0.0.1:
// a peer that dies or stops mid-transfer, a peer that floods the receiver with out-of-order
// fragments, forged hellos under a low descriptor limit, and many short connections. Each case runs
// the library in a child process of its own (the library starts once per process).
#include "transport/include/vessaSocket.h"
#include "transport/src/bridge/bridgeCore.h"
#include "transport/src/bridge/bridgeSocket.h"
#include "transport/tests/testing/SocketPair.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

} // namespace
