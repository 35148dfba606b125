#include "bench/common/WanLink.h"

#include "bench/common/LossNamespace.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <queue>

namespace {

constexpr const char* kDevice = "tvwan0";
constexpr const char* kNear = "10.231.0.1";
constexpr const char* kFar = "10.231.0.2";
// Packets held on the link at once: 100 Mbit/s x 20 ms in flight plus a full queue is a few hundred.
constexpr size_t kSlots = 8192;
constexpr size_t kSlotBytes = 2048;

int64_t nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A TUN device without packet information, in the namespace of the calling thread.
int openTun(std::string& error)
{
    int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::string("cannot open /dev/net/tun: ") + std::strerror(errno);
        return -1;
    }
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, kDevice, IFNAMSIZ - 1);
    if (ioctl(fd, TUNSETIFF, &request) != 0) {
        error = std::string("cannot make the TUN device: ") + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

sockaddr_in address(const char* text, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, text, &a.sin_addr);
    return a;
}

} // namespace

// One direction of the link: its shaper, the packets on the wire ordered by release time, and a
// fixed pool of packet slots so the forwarder allocates nothing per packet.
struct WanLink::Direction {
    struct Held {
        int64_t releaseNs;
        uint64_t order;
        uint32_t slot;
        uint32_t length;
        bool operator>(const Held& other) const
        {
            return releaseNs != other.releaseNs ? releaseNs > other.releaseNs : order > other.order;
        }
    };

    Direction(int in, int out, uint64_t seed) : in(in), out(out), shaper(seed), slots(kSlots * kSlotBytes)
    {
        free.reserve(kSlots);
        for (uint32_t i = 0; i < kSlots; ++i) {
            free.push_back(kSlots - 1 - i);
        }
        std::vector<Held> storage;
        storage.reserve(kSlots);
        held = decltype(held)(std::greater<Held>(), std::move(storage));
    }

    // Reads what the device has, up to a batch, and puts each packet on the wire or drops it.
    void take(int64_t now)
    {
        for (int i = 0; i < 64; ++i) {
            if (free.empty()) {
                // Every slot is on the wire: read and drop, as a full queue would.
                uint8_t scratch[kSlotBytes];
                if (::read(in, scratch, sizeof(scratch)) <= 0) {
                    return;
                }
                ++counters.queueFull;
                continue;
            }
            const uint32_t slot = free.back();
            const ssize_t n = ::read(in, &slots[slot * kSlotBytes], kSlotBytes);
            if (n <= 0) {
                return;
            }
            const LinkShaper::Decision decision = shaper.admit(static_cast<size_t>(n), now);
            if (decision.verdict == LinkShaper::Verdict::Lost) {
                ++counters.lost;
                continue;
            }
            if (decision.verdict == LinkShaper::Verdict::QueueFull) {
                ++counters.queueFull;
                continue;
            }
            free.pop_back();
            held.push(Held{decision.releaseNs, ++order, slot, static_cast<uint32_t>(n)});
        }
    }

    // Writes every packet whose time has come into the far device.
    void release(int64_t now)
    {
        while (!held.empty() && held.top().releaseNs <= now) {
            const Held packet = held.top();
            held.pop();
            // A full device queue on the far side drops the packet, as a congested hop would.
            if (::write(out, &slots[packet.slot * kSlotBytes], packet.length) == static_cast<ssize_t>(packet.length)) {
                ++counters.forwarded;
            } else {
                ++counters.queueFull;
            }
            free.push_back(packet.slot);
        }
    }

    int64_t nextReleaseNs() const { return held.empty() ? -1 : held.top().releaseNs; }

    int in;
    int out;
    LinkShaper shaper;
    std::vector<uint8_t> slots;
    std::vector<uint32_t> free;
    std::priority_queue<Held, std::vector<Held>, std::greater<Held>> held;
    uint64_t order = 0;
    Counters counters;
};

