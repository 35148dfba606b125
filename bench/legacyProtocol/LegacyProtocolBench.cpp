// Legacy image-update frames from the sender half to the receiver half over TLS on 127.0.0.1,
// with a video router that does nothing: frames/s and MB/s of piece data for 1 KB, 16 KB and
// 256 KB pieces (one piece a frame: begin, the batched piece and end, then a flush), the p50 and
// p99 latency from the sender's call to the router for frames sent one at a time, and the MB/s of
// a plain TLS socket carrying the same bytes in the same run (same protocol version and cipher
// suite as the Ice connection, TCP_NODELAY on both, one write a frame, no answer awaited until the
// burst is in), each burst of frames followed by the same bytes over the socket, with the ratio of
// the two over all bursts and of the fastest burst of each.
//
// The ceiling rows (BM_BareIceFrames) send the same messages over the same connection, on the same
// Ice properties and thread pools, to a servant that reads nothing and only counts the frames'
// ends: what Ice alone costs per frame next to the plain socket. The legacy rows run a burst of
// that bare path too, so legacy_over_bare says how far the receiver's own code is from it.
#include "core/LegacyProtocol/Factory/testing/LegacyLoopback.h"
#include "core/LegacyProtocol/Sender/Services/ReceiverProxy.h"
#include "core/LegacyProtocol/testing/TestPki.h"

#include <Ice/Connection.h>
#include <Ice/Object.h>

#include <IceSSL/ConnectionInfo.h>
#include <benchmark/benchmark.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using LegacyProtocol::Testing::LegacyLoopback;
using LegacyProtocol::Testing::TestPki;
using Clock = std::chrono::steady_clock;

const int kWaitMs = 60000;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Frames whose end has arrived. Wakes the waiting thread only once the frame it waits for is in:
// a wake per frame would charge the Ice paths for a thread switch the plain TLS reader never makes.
class FrameCounter {
public:
    void frameEnded()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (++m_frames == m_awaited) {
            m_changed.notify_all();
        }
    }
    long long frames()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }
    bool waitForFrames(long long count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_awaited = count;
        return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_frames >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long long m_frames = 0;
    long long m_awaited = 0;
};

// Counts frames and, when asked, the time each piece took from the sender's call to here.
class NullVideoRouter : public IReceiverVideoRouter, public FrameCounter {
public:
    void beginImageUpdate() override {}
    void putImageUpdate(LegacyProtocol::ImageCodec, short, short, short, short,
                        const std::vector<unsigned char>& data) override
    {
        if (!m_recording || data.size() < sizeof(std::int64_t)) {
            return;
        }
        std::int64_t sent = 0;
        std::memcpy(&sent, data.data(), sizeof sent);
        m_latenciesNs.push_back(nowNs() - sent);
    }
    void putCopy(short, short, short, short, short, short) override {}
    void endImageUpdate(int) override { frameEnded(); }
    void changeDisplayResolution(const LegacyProtocol::DisplaySize&) override {}
    void setCursorShape(const LegacyProtocol::ICursorShapeData&) override {}
    void setCursorPosition(short, short) override {}
    void lensEnabled() override {}
    void lensDisabled() override {}
    void lensViewport(const std::vector<LegacyProtocol::LensViewport>&) override {}

    // Only the frame thread writes the latencies, and only between these calls.
    void recordLatencies(bool on) { m_recording = on; }
    std::vector<std::int64_t> takeLatencies() { return std::move(m_latenciesNs); }

private:
    std::atomic<bool> m_recording{false};
    std::vector<std::int64_t> m_latenciesNs;
};

// The ceiling's receiver: takes every request of the callback interface in Ice's buffer, reads
// none of it, and counts endImageUpdate; no frame thread, no copy, no check.
class BareReceiver : public Ice::BlobjectArray, public FrameCounter {
public:
    bool ice_invoke(const std::pair<const Ice::Byte*, const Ice::Byte*>&, std::vector<Ice::Byte>&,
                    const Ice::Current& current) override
    {
        if (current.operation == "endImageUpdate") {
            frameEnded();
        }
        return true;
    }
};

