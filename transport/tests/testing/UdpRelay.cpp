/*
 * Passes datagrams between a client and a server over two loopback sockets, losing, doubling,
 * delaying or reordering them on the way. One thread does the work: readAll takes a datagram in
 * and offers it to the tap, admit decides its fate, and sendDue sends it from the opposite socket
 * once its time has come. The public methods run on other threads and share the settings, counters
 * and queues with it under one mutex. A pipe wakes the thread to stop it.
 */
#include "transport/tests/testing/UdpRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace VessaTesting {
namespace {

using Clock = std::chrono::steady_clock;

// A held-back datagram is let go after this long even when no later datagram pushes it out, so a
// quiet link never keeps one for good.
constexpr auto kMaxReorderHold = std::chrono::milliseconds(20);

// Non-blocking, because readAll reads until the socket reports an error. The port stays 0, so the
// kernel picks a free one, which boundAddress reads back.
int openBoundSocket()
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("UdpRelay: socket() failed");
    }
    // Only a request: the kernel may grant less, so the results are not checked.
    int size = 4 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        close(fd);
        throw std::runtime_error("UdpRelay: bind() failed");
    }
    return fd;
}

sockaddr_in boundAddress(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return address;
}

// The values also index heldBack.
enum Direction { kToServer = 0, kToClient = 1 };

// One datagram waiting to be sent. order breaks ties between equal release times.
struct Held {
    Clock::time_point release;
    uint64_t order;
    Direction direction;
    std::vector<uint8_t> bytes;
};

// A datagram kept out of the schedule until remaining reaches 0 or it has waited kMaxReorderHold
// since its arrival.
struct HeldBack {
    Clock::time_point since;
    uint32_t remaining;
    Held datagram;
};

} // namespace

static bool sameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

struct UdpRelay::Impl {
    sockaddr_in server{};
    int clientSide = -1;
    int serverSide = -1;
    int wake[2] = {-1, -1};
    std::thread thread;

    // Guards the members from here down. Those above are set before the thread starts and stay
    // unchanged while it runs.
    mutable std::mutex mutex;
    LinkImpairment impairment;
    RelayCounts counts;
    std::mt19937_64 random;
    bool haveClient = false;
    sockaddr_in client{};
    bool clientFixed = false;
    sockaddr_in onlyClient{};

    // Called with the mutex held, so a tap must not call the relay's counts or setters: they would
    // lock the same mutex again.
    UdpRelay::Tap tap;
    std::vector<Held> scheduled;
    std::vector<HeldBack> heldBack[2];
    uint64_t order = 0;

    // 250 means 2.5 percent: draws of 0 to 249 out of 0 to 9999 hit. A rate of 0 draws no number,
    // so switching an impairment on shifts the random sequence for the others.
    bool chance(uint32_t per10k) { return per10k > 0 && (random() % 10000) < per10k; }

    // Decides a datagram's fate under the mutex; it joins the schedule zero, one or two times.
    void admit(Direction direction, std::vector<uint8_t>&& bytes, Clock::time_point now)
    {
        ++counts.received;
        // Comes before the drop decision, so datagrams lost here also count down those held back.
        releaseHeldBack(direction, now, false);
        if (chance(impairment.dropPer10k)) {
            ++counts.dropped;
            return;
        }
        int copies = chance(impairment.duplicatePer10k) ? 2 : 1;
        if (copies == 2) {
            ++counts.duplicated;
        }
        bool reorder = chance(impairment.reorderPer10k);
        for (int copy = 0; copy < copies; ++copy) {
            // The added 1 makes the full jitter reachable: a delay of 200 and a jitter of 500 give
            // 200 to 700 microseconds. Each copy draws its own.
            uint64_t extra = impairment.jitterUs > 0 ? random() % (impairment.jitterUs + 1ull) : 0;
            auto delay = std::chrono::microseconds(impairment.delayUs + extra);
            if (delay.count() > 0) {
                ++counts.delayed;
            }
            Held held{now + delay, order++, direction, copy + 1 < copies ? bytes : std::move(bytes)};
            // Only the first copy is held back; a duplicate goes straight into the schedule.
            if (reorder && copy == 0) {
                ++counts.reordered;
                heldBack[direction].push_back(
                    HeldBack{now, std::max<uint32_t>(1, impairment.reorderDepth), std::move(held)});
            } else {
                scheduled.push_back(std::move(held));
            }
        }
    }