std::unique_ptr<WanLink> WanLink::open(uint64_t seed, std::string& error)
{
    const char* peer = std::getenv(LossNamespace::kPeerVariable);
    if (peer == nullptr || *peer == '\0') {
        error = "no peer namespace (the program must run through LossNamespace::runInside with a peer)";
        return nullptr;
    }
    const std::string peerPath = std::string("/run/netns/") + peer;
    int peerNamespace = ::open(peerPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (peerNamespace < 0) {
        error = "cannot open " + peerPath + ": " + std::strerror(errno);
        return nullptr;
    }
    int nearTun = openTun(error);
    if (nearTun < 0) {
        ::close(peerNamespace);
        return nullptr;
    }
    int farTun = -1;
    std::string farError;
    std::thread([&] {
        if (setns(peerNamespace, CLONE_NEWNET) != 0) {
            farError = std::string("cannot enter the peer namespace: ") + std::strerror(errno);
            return;
        }
        farTun = openTun(farError);
    }).join();
    const std::string peerName = peer;
    const bool configured =
        farTun >= 0 && LossNamespace::runProgram({"ip", "link", "set", "lo", "up"}) &&
        LossNamespace::runProgram({"ip", "addr", "add", kNear, "peer", kFar, "dev", kDevice}) &&
        LossNamespace::runProgram({"ip", "link", "set", kDevice, "mtu", "1500", "up"}) &&
        LossNamespace::runProgram({"ip", "-n", peerName, "link", "set", "lo", "up"}) &&
        LossNamespace::runProgram({"ip", "-n", peerName, "addr", "add", kFar, "peer", kNear, "dev", kDevice}) &&
        LossNamespace::runProgram({"ip", "-n", peerName, "link", "set", kDevice, "mtu", "1500", "up"});
    if (!configured) {
        error = farTun < 0 ? farError : "could not address or raise the TUN devices";
        ::close(nearTun);
        if (farTun >= 0) {
            ::close(farTun);
        }
        ::close(peerNamespace);
        return nullptr;
    }
    return std::unique_ptr<WanLink>(new WanLink(nearTun, farTun, peerNamespace, seed));
}

WanLink::WanLink(int nearTun, int farTun, int peerNamespace, uint64_t seed)
    : m_nearTun(nearTun), m_farTun(farTun), m_peerNamespace(peerNamespace),
      m_outbound(std::make_unique<Direction>(nearTun, farTun, seed)),
      m_inbound(std::make_unique<Direction>(farTun, nearTun, seed ^ 0x9E3779B97F4A7C15ull))
{
    m_forwarder = std::thread([this] { forward(); });
}

WanLink::~WanLink()
{
    m_stop = true;
    m_forwarder.join();
    ::close(m_nearTun);
    ::close(m_farTun);
    ::close(m_peerNamespace);
}

void WanLink::setConditions(const LinkShaper::Conditions& conditions)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_conditions = conditions;
    ++m_conditionsVersion;
}

WanLink::Counters WanLink::counters() const
{
    Counters sum;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Direction* d : {m_outbound.get(), m_inbound.get()}) {
            sum.forwarded += d->counters.forwarded;
            sum.lost += d->counters.lost;
            sum.queueFull += d->counters.queueFull;
        }
        sum.queuedBytes = m_outbound->shaper.queuedBytes(nowNs());
    }
    std::ifstream dropped(std::string("/sys/class/net/") + kDevice + "/statistics/tx_dropped");
    long long n = 0;
    if (dropped >> n) {
        sum.deviceDrops = n;
    }
    return sum;
}

sockaddr_in WanLink::nearAddress(uint16_t port)
{
    return address(kNear, port);
}

sockaddr_in WanLink::farAddress(uint16_t port)
{
    return address(kFar, port);
}

void WanLink::enterPeer() const
{
    if (setns(m_peerNamespace, CLONE_NEWNET) != 0) {
        std::abort(); // a far-end socket made in the near namespace would measure nothing
    }
}

void WanLink::forward()
{
    // A link's timing must not depend on the machine's load: the forwarder sleeps in ppoll between
    // packets, so a real-time priority costs other threads nothing while it waits, and it wakes on
    // time (no timer slack) when a packet is due.
    sched_param priority{};
    priority.sched_priority = 10;
    m_realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // Named, so a transfer's busiest thread can be told from the protocols' own.
    pthread_setname_np(pthread_self(), "link forwarder");
    uint64_t seenVersion = 0;
    while (!m_stop.load(std::memory_order_relaxed)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (seenVersion != m_conditionsVersion) {
                seenVersion = m_conditionsVersion;
                for (Direction* d : {m_outbound.get(), m_inbound.get()}) {
                    d->shaper.setConditions(m_conditions);
                }
            }
            const int64_t now = nowNs();
            m_outbound->release(now);
            m_inbound->release(now);
        }
        // Sleep until a packet arrives or the next one is due; at most 50 ms, so a stop is seen.
        int64_t wait = 50000000;
        const int64_t now = nowNs();
        for (const Direction* d : {m_outbound.get(), m_inbound.get()}) {
            const int64_t next = d->nextReleaseNs();
            if (next >= 0) {
                wait = std::min(wait, std::max<int64_t>(0, next - now));
            }
        }
        pollfd fds[2] = {{m_nearTun, POLLIN, 0}, {m_farTun, POLLIN, 0}};
        timespec timeout{static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
        if (ppoll(fds, 2, &timeout, nullptr) > 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            const int64_t arrived = nowNs();
            if (fds[0].revents & POLLIN) {
                m_outbound->take(arrived);
            }
            if (fds[1].revents & POLLIN) {
                m_inbound->take(arrived);
            }
        }
    }
}
