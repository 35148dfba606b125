#pragma once

// A fixed CPU load beside the measurements: threads that only spin from construction until the
// object goes, so that a row can be measured on a machine that is not idle.
//
// Threads: made and ended on one thread; the spinning threads touch nothing shared but the stop flag.
#include <atomic>
#include <thread>
#include <vector>

class BusyThreads {
public:
    explicit BusyThreads(int count);
    ~BusyThreads();
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};
