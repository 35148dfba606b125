// Seconds each thread of this process ran on a CPU and waited to run, read from /proc (schedstat:
// nanoseconds, finer than the clock ticks of stat), by thread id with the thread's name. Two
// snapshots a transfer apart tell which thread it kept busy and whether it was CPU-bound.
#pragma once

#include <map>
#include <string>

namespace BenchThreads {

struct ThreadTime {
    std::string name;
    double running = 0;
    double waiting = 0;
};

// Threads whose files cannot be read (one that ended meanwhile) are left out.
std::map<long, ThreadTime> threadTimes();

} // namespace BenchThreads