// One TLS connection over loopback TCP between two threads of this process, on the same
// certificate the Ice endpoint uses.
class TlsCopy {
public:
    // cipher: the suite the Ice connection negotiated; the plain socket is held to the same
    // protocol version and suite, so both sides pay for the same record protection.
    TlsCopy(const TestPki::Credential& server, const std::string& cipher)
    {
        m_serverContext = SSL_CTX_new(TLS_server_method());
        m_clientContext = SSL_CTX_new(TLS_client_method());
        if (!m_serverContext || !m_clientContext ||
            SSL_CTX_use_certificate_file(m_serverContext, server.certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_serverContext, server.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            throw std::runtime_error("TLS contexts");
        }
        SSL_CTX_set_verify(m_clientContext, SSL_VERIFY_NONE, nullptr);
        for (SSL_CTX* context : {m_serverContext, m_clientContext}) {
            if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
                SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION) != 1 ||
                SSL_CTX_set_cipher_list(context, cipher.c_str()) != 1) {
                throw std::runtime_error("TLS cipher " + cipher);
            }
        }
    }

    const std::string& cipher() const { return m_cipher; }
    ~TlsCopy()
    {
        SSL_CTX_free(m_serverContext);
        SSL_CTX_free(m_clientContext);
    }

    // Seconds to carry total bytes in writes of chunk bytes, from the first write until the
    // reader has them all (the handshake is not counted).
    double copy(std::size_t chunk, std::size_t total)
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("listener");
        }
        std::thread reader([&] {
            const int socket = ::accept(listener, nullptr, nullptr);
            SSL* ssl = SSL_new(m_serverContext);
            SSL_set_fd(ssl, socket);
            if (SSL_accept(ssl) == 1) {
                std::vector<unsigned char> buffer(256 * 1024);
                std::size_t received = 0;
                while (received < total) {
                    const int n = SSL_read(ssl, buffer.data(), static_cast<int>(buffer.size()));
                    if (n <= 0) {
                        break;
                    }
                    received += static_cast<std::size_t>(n);
                }
                const unsigned char done = 1;
                SSL_write(ssl, &done, 1);
            }
            SSL_shutdown(ssl);
            SSL_free(ssl);
            ::close(socket);
        });
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("connect");
        }
        SSL* ssl = SSL_new(m_clientContext);
        SSL_set_fd(ssl, socket);
        if (SSL_connect(ssl) != 1) {
            throw std::runtime_error("TLS handshake");
        }
        m_cipher = SSL_get_cipher_name(ssl);
        std::vector<unsigned char> data(chunk, 0x5a);
        const auto start = Clock::now();
        for (std::size_t sent = 0; sent < total; sent += chunk) {
            SSL_write(ssl, data.data(), static_cast<int>(std::min(chunk, total - sent)));
        }
        unsigned char done = 0;
        SSL_read(ssl, &done, 1);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        reader.join();
        SSL_shutdown(ssl);
        SSL_free(ssl);
        ::close(socket);
        ::close(listener);
        return seconds;
    }

private:
    SSL_CTX* m_serverContext = nullptr;
    SSL_CTX* m_clientContext = nullptr;
    std::string m_cipher;
};

struct Environment {
    Environment()
        : ca(pki.makeCa("ca", "Bench CA", TestPki::KeyType::EcP256)),
          sender(pki.makeLeaf("sender", ca, "sender.bench", {"IP:127.0.0.1"}, TestPki::KeyType::EcP256)),
          loop(ca, sender), router(std::make_shared<NullVideoRouter>()), bareServant(new BareReceiver())
    {
        loop.connect();
        loop.receiverSystem->receiver().installRouter(std::weak_ptr<IReceiverVideoRouter>(router));
        receiver = loop.senderSystem->receiverProxy();
        // Over the connection the receiver's callbacks travel on, dispatched by the same pool.
        const Ice::Identity bareIdentity = loop.serveOnReceiver(bareServant);
        bare = std::make_shared<ReceiverProxy>(
            Receiver::IReceiverIntfPrx::uncheckedCast(receiver->connection()->createProxy(bareIdentity)));
        const auto info = IceSSL::ConnectionInfoPtr::dynamicCast(receiver->connection()->getInfo());
        if (!info) {
            throw std::runtime_error("the legacy connection is not TLS");
        }
        iceCipher = info->cipher;
        tls = std::make_unique<TlsCopy>(sender, iceCipher);
    }

    TestPki pki;
    TestPki::Credential ca;
    TestPki::Credential sender;
    LegacyLoopback loop;
    std::string iceCipher;
    std::unique_ptr<TlsCopy> tls;
    std::shared_ptr<NullVideoRouter> router;
    std::shared_ptr<IReceiverProxy> receiver;
    IceUtil::Handle<BareReceiver> bareServant;
    std::shared_ptr<IReceiverProxy> bare;
};

std::unique_ptr<Environment> g_environment;

Environment& environment()
{
    if (!g_environment) {
        g_environment = std::make_unique<Environment>();
    }
    return *g_environment;
}

void sendFrame(IReceiverProxy& receiver, std::vector<unsigned char>& piece)
{
    const std::int64_t sent = nowNs();
    std::memcpy(piece.data(), &sent, sizeof sent);
    receiver.beginImageUpdate();
    receiver.putImageUpdate(LegacyProtocol::Tavix3, 0, 0, 64, 64, piece);
    receiver.endImageUpdate(1);
    receiver.flushBatches();
}

double percentileUs(std::vector<std::int64_t> values, double fraction)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()));
    return static_cast<double>(values[index]) / 1000.0;
}

int burstFor(std::size_t pieceBytes)
{
    return pieceBytes >= 256 * 1024 ? 16 : pieceBytes >= 16 * 1024 ? 64 : 256;
}

