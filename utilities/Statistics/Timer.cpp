/*
 * Stopwatch over gettimeofday that reports the seconds since the last start.
 */
#include "Timer.h"

namespace Utilities {

Timer::Timer()
{
    start();
}

void Timer::start()
{
    gettimeofday(&m_start, nullptr);
}

double Timer::elapsed() const
{
    timeval now;
    gettimeofday(&now, nullptr);
    long seconds = now.tv_sec - m_start.tv_sec;
    long microseconds = now.tv_usec - m_start.tv_usec;
    // Borrows a second when the microseconds run backwards: from 10.9 s to 12.1 s gives 2 and
    // -800000, which becomes 1 and 200000, so 1.2.
    if (microseconds < 0) {
        microseconds += 1000000;
        seconds -= 1;
    }
    return static_cast<double>(seconds) + static_cast<double>(microseconds) / 1000000.0;
}

} // namespace Utilities
