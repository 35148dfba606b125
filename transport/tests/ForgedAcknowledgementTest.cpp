// Forged acknowledgements against the whole library on 127.0.0.1: a man on the path (the relay's
// tap) loses a run of the sender's datagrams and acknowledges everything the sender sends, so the
// sender lets go of bytes the receiver never got. The trailer is not authenticated: the forger
// only rewrites the acknowledgement of a real acknowledgement it saw pass. The stream can never
// complete; both ends must learn so with an error instead of waiting for good. The library starts
// once per process, so the case runs in a child of its own.
#include "transport/include/vessaSocket.h"
#include "transport/src/bridge/bridgeCore.h"
#include "transport/tests/testing/SocketPair.h"
#include "transport/tests/testing/UdpRelay.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <vector>

// Named, so its helpers do not meet other files' in a unity build.
namespace ForgedAcknowledgements {

using namespace VessaTesting;
using Datagram = std::vector<uint8_t>;

constexpr uint8_t kEndpointType = 65;
constexpr size_t kEndpointBody = 19;
constexpr size_t kBaseHeader = 6;

uint32_t readBe(const uint8_t* p, size_t bytes)
{
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

void writeBe(uint8_t* p, uint32_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) {
        p[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
    }
}

// Where a transport datagram's endpoint sub-header body starts, and how many payload bytes lie in
// front of its trailer; false for anything else (handshakes, malformed trailers).
bool endpointHeader(const Datagram& d, size_t* body, size_t* payload)
{
    if (d.size() < kBaseHeader) {
        return false;
    }
    const size_t total = readBe(&d[d.size() - kBaseHeader], 2);
    if (total < kBaseHeader || total > d.size()) {
        return false;
    }
    const size_t first = d.size() - total;
    size_t end = d.size() - kBaseHeader;
    while (end > first) {
        const uint8_t type = d[end - 1];
        const size_t sizeBytes = type >> 6;
        if (end - first < 1 + sizeBytes) {
            return false;
        }
        const size_t whole = sizeBytes == 0 ? 1 : readBe(&d[end - 1 - sizeBytes], sizeBytes);
        if (whole < 1 + sizeBytes || whole > end - first) {
            return false;
        }
        if (type == kEndpointType && whole == kEndpointBody + 2) {
            *body = end - whole;
            *payload = first;
            return true;
        }
        end -= whole;
    }
    return false;
}

// The forger on the relay: the latest pure acknowledgement from the receiver is its template.
class Forger {
public:
    // From the data datagram numbered lossFrom on, lossLength of them are lost; from lossFrom on
    // every data datagram of the sender is acknowledged to its end at once.
    Forger(uint64_t lossFrom, uint64_t lossLength) : m_lossFrom(lossFrom), m_lossEnd(lossFrom + lossLength) {}

    bool see(bool toServer, const Datagram& datagram, std::vector<Datagram>& answers)
    {
        size_t body = 0;
        size_t payload = 0;
        if (!endpointHeader(datagram, &body, &payload)) {
            return true;
        }
        if (!toServer) {
            if (payload == 0) {
                m_template = datagram;
                m_templateBody = body;
            }
            return true;
        }
        if (payload == 0) {
            return true;
        }
        const uint64_t number = m_dataDatagrams++;
        if (number < m_lossFrom) {
            return true;
        }
        if (!m_template.empty()) {
            Datagram forged = m_template;
            const uint32_t end = readBe(&datagram[body], 4) + static_cast<uint32_t>(payload);
            writeBe(&forged[m_templateBody + 4], end, 4);
            writeBe(&forged[m_templateBody + 8], 0xFFFF, 2);
            answers.push_back(std::move(forged));
            ++m_forged;
        }
        return number >= m_lossEnd;
    }

    uint64_t forged() const { return m_forged; }

private:
    const uint64_t m_lossFrom;
    const uint64_t m_lossEnd;
    uint64_t m_dataDatagrams = 0;
    uint64_t m_forged = 0;
    Datagram m_template;
    size_t m_templateBody = 0;
};

int failed(int code, const char* what)
{
    fprintf(stderr, "step %d failed: %s\n", code, what);
    return code;
}

struct End {
    size_t bytes = 0;
    int error = 0;
};

constexpr size_t kSent = 8000000;

int forgedBody()
{
    bridgeCoreSetOps(nullptr);
    if (vessaInitialize() != 0) {
        return failed(10, "start");
    }
    vessaSocketConfiguration listen = socketConfiguration(VESSA_MODE_LISTENER);
    sockaddr_in local = loopbackAddress();
    vessaSocket_t listener = vessaSocket(&local, &listen);
    if (listener == nullptr) {
        return failed(11, "listener");
    }
    std::mutex forgerLock;
    Forger forger(30, 20);
    UdpRelay relay(loopbackAddress(boundPort(listener)), LinkImpairment{});
    relay.setTap([&](bool toServer, const Datagram& datagram, std::vector<Datagram>& answers) {
        std::lock_guard<std::mutex> lock(forgerLock);
        return forger.see(toServer, datagram, answers);
    });
    sockaddr_in via = relay.clientFacingAddress();
    vessaSocketConfiguration clientConfiguration = socketConfiguration(VESSA_MODE_CLIENT);
    vessaSocket_t client = vessaSocket(&local, &clientConfiguration);
    if (client == nullptr) {
        return failed(12, "client");
    }
    auto connected = std::async(std::launch::async, [&] { return vessaConnect(client, &via); });
    vessaSocket_t server = vessaAccept(listener, nullptr, 0);
    if (connected.get() != 0 || server == nullptr) {
        return failed(13, "connect");
    }
    // The sender's application has all of it to send, then waits for an answer.
    std::promise<End> writerEnd;
    std::promise<End> readerEnd;
    std::atomic<size_t> written{0};
    std::atomic<size_t> read{0};
    std::thread([&] {
        std::vector<uint8_t> data = patternBytes(kSent, 41);
        End end;
        errno = 0;
        while (end.bytes < data.size()) {
            ssize_t n = vessaSend(client, data.data() + end.bytes, std::min<size_t>(65536, data.size() - end.bytes), 0,
                                  nullptr);
            if (n < 0) {
                break;
            }
            end.bytes += static_cast<size_t>(n);
            written = end.bytes;
        }
        if (end.bytes == data.size()) {
            uint8_t byte = 0;
            vessaRecv(client, &byte, 1, 0, nullptr);
        }
        end.error = errno;
        writerEnd.set_value(end);
    }).detach();
    std::thread([&] {
        std::vector<uint8_t> buffer(65536);
        End end;
        errno = 0;
        for (;;) {
            ssize_t n = vessaRecv(server, buffer.data(), buffer.size(), 0, nullptr);
            if (n <= 0) {
                break;
            }
            end.bytes += static_cast<size_t>(n);
            read = end.bytes;
        }
        end.error = errno;
        readerEnd.set_value(end);
    }).detach();
    auto writer = writerEnd.get_future();
    auto reader = readerEnd.get_future();
    const auto bound = std::chrono::seconds(45);
    const bool writerDone = writer.wait_for(bound) == std::future_status::ready;
    const bool readerDone = reader.wait_for(bound) == std::future_status::ready;
    {
        std::lock_guard<std::mutex> lock(forgerLock);
        fprintf(stderr, "%llu acknowledgements forged\n", static_cast<unsigned long long>(forger.forged()));
        if (forger.forged() == 0) {
            _exit(failed(19, "the forger never acknowledged"));
        }
    }
    if (writerDone) {
        End w = writer.get();
        fprintf(stderr, "the sender sent %zu bytes and ended with errno %d\n", w.bytes, w.error);
        if (w.error != ETIMEDOUT) {
            return failed(14, "the sender's end");
        }
    }
    if (readerDone) {
        End r = reader.get();
        fprintf(stderr, "the reader read %zu bytes and ended with errno %d\n", r.bytes, r.error);
        if (r.bytes >= kSent) {
            return failed(15, "the lost run reached the reader");
        }
        if (r.error != ETIMEDOUT) {
            return failed(16, "the reader's end");
        }
    }
    if (!writerDone || !readerDone) {
        fprintf(stderr, "the sender %s after %zu bytes, the reader %s after %zu\n",
                writerDone ? "ended" : "still waits", written.load(), readerDone ? "ended" : "still waits",
                read.load());
        // The threads still block in the library: leave without tearing it down.
        _exit(17);
    }
    vessaClose(client);
    vessaClose(server);
    vessaClose(listener);
    return vessaShutdown() == 0 ? 0 : failed(18, "shut-down");
}

} // namespace ForgedAcknowledgements

namespace {

TEST(ForgedAcknowledgementTest, AcknowledgingEverythingSentEndsBothSidesWithATimeOut)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(ForgedAcknowledgements::forgedBody()), ::testing::ExitedWithCode(0), "");
}

} // namespace
