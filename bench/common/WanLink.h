#pragma once

// An emulated WAN link between two network namespaces, for benchmarks that compare protocols on
// a long, narrow, lossy path (tc netem is not available on these machines). Each namespace holds a
// TUN device; a forwarder thread of this process reads every IP packet one side sends and writes
// it into the other side after a LinkShaper has applied the one-way delay, the bandwidth cap with
// its bounded queue, and seeded loss and reordering, so TCP and UDP see the same link.
//
// The program runs inside the near namespace (LossNamespace::runInside with withPeer); sockets
// of the far end are made by code passed to inPeer, which runs on a thread that entered the far
// namespace (a socket belongs to the namespace it was made in, whichever thread uses it later).
//
// Threads: open, setConditions, counters and inPeer from any one thread; the forwarder is internal.
#include "bench/common/LinkShaper.h"

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

class WanLink {
public:
    struct Counters {
        uint64_t forwarded = 0;
        uint64_t lost = 0;
        uint64_t queueFull = 0;
        // Bytes waiting at the near end's bottleneck now (the direction the client sends in).
        uint64_t queuedBytes = 0;
        // Packets the near TUN device dropped before the forwarder read them (a forwarder that
        // falls behind); -1 when the kernel's count cannot be read.
        int64_t deviceDrops = -1;
    };

    // Inside the near namespace: makes both TUN devices, addresses them, starts the forwarder.
    // Null with the reason in error when anything fails (not root, no peer namespace, no TUN).
    static std::unique_ptr<WanLink> open(uint64_t seed, std::string& error);
    ~WanLink();
    WanLink(const WanLink&) = delete;
    WanLink& operator=(const WanLink&) = delete;

    // Both directions alike (the round trip is twice the one-way delay).
    void setConditions(const LinkShaper::Conditions& conditions);
    // Since the link was opened, both directions together.
    Counters counters() const;

    // The near end (this namespace) and the far end (the peer namespace).
    static sockaddr_in nearAddress(uint16_t port);
    static sockaddr_in farAddress(uint16_t port);

    // Runs fn on a thread inside the far namespace and returns its result.
    template <typename F> auto inPeer(F&& fn) -> decltype(fn())
    {
        using Result = decltype(fn());
        if constexpr (std::is_void_v<Result>) {
            std::thread([&] {
                enterPeer();
                fn();
            }).join();
        } else {
            Result result{};
            std::thread([&] {
                enterPeer();
                result = fn();
            }).join();
            return result;
        }
    }

private:
    WanLink(int nearTun, int farTun, int peerNamespace, uint64_t seed);
    void enterPeer() const;
    void forward();

    struct Direction;
    int m_nearTun;
    int m_farTun;
    int m_peerNamespace;
    std::unique_ptr<Direction> m_outbound; // near -> far
    std::unique_ptr<Direction> m_inbound;  // far -> near
    mutable std::mutex m_mutex;
    LinkShaper::Conditions m_conditions;
    uint64_t m_conditionsVersion = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_forwarder;
    // Whether the forwarder got a real-time priority (it is then not delayed by a loaded machine).
    std::atomic<bool> m_realTime{false};

public:
    bool forwarderRealTime() const { return m_realTime; }
};
