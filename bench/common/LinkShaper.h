#pragma once

// What an emulated WAN link does to each IP packet in one direction, as a pure function of the
// packets' arrival times: seeded random loss, a bandwidth cap with a bounded drop-tail queue, a
// one-way delay and seeded random reordering (a reordered packet is held back by an extra delay,
// so packets behind it overtake it). WanLink applies it to real packets; kept apart so the link's
// arithmetic can be checked without root.
//
// One thread at a time; setConditions may be called between packets.
#include <cstddef>
#include <cstdint>
#include <random>

class LinkShaper {
public:
    struct Conditions {
        double oneWayDelayMs = 20;
        double megabitsPerSecond = 100;
        // The bottleneck's queue: packets arriving while this many bytes wait to be sent are dropped.
        size_t queueBytes = 500000;
        double lossRate = 0;
        double reorderRate = 0;
        // How far a reordered packet is held back.
        double reorderDelayMs = 2;
    };

    enum class Verdict { Forward, Lost, QueueFull };

    struct Decision {
        Verdict verdict = Verdict::Forward;
        // When the packet leaves the far end of the link, in nanoseconds on the caller's clock.
        int64_t releaseNs = 0;
    };

    explicit LinkShaper(uint64_t seed);

    void setConditions(const Conditions& conditions);
    const Conditions& conditions() const { return m_conditions; }

    // The fate of a packet of size bytes arriving at nowNs; arrival times never go backwards.
    Decision admit(size_t bytes, int64_t nowNs);

    // Bytes waiting at the bottleneck at nowNs (admitted but not yet on the wire).
    size_t queuedBytes(int64_t nowNs) const;

private:
    Conditions m_conditions;
    std::mt19937_64 m_random;
    std::uniform_real_distribution<double> m_uniform{0.0, 1.0};
    // When the bottleneck has sent everything admitted so far.
    int64_t m_wireFreeNs = 0;
};
