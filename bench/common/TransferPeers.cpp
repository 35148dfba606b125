#include "bench/common/TransferPeers.h"

#include "bench/common/ThreadTimes.h"

#include "vessaSocket.h"

#include <benchmark/benchmark.h>
#include <srt/srt.h>

#include <dirent.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace TransferPeers {

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

using BenchThreads::ThreadTime;
using BenchThreads::threadTimes;

void noteBusiestThread(Transfer& result, const std::map<long, ThreadTime>& before,
                       const std::map<long, ThreadTime>& after, double seconds, long sender, long reader)
{
    if (seconds <= 0) {
        return;
    }
    for (const auto& [tid, t] : after) {
        auto earlier = before.find(tid);
        const double running = t.running - (earlier != before.end() ? earlier->second.running : 0.0);
        const double waiting = t.waiting - (earlier != before.end() ? earlier->second.waiting : 0.0);
        const double wanted = (running + waiting) / seconds;
        if (wanted > result.busiestWanted) {
            result.busiestWanted = wanted;
            result.busiestCores = running / seconds;
            result.busiestThread = tid == sender ? "sender" : tid == reader ? "reader" : t.name;
        }
    }
}

void atListener(const Path& path, const std::function<void()>& fn)
{
    if (path.atListener) {
        path.atListener(fn);
    } else {
        fn();
    }
}

void switchLoss(const Path& path, bool on)
{
    if (path.lossSwitch) {
        path.lossSwitch(on);
    }
}

// Moves the payload from send to receive (each returns bytes, 0 to retry, -1 on failure) with the
// loss switched on for the duration, bounded by the deadline.
template <typename Send, typename Receive>
Transfer measure(const Path& path, Send send, Receive receive, const std::function<void(Tick&)>& transportTick = {})
{
    Transfer result;
    result.connected = true;
    std::vector<uint8_t> message(path.messageBytes, 0x5A);
    std::atomic<size_t> received{0};
    std::atomic<bool> stop{false};
    const size_t steadyMark = static_cast<size_t>(static_cast<double>(path.payloadBytes) * path.steadyFrom);
    size_t steadyStartBytes = 0;
    Clock::time_point steadyStart{};
    bool steadyStarted = false;
    switchLoss(path, true);
    const long senderTid = static_cast<long>(gettid());
    std::atomic<long> readerTid{0};
    const std::map<long, ThreadTime> threadsBefore = threadTimes();
    double cpuStart = cpuSeconds();
    auto start = Clock::now();
    std::thread ticker;
    if (path.tickEvery.count() > 0) {
        ticker = std::thread([&] {
            for (auto next = start; !stop; next += path.tickEvery) {
                std::this_thread::sleep_until(next);
                Tick tick;
                tick.seconds = std::chrono::duration<double>(Clock::now() - start).count();
                tick.received = received;
                if (transportTick) {
                    transportTick(tick);
                }
                if (path.linkTick) {
                    path.linkTick(tick);
                }
                result.timeline.push_back(tick);
            }
        });
    }
    std::thread reader([&] {
        readerTid = static_cast<long>(gettid());
        std::vector<uint8_t> buffer(1 << 20);
        auto lastProgress = start;
        while (received < path.payloadBytes && !stop) {
            ssize_t n = receive(buffer.data(), buffer.size());
            if (n < 0) {
                break;
            }
            if (n > 0) {
                auto now = Clock::now();
                double gap = std::chrono::duration<double>(now - lastProgress).count();
                if (gap >= 0.2) {
                    ++result.stalls;
                    result.stallSeconds += gap;
                }
                lastProgress = now;
            }
            received += static_cast<size_t>(n);
            if (!steadyStarted && received >= steadyMark) {
                steadyStarted = true;
                steadyStart = Clock::now();
                steadyStartBytes = received;
            }
        }
    });
    for (size_t sent = 0; sent < path.payloadBytes && Clock::now() - start < path.deadline;) {
        ssize_t n = send(message.data(), std::min(path.messageBytes, path.payloadBytes - sent));
        if (n < 0) {
            break;
        }
        sent += static_cast<size_t>(n);
    }
    while (received < path.payloadBytes && Clock::now() - start < path.deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto end = Clock::now();
    // Before the reader is joined: a thread that ended is gone from the list.
    const std::map<long, ThreadTime> threadsAfter = threadTimes();
    stop = true;
    reader.join();
    if (ticker.joinable()) {
        ticker.join();
    }
    result.seconds = std::chrono::duration<double>(end - start).count();
    noteBusiestThread(result, threadsBefore, threadsAfter, result.seconds, senderTid, readerTid);
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) {
        result.loadAverage = load[0];
    }
    if (steadyStarted) {
        result.steadyBytes = received - steadyStartBytes;
        result.steadySeconds = std::chrono::duration<double>(end - steadyStart).count();
    }
    result.cpu = cpuSeconds() - cpuStart;
    result.bytes = received;
    switchLoss(path, false);
    return result;
}