    // A later datagram of the same direction (or the hold limit) lets held-back ones go.
    void releaseHeldBack(Direction direction, Clock::time_point now, bool onlyExpired)
    {
        auto& list = heldBack[direction];
        for (auto it = list.begin(); it != list.end();) {
            bool expired = now - it->since >= kMaxReorderHold;
            // Only arrivals count down; the expiry pass from sendDue leaves remaining alone.
            if (!onlyExpired && it->remaining > 0) {
                --it->remaining;
            }
            if (it->remaining == 0 || expired) {
                // It leaves after everything of its direction already scheduled, delays included.
                Clock::time_point after = now;
                for (const Held& held : scheduled) {
                    if (held.direction == direction) {
                        after = std::max(after, held.release);
                    }
                }
                it->datagram.release = std::max(it->datagram.release, after);
                // A fresh number puts it behind datagrams with the same release time: number 3,
                // let go after 4 and 5 were scheduled, becomes 6.
                it->datagram.order = order++;
                scheduled.push_back(std::move(it->datagram));
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Collects what is due under the mutex but sends after letting it go, so that callers of the
    // public methods do not wait for the network calls.
    void sendDue(Clock::time_point now)
    {
        std::vector<Held> due;
        {
            std::lock_guard<std::mutex> lock(mutex);
            releaseHeldBack(kToServer, now, true);
            releaseHeldBack(kToClient, now, true);
            std::stable_sort(scheduled.begin(), scheduled.end(), [](const Held& a, const Held& b) {
                return a.release != b.release ? a.release < b.release : a.order < b.order;
            });
            // Relies on the sort above: everything before the first later release is due.
            auto firstLater =
                std::find_if(scheduled.begin(), scheduled.end(), [&](const Held& held) { return held.release > now; });
            due.assign(std::make_move_iterator(scheduled.begin()), std::make_move_iterator(firstLater));
            scheduled.erase(scheduled.begin(), firstLater);
            // With no client heard from yet there is nowhere to send these, so they are discarded
            // and not counted as forwarded.
            if (!haveClient) {
                due.erase(std::remove_if(due.begin(), due.end(),
                                         [](const Held& held) { return held.direction == kToClient; }),
                          due.end());
            }
            counts.forwarded += due.size();
        }
        // client can be read without the mutex here because only this same thread writes it, in
        // readAll.
        for (const Held& held : due) {
            int fd = held.direction == kToServer ? serverSide : clientSide;
            const sockaddr_in& to = held.direction == kToServer ? server : client;
            // A full kernel buffer loses the datagram, as a real link would.
            sendto(fd, held.bytes.data(), held.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        }
    }

    int pollTimeoutMs(Clock::time_point now)
    {
        std::lock_guard<std::mutex> lock(mutex);
        Clock::time_point next = Clock::time_point::max();
        for (const Held& held : scheduled) {
            next = std::min(next, held.release);
        }
        for (const auto& list : heldBack) {
            for (const HeldBack& back : list) {
                next = std::min(next, back.since + kMaxReorderHold);
            }
        }
        if (next == Clock::time_point::max()) {
            return 1000;
        }
        if (next <= now) {
            return 0;
        }
        // The cast rounds down, so 1 is added: 2.4 ms left waits 3. Without it, a wait under 1 ms
        // would become 0 and the loop would spin.
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
        return static_cast<int>(std::min<long long>(ms, 1000));
    }

    void readAll(int fd, Direction direction)
    {
        // Larger than the biggest UDP payload, so no datagram is cut short.
        std::vector<uint8_t> buffer(70000);
        for (;;) {
            sockaddr_in from{};
            socklen_t length = sizeof(from);
            ssize_t got = recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (got < 0) {
                return;
            }
            std::vector<uint8_t> datagram(buffer.begin(), buffer.begin() + got);
            std::vector<std::vector<uint8_t>> answers;
            std::lock_guard<std::mutex> lock(mutex);
            // Datagrams towards the client must come from the server. Those towards the server may
            // come from anyone until acceptClientOnlyFrom names a sender.
            const sockaddr_in* expected = direction == kToClient ? &server : clientFixed ? &onlyClient : nullptr;
            if (expected != nullptr && !sameAddress(from, *expected)) {
                continue;
            }
            if (direction == kToServer) {
                // The latest accepted sender becomes the client, so replies follow a client that
                // changes its address.
                client = from;
                haveClient = true;
            }
            if (tap && !tap(direction == kToServer, datagram, answers)) {
                ++counts.received;
                ++counts.dropped;
            } else {
                admit(direction, std::move(datagram), Clock::now());
            }
            // Answers go straight back to the sender from the socket it wrote to, whatever the tap
            // returned. They skip the impairments and the counters.
            for (const std::vector<uint8_t>& answer : answers) {
                sendto(fd, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof(from));
            }
        }
    }

    void run()
    {
        for (;;) {
            // revents start at 0, so after an interrupted poll nothing is read and only sendDue
            // runs.
            pollfd watched[3] = {{clientSide, POLLIN, 0}, {serverSide, POLLIN, 0}, {wake[0], POLLIN, 0}};
            int rc = poll(watched, 3, pollTimeoutMs(Clock::now()));
            if (rc < 0 && errno != EINTR) {
                return;
            }
            // Stopping abandons whatever is still scheduled or held back.
            if (watched[2].revents != 0) {
                return;
            }
            if (watched[0].revents & POLLIN) {
                readAll(clientSide, kToServer);
            }
            if (watched[1].revents & POLLIN) {
                readAll(serverSide, kToClient);
            }
            sendDue(Clock::now());
        }
    }
};

UdpRelay::UdpRelay(const sockaddr_in& serverAddress, const LinkImpairment& impairment) : m_impl(new Impl)
{
    m_impl->server = serverAddress;
    m_impl->impairment = impairment;
    m_impl->random.seed(impairment.seed);
    m_impl->clientSide = openBoundSocket();
    m_impl->serverSide = openBoundSocket();
    if (pipe2(m_impl->wake, O_CLOEXEC) != 0) {
        throw std::runtime_error("UdpRelay: pipe2() failed");
    }
    // Started last, since run uses the sockets, the pipe and the server address without locking.
    m_impl->thread = std::thread([this] { m_impl->run(); });
}

UdpRelay::~UdpRelay()
{
    char stop = 1;
    (void)!write(m_impl->wake[1], &stop, 1);
    // The thread must have ended before the descriptors it polls are closed.
    m_impl->thread.join();
    close(m_impl->wake[0]);
    close(m_impl->wake[1]);
    close(m_impl->clientSide);
    close(m_impl->serverSide);
}

sockaddr_in UdpRelay::clientFacingAddress() const
{
    return boundAddress(m_impl->clientSide);
}

sockaddr_in UdpRelay::serverFacingAddress() const
{
    return boundAddress(m_impl->serverSide);
}

RelayCounts UdpRelay::counts() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->counts;
}

// Waits for a tap call in progress, so the old tap is not running once this returns. An empty tap
// lets everything through to admit.
void UdpRelay::setTap(Tap tap)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->tap = std::move(tap);
}

void UdpRelay::acceptClientOnlyFrom(const sockaddr_in& client)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->onlyClient = client;
    m_impl->clientFixed = true;
}

// Applies to datagrams admitted from now on; those already queued keep their times. The generator
// is not seeded again, so the new seed has no effect.
void UdpRelay::setImpairment(const LinkImpairment& impairment)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->impairment = impairment;
}

} // namespace VessaTesting
