#pragma once

#include <sys/time.h>

#include <cstdint>
#include <memory>

namespace Crell {

// A microsecond stop watch on the wall clock, started by its constructor. Not shared between
// threads.
class StopWatch {
public:
    StopWatch();
    ~StopWatch();
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

    void start();
    void stop();
    // Zeroes the accumulated time; a running watch restarts from now.
    void reset();
    // The accumulated time; a running watch first folds in the time since its start.
    std::int64_t getElapsedMicroSecs();

    // Seconds times 1,000,000 plus the microseconds of the time of day.
    static std::int64_t getMicroSecs();
    static void getTimeOfDay(struct timeval& tv);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Crell