// Both ends wait in the public calls, as the transport's own Ice plug-in does (a poll with a short
// sleep would wake each end thousands of times a second and charge our transport for the bench's
// own wake-ups, where TCP's ends block). The calls block without a bound, so a transfer still
// running at its deadline is ended by closing both ends, which wakes the blocked calls.
class Watchdog {
public:
    Watchdog(std::chrono::steady_clock::duration deadline, std::function<void()> expire)
        : m_thread([this, deadline, expire] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, deadline, [this] { return m_finished; })) {
                  m_expired = true;
                  expire();
              }
          })
    {
    }
    // True when the deadline came first and the ends were closed.
    bool finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
        return m_expired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_expired = false;
    std::thread m_thread;
};

ssize_t vessaBlocking(ssize_t n)
{
    return n >= 0 ? n : -1;
}

ssize_t tcpRetrying(ssize_t n)
{
    if (n > 0) {
        return n;
    }
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

bool setCongestion(int fd, const char* congestion)
{
    return *congestion == '\0' || setsockopt(fd, IPPROTO_TCP, TCP_CONGESTION, congestion,
                                             static_cast<socklen_t>(std::strlen(congestion))) == 0;
}

ssize_t srtRetrying(int n)
{
    if (n > 0) {
        return n;
    }
    int error = srt_getlasterror(nullptr);
    return error == SRT_EASYNCSND || error == SRT_EASYNCRCV || error == SRT_ETIMEOUT ? 0 : -1;
}

SRTSOCKET srtSocket(const SrtSettings& settings = {})
{
    SRTSOCKET s = srt_create_socket();
    int type = SRTT_FILE;
    int wake = 100; // ms, so the deadline is looked at
    srt_setsockflag(s, SRTO_TRANSTYPE, &type, sizeof(type));
    srt_setsockflag(s, SRTO_SNDTIMEO, &wake, sizeof(wake));
    srt_setsockflag(s, SRTO_RCVTIMEO, &wake, sizeof(wake));
    // Before the buffers: the library refuses a receiver buffer larger than the window.
    const auto set = [s](SRT_SOCKOPT option, int value) {
        if (value > 0 && srt_setsockflag(s, option, &value, sizeof(value)) != 0) {
            std::fprintf(stderr, "srt: option %d = %d refused: %s\n", static_cast<int>(option), value,
                         srt_getlasterror_str());
        }
    };
    set(SRTO_FC, settings.flowWindowPackets);
    set(SRTO_LATENCY, settings.latencyMs);
    set(SRTO_SNDBUF, settings.bufferBytes);
    set(SRTO_RCVBUF, settings.bufferBytes);
    set(SRTO_UDP_SNDBUF, settings.udpBufferBytes);
    set(SRTO_UDP_RCVBUF, settings.udpBufferBytes);
    if (settings.periodicLossReports) {
        const int on = 1;
        srt_setsockflag(s, SRTO_NAKREPORT, &on, sizeof(on));
    }
    return s;
}

// SRT's payload per packet in file mode (an MSS of 1500 less its headers).
constexpr int kSrtPayloadBytes = 1456;

// SRT is started once, by the first transfer or reading of its settings, and stopped by stopSrt.
enum class SrtState { NotStarted, Running, Failed, Stopped };
SrtState g_srtState = SrtState::NotStarted;

bool srtRunning()
{
    if (g_srtState == SrtState::NotStarted) {
        srt_setloglevel(LOG_CRIT);
        g_srtState = srt_startup() >= 0 ? SrtState::Running : SrtState::Failed;
    }
    return g_srtState == SrtState::Running;
}

} // namespace