// Seconds from the first call of a burst until its last frame's end reached counter; negative if
// the frames did not arrive.
double sendBurst(IReceiverProxy& receiver, FrameCounter& counter, std::vector<unsigned char>& piece, int burst)
{
    const long long target = counter.frames() + burst;
    const auto start = Clock::now();
    for (int i = 0; i < burst; ++i) {
        sendFrame(receiver, piece);
    }
    if (!counter.waitForFrames(target)) {
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The time of every burst of one path and its fastest.
struct PathTimes {
    double seconds = 0;
    double fastest = 1e30;
    void add(double elapsed)
    {
        seconds += elapsed;
        fastest = std::min(fastest, elapsed);
    }
    double mbPerS(double bytes) const { return bytes / seconds / 1e6; }
};

void setLabel(benchmark::State& state, const Environment& env)
{
    state.SetLabel(env.iceCipher == env.tls->cipher() ? env.iceCipher
                                                      : "ice " + env.iceCipher + " tls " + env.tls->cipher());
}

void BM_LegacyFrames(benchmark::State& state)
{
    Environment& env = environment();
    const std::size_t pieceBytes = static_cast<std::size_t>(state.range(0));
    const int burst = burstFor(pieceBytes);
    std::vector<unsigned char> piece(pieceBytes, 0x5a);
    const std::size_t burstBytes = static_cast<std::size_t>(burst) * pieceBytes;
    long long frames = 0;
    PathTimes legacy;
    PathTimes bare;
    PathTimes tls;
    for (auto _ : state) {
        const double elapsed = sendBurst(*env.receiver, *env.router, piece, burst);
        if (elapsed < 0) {
            state.SkipWithError("frames did not arrive");
            return;
        }
        state.SetIterationTime(elapsed);
        legacy.add(elapsed);
        frames += burst;
        // The same frames over the bare path and the same bytes over the plain socket right
        // after, so all three see the same load on a shared machine.
        const double bareElapsed = sendBurst(*env.bare, *env.bareServant, piece, burst);
        if (bareElapsed < 0) {
            state.SkipWithError("bare frames did not arrive");
            return;
        }
        bare.add(bareElapsed);
        tls.add(env.tls->copy(pieceBytes, burstBytes));
    }

    // Latency of frames sent one at a time, so no frame waits behind another.
    env.router->recordLatencies(true);
    for (int i = 0; i < 300; ++i) {
        const long long target = env.router->frames() + 1;
        sendFrame(*env.receiver, piece);
        env.router->waitForFrames(target);
    }
    env.router->recordLatencies(false);
    const auto latencies = env.router->takeLatencies();

    const double bytes = static_cast<double>(frames) * static_cast<double>(pieceBytes);
    state.counters["frames_per_s"] = static_cast<double>(frames) / legacy.seconds;
    state.counters["MB_per_s"] = legacy.mbPerS(bytes);
    state.counters["tls_MB_per_s"] = tls.mbPerS(bytes);
    state.counters["legacy_over_tls"] = legacy.mbPerS(bytes) / tls.mbPerS(bytes);
    state.counters["legacy_over_bare"] = legacy.mbPerS(bytes) / bare.mbPerS(bytes);
    // The fastest burst of each side: what each reaches when the machine leaves it alone.
    state.counters["best_legacy_over_tls"] = tls.fastest / legacy.fastest;
    state.counters["p50_us"] = percentileUs(latencies, 0.50);
    state.counters["p99_us"] = percentileUs(latencies, 0.99);
    setLabel(state, env);
}
BENCHMARK(BM_LegacyFrames)->Arg(1024)->Arg(16 * 1024)->Arg(256 * 1024)->UseManualTime()->Unit(benchmark::kMillisecond);

// The ceiling: Ice alone, the same two messages a frame, against the plain socket.
void BM_BareIceFrames(benchmark::State& state)
{
    Environment& env = environment();
    const std::size_t pieceBytes = static_cast<std::size_t>(state.range(0));
    const int burst = burstFor(pieceBytes);
    std::vector<unsigned char> piece(pieceBytes, 0x5a);
    const std::size_t burstBytes = static_cast<std::size_t>(burst) * pieceBytes;
    long long frames = 0;
    PathTimes bare;
    PathTimes tls;
    for (auto _ : state) {
        const double elapsed = sendBurst(*env.bare, *env.bareServant, piece, burst);
        if (elapsed < 0) {
            state.SkipWithError("frames did not arrive");
            return;
        }
        state.SetIterationTime(elapsed);
        bare.add(elapsed);
        frames += burst;
        tls.add(env.tls->copy(pieceBytes, burstBytes));
    }
    const double bytes = static_cast<double>(frames) * static_cast<double>(pieceBytes);
    state.counters["frames_per_s"] = static_cast<double>(frames) / bare.seconds;
    state.counters["MB_per_s"] = bare.mbPerS(bytes);
    state.counters["tls_MB_per_s"] = tls.mbPerS(bytes);
    state.counters["bare_over_tls"] = bare.mbPerS(bytes) / tls.mbPerS(bytes);
    state.counters["best_bare_over_tls"] = tls.fastest / bare.fastest;
    setLabel(state, env);
}
BENCHMARK(BM_BareIceFrames)->Arg(1024)->Arg(16 * 1024)->Arg(256 * 1024)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Our own main: the environment's communicators must be destroyed before static destruction.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    g_environment.reset();
    benchmark::Shutdown();
    return 0;
}
