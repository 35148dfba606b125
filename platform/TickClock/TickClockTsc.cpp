// The processor's time-stamp counter where it runs at one rate on every core and the system
// keeps time with it, which makes it the system's own clock read without the conversion; the
// monotonic clock in nanoseconds otherwise.
#include "platform/TickClock/TickClock.h"

#include <cpuid.h>
#include <sys/time.h>
#include <time.h>
#include <x86intrin.h>

#include <fstream>
#include <string>

namespace Platform {

namespace {

constexpr long kCalibrationNanoSecs = 2000000;
constexpr int kPairAttempts = 20;
constexpr std::uint64_t kPairWidthNanoSecs = 1000;
// How long a thread counts the wall clock on with the counter before reading the time of day again.
constexpr double kResyncMicroSecs = 1000.0;

std::int64_t timeOfDayMicroSecs()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}

std::uint64_t monotonicNanoSecs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

bool invariantCounter()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0x80000007u, &eax, &ebx, &ecx, &edx))
        return false;
    return (edx & (1u << 8)) != 0;
}

// The kernel only keeps time with the counter when it found it in step on every core. A guest's
// kvm-clock is the same counter scaled by the host's factors: the kernel reads it in user space
// (as the monotonic clock does here) only while the host declares the counter in step on every
// virtual processor, and the scaling is linear, so the counter itself orders reads across cores
// as that clock does, at less than half the cost of a read.
bool systemClockIsCounter()
{
    std::ifstream source("/sys/devices/system/clocksource/clocksource0/current_clocksource");
    std::string name;
    return static_cast<bool>(source >> name) && (name == "tsc" || name == "kvm-clock");
}

// Decided once, on the first read: whatever static initialisation reads the clock first.
bool useCounter()
{
    static const bool use = invariantCounter() && systemClockIsCounter();
    return use;
}

// A counter value paired with the monotonic time it was read at: the counter is read between
// two reads of the clock, taken again while the thread was held up between them (the pair would
// be off by that much, and the rate by its share of the calibration time).
struct Pair {
    std::uint64_t nanoSecs;
    std::uint64_t ticks;
};

Pair readPair()
{
    Pair best{0, 0};
    std::uint64_t bestWidth = ~0ull;
    for (int attempt = 0; attempt < kPairAttempts && bestWidth > kPairWidthNanoSecs; ++attempt) {
        const std::uint64_t before = monotonicNanoSecs();
        const std::uint64_t ticks = __rdtsc();
        const std::uint64_t after = monotonicNanoSecs();
        if (after - before < bestWidth) {
            bestWidth = after - before;
            best = Pair{before + (after - before) / 2, ticks};
        }
    }
    return best;
}

double measureRate()
{
    if (!useCounter())
        return 1000.0;
    const Pair first = readPair();
    while (monotonicNanoSecs() - first.nanoSecs < static_cast<std::uint64_t>(kCalibrationNanoSecs)) {
    }
    const Pair last = readPair();
    return static_cast<double>(last.ticks - first.ticks) * 1000.0 / static_cast<double>(last.nanoSecs - first.nanoSecs);
}

} // namespace

std::uint64_t tickNow()
{
    return useCounter() ? __rdtsc() : monotonicNanoSecs();
}

double ticksPerMicroSecond()
{
    static const double rate = measureRate();
    return rate;
}

std::int64_t wallMicroSecs()
{
    if (!useCounter())
        return timeOfDayMicroSecs();
    struct Base {
        std::uint64_t tick = 0;
        std::int64_t wall = 0;
        std::uint64_t resyncTicks = 0;
        double microSecsPerTick = 0.0;
        bool valid = false;
    };
    thread_local Base base;
    const std::uint64_t now = __rdtsc();
    // A counter behind the base (a thread moved to a core whose counter lags) wraps to a large
    // difference and reads the time of day again.
    if (!base.valid || now - base.tick > base.resyncTicks) {
        if (!base.valid) {
            base.microSecsPerTick = 1.0 / ticksPerMicroSecond();
            base.resyncTicks = static_cast<std::uint64_t>(ticksPerMicroSecond() * kResyncMicroSecs);
            base.valid = true;
        }
        base.wall = timeOfDayMicroSecs();
        base.tick = __rdtsc();
        return base.wall;
    }
    // The difference is below resyncTicks: converted as a signed count, in one instruction.
    return base.wall + static_cast<std::int64_t>(static_cast<double>(static_cast<std::int64_t>(now - base.tick)) *
                                                 base.microSecsPerTick);
}

} // namespace Platform