Transfer vessaTransfer(const Path& path, bool fec)
{
    VessaSettings settings;
    settings.fec = fec;
    return vessaTransfer(path, settings);
}

Transfer vessaTransfer(const Path& path, const VessaSettings& settings)
{
    static bool started = vessaInitialize() == 0;
    if (!started) {
        return {};
    }
    const int operatingMode = settings.fec ? 1 : 2;
    if (vessasetsockopt(VESSA_OPT_OPERATING_MODE, &operatingMode, sizeof(operatingMode)) != 0) {
        std::fprintf(stderr, "could not set the transport's FEC operating mode to %d\n", operatingMode);
        return {};
    }
    if (vessasetsockopt(VESSA_OPT_CCTUNE, &settings.ccTuneMode, sizeof(settings.ccTuneMode)) != 0) {
        std::fprintf(stderr, "could not set the transport's congestion tune mode to %d\n", settings.ccTuneMode);
        return {};
    }
    vessaSocketConfiguration listenConfiguration{VESSA_MODE_LISTENER, 10, {1, 1, 1}, 0, 0};
    vessaSocketConfiguration clientConfiguration{VESSA_MODE_CLIENT, 0, {1, 1, 1}, 0, 0};
    sockaddr_in listenAt = path.listenAt;
    sockaddr_in connectFrom = path.connectFrom;
    vessaSocket_t listener = nullptr;
    atListener(path, [&] { listener = vessaSocket(&listenAt, &listenConfiguration); });
    vessaSocket_t client = vessaSocket(&connectFrom, &clientConfiguration);
    if (listener == nullptr || client == nullptr) {
        return {};
    }
    sockaddr_in remote{};
    vessaSockName(listener, &remote);
    remote.sin_addr = path.listenAt.sin_addr;
    auto connected = std::async(std::launch::async, [&] { return vessaConnect(client, &remote); });
    vessaSocket_t server = vessaAccept(listener, nullptr, 0);
    Transfer result;
    bool closed = false;
    if (connected.get() == 0 && server != nullptr) {
        Watchdog watchdog(path.deadline, [&] {
            vessaClose(client);
            vessaClose(server);
        });
        result = measure(
            path,
            [&](const uint8_t* data, size_t length) {
                return vessaBlocking(vessaSend(client, data, length, 0, nullptr));
            },
            [&](uint8_t* data, size_t length) { return vessaBlocking(vessaRecv(server, data, length, 0, nullptr)); },
            [&](Tick& tick) {
                vessaStats s{};
                if (vessasockstats(client, &s, VESSA_STATS_ALL) == 0) {
                    tick.packetsSent = s.egressTxPackets;
                    tick.retransmitted = s.retransmittedPackets;
                    tick.parity = s.redundantPackets;
                    tick.roundTripUs = s.roundTripTime;
                    tick.reportedLossBp = s.networkLoss;
                }
                if (vessasockstats(server, &s, VESSA_STATS_ALL) == 0) {
                    tick.restored = s.recoveredPackets;
                }
                vessaepGetRecoveryCounters(&tick.recovery);
                fecEncGetCounters(&tick.fec);
            });
        closed = watchdog.finish();
        vessaStats stats{};
        if (vessasockstats(client, &stats, VESSA_STATS_ALL) == 0) {
            result.packetsSent = stats.egressTxPackets;
            result.retransmitted = stats.retransmittedPackets;
            result.parity = stats.redundantPackets;
            result.roundTripUs = stats.roundTripTime;
        }
        if (vessasockstats(server, &stats, VESSA_STATS_ALL) == 0) {
            result.restored = stats.recoveredPackets;
        }
    }
    if (!closed) {
        vessaClose(client);
        if (server != nullptr) {
            vessaClose(server);
        }
    }
    vessaClose(listener);
    return result;
}

