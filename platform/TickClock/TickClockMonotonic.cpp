// The monotonic clock in nanoseconds, for processors without a counter of their own to read.
#include "platform/TickClock/TickClock.h"

#include <sys/time.h>
#include <time.h>

namespace Platform {

std::uint64_t tickNow()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

double ticksPerMicroSecond()
{
    return 1000.0;
}

std::int64_t wallMicroSecs()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}

} // namespace Platform
