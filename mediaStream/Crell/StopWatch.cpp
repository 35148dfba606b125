/*
 * Adds up elapsed microseconds over any number of running spans: accumulated holds the closed
 * ones, and start marks the beginning of the open one while running is set.
 */
#include "mediaStream/Crell/StopWatch.h"

namespace Crell {

struct StopWatch::State {
    std::int64_t start = 0;
    std::int64_t accumulated = 0;
    bool running = false;
};

StopWatch::StopWatch() : m_state(new State)
{
    start();
}

StopWatch::~StopWatch() = default;

void StopWatch::start()
{
    // A repeated start keeps the beginning of the open span.
    if (m_state->running)
        return;
    m_state->start = getMicroSecs();
    m_state->running = true;
}

void StopWatch::stop()
{
    if (!m_state->running)
        return;
    m_state->accumulated += getMicroSecs() - m_state->start;
    m_state->running = false;
}

void StopWatch::reset()
{
    m_state->accumulated = 0;
    if (m_state->running)
        m_state->start = getMicroSecs();
}

std::int64_t StopWatch::getElapsedMicroSecs()
{
    if (m_state->running) {
        const std::int64_t now = getMicroSecs();
        m_state->accumulated += now - m_state->start;
        // Moving start up to now keeps folded time from counting twice: started at 100, a read at
        // 350 gives 250 and one at 400 gives 300.
        m_state->start = now;
    }
    return m_state->accumulated;
}

std::int64_t StopWatch::getMicroSecs()
{
    struct timeval tv;
    getTimeOfDay(tv);
    return static_cast<std::int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

void StopWatch::getTimeOfDay(struct timeval& tv)
{
    gettimeofday(&tv, nullptr);
}

} // namespace Crell