Transfer tcpTransfer(const Path& path, const char* congestion)
{
    int listener = -1;
    sockaddr_in local = path.listenAt;
    atListener(path, [&] {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        // An accepted socket takes the listener's congestion control.
        setCongestion(listener, congestion);
        bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        listen(listener, 1);
    });
    socklen_t length = sizeof(local);
    getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from = path.connectFrom;
    bind(client, reinterpret_cast<sockaddr*>(&from), sizeof(from));
    Transfer result;
    if (setCongestion(client, congestion) && connect(client, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0) {
        int server = accept(listener, nullptr, nullptr);
        // Blocking calls that wake now and then, so the deadline is looked at.
        timeval wake{0, 100000};
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &wake, sizeof(wake));
        setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof(wake));
        result = measure(
            path, [&](const uint8_t* data, size_t n) { return tcpRetrying(send(client, data, n, MSG_NOSIGNAL)); },
            [&](uint8_t* data, size_t n) { return tcpRetrying(recv(server, data, n, 0)); });
        close(server);
    }
    close(client);
    close(listener);
    return result;
}

bool tcpCongestionAvailable(const char* name)
{
    std::ifstream file("/proc/sys/net/ipv4/tcp_available_congestion_control");
    std::string word;
    while (file >> word) {
        if (word == name) {
            return true;
        }
    }
    // Not loaded yet: a socket that takes it loads the module when the kernel allows.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool taken = fd >= 0 && setCongestion(fd, name);
    if (fd >= 0) {
        close(fd);
    }
    return taken;
}

SrtSettings SrtSettings::forPath(double roundTripMs, double bytesPerSecond, int latencyMs)
{
    SrtSettings s;
    s.latencyMs = latencyMs;
    // Twice the guide's sum: a loss holds the window open for a retransmission round as well.
    const double packets = 2 * bytesPerSecond * (roundTripMs + latencyMs) / 1e3 / kSrtPayloadBytes;
    const int bufferPackets = std::max(8192, static_cast<int>(packets) + 1);
    s.flowWindowPackets = std::max(25600, bufferPackets);
    s.bufferBytes = bufferPackets * (kSrtPayloadBytes + 44);
    s.udpBufferBytes = s.bufferBytes;
    s.periodicLossReports = true;
    return s;
}

SrtSettings srtSettingsInEffect(const SrtSettings& asked)
{
    SrtSettings got;
    if (!srtRunning()) {
        return got;
    }
    SRTSOCKET s = srtSocket(asked);
    const auto get = [s](SRT_SOCKOPT option) {
        int value = 0;
        int length = sizeof(value);
        srt_getsockflag(s, option, &value, &length);
        return value;
    };
    got.latencyMs = get(SRTO_LATENCY);
    got.flowWindowPackets = get(SRTO_FC);
    got.bufferBytes = get(SRTO_RCVBUF);
    got.udpBufferBytes = get(SRTO_UDP_RCVBUF);
    srt_close(s);
    return got;
}

Transfer srtTransfer(const Path& path)
{
    return srtTransfer(path, SrtSettings{});
}

Transfer srtTransfer(const Path& path, const SrtSettings& settings)
{
    if (!srtRunning()) {
        return {};
    }
    SRTSOCKET listener = SRT_INVALID_SOCK;
    sockaddr_in local = path.listenAt;
    // The library's own threads own the UDP socket once it is made; it is made at bind.
    atListener(path, [&] {
        listener = srtSocket(settings);
        srt_bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        srt_listen(listener, 1);
    });
    int length = sizeof(local);
    srt_getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
    SRTSOCKET client = srtSocket(settings);
    sockaddr_in from = path.connectFrom;
    srt_bind(client, reinterpret_cast<sockaddr*>(&from), sizeof(from));
    auto connected = std::async(
        std::launch::async, [&] { return srt_connect(client, reinterpret_cast<sockaddr*>(&local), sizeof(local)); });
    SRTSOCKET server = srt_accept(listener, nullptr, nullptr);
    Transfer result;
    if (connected.get() != SRT_ERROR && server != SRT_INVALID_SOCK) {
        int wake = 100;
        srt_setsockflag(server, SRTO_RCVTIMEO, &wake, sizeof(wake));
        result = measure(
            path,
            [&](const uint8_t* data, size_t n) {
                return srtRetrying(srt_send(client, reinterpret_cast<const char*>(data), static_cast<int>(n)));
            },
            [&](uint8_t* data, size_t n) {
                return srtRetrying(srt_recv(server, reinterpret_cast<char*>(data), static_cast<int>(n)));
            });
        srt_close(server);
    }
    srt_close(client);
    srt_close(listener);
    return result;
}

void stopSrt()
{
    if (g_srtState == SrtState::Running) {
        srt_cleanup();
    }
    g_srtState = SrtState::Stopped;
}

void Total::add(const Transfer& t)
{
    sum.bytes += t.bytes;
    sum.seconds += t.seconds;
    sum.cpu += t.cpu;
    sum.stalls += t.stalls;
    sum.stallSeconds += t.stallSeconds;
    sum.packetsSent += t.packetsSent;
    sum.retransmitted += t.retransmitted;
    sum.parity += t.parity;
    sum.restored += t.restored;
    sum.roundTripUs = t.roundTripUs;
    sum.steadyBytes += t.steadyBytes;
    sum.steadySeconds += t.steadySeconds;
    if (t.busiestWanted > sum.busiestWanted) {
        sum.busiestThread = t.busiestThread;
        sum.busiestCores = t.busiestCores;
        sum.busiestWanted = t.busiestWanted;
    }
    sum.loadAverage = std::max(sum.loadAverage, t.loadAverage);
    connected = connected && t.connected;
    ++transfers;
}

Figures figures(const Total& total, size_t payloadBytes)
{
    const Transfer& t = total.sum;
    Figures f;
    f.connected = total.connected;
    double mb = static_cast<double>(t.bytes) / 1e6;
    f.mbps = t.seconds > 0 ? mb / t.seconds : 0;
    f.steadyMbps = t.steadySeconds > 0 ? static_cast<double>(t.steadyBytes) / 1e6 / t.steadySeconds : 0;
    f.cpuMsPerMB = mb > 0 ? t.cpu * 1e3 / mb : 0;
    f.delivered =
        total.transfers > 0 ? static_cast<double>(t.bytes) / (static_cast<double>(payloadBytes) * total.transfers) : 0;
    f.stalls = t.stalls;
    f.stallSeconds = t.stallSeconds;
    f.busiestThread = t.busiestThread;
    f.busiestCores = t.busiestCores;
    f.busiestWanted = t.busiestWanted;
    f.cpuBound = t.busiestWanted >= kCpuBoundShare;
    f.loadAverage = t.loadAverage;
    return f;
}

std::string busiest(const Figures& f)
{
    if (f.busiestThread.empty()) {
        return "busiest thread unknown";
    }
    char text[160];
    std::snprintf(text, sizeof(text), "busiest thread \"%s\" %.2f cores (wanted %.2f)%s", f.busiestThread.c_str(),
                  f.busiestCores, f.busiestWanted, f.cpuBound ? ", CPU-bound" : "");
    return text;
}

const char* note(const Figures& f)
{
    return !f.connected ? " (no connection)" : f.delivered < 1 ? " (stalled)" : "";
}

void runPerArguments(int argc, char** argv, const char* name, void (*fn)(benchmark::State&),
                     const std::vector<std::vector<int64_t>>& arguments, int iterations)
{
    benchmark::Initialize(&argc, argv);
    auto* bench = benchmark::RegisterBenchmark(name, fn);
    for (const std::vector<int64_t>& a : arguments) {
        bench->Args(a);
    }
    bench->Iterations(iterations)->UseManualTime()->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

void runPerLossLevel(int argc, char** argv, const char* name, void (*fn)(benchmark::State&),
                     std::initializer_list<int> permille, int iterations)
{
    std::vector<std::vector<int64_t>> arguments;
    for (int level : permille) {
        arguments.push_back({level});
    }
    runPerArguments(argc, argv, name, fn, arguments, iterations);
}

} // namespace TransferPeers
