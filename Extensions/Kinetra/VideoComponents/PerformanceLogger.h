#pragma once

#include "utilities/Log/Logger.h"
#include "utilities/Statistics/ITimer.h"

#include <functional>
#include <memory>

namespace Utilities {
class IProperties;
}

// The performance log's own logger: no file until a PerformanceLogger opens one, every level
// admitted. Performance lines go only here, never to the main log.
extern Utilities::Logger g_perfLogger;

// Writes the frame rate of the sending side's encode pipeline to the performance log, as the
// "PerformanceLog." properties say: one line every "PerformanceLog.Latency.LogFrequency" periods
// of one second, showing the frames of the last completed period. Used by the one thread that
// finishes frames; no lock.
class PerformanceLogger {
public:
    using TimerFactory = std::function<Utilities::ITimerPtr()>;

    // An empty property system means the process-wide one. makeTimer gives the two period timers
    // (seconds); by default wall-clock timers. A log frequency below 1 switches both logs off
    // with a WARN line in the main log; when either log is on, the performance file is opened.
    explicit PerformanceLogger(std::shared_ptr<Utilities::IProperties> properties, TimerFactory makeTimer = nullptr);

    // Once per finished frame.
    void logSampleRate();
    void logFPS();

    bool sampleRateEnabled() const { return m_sampleRate.enabled; }
    bool fpsEnabled() const { return m_fps.enabled; }

private:
    struct RateLog {
        bool enabled = false;
        Utilities::ITimerPtr timer;
        int count = 0;
        int periods = 0;
    };
    void logRate(RateLog& log, const char* text);

    RateLog m_fps;
    RateLog m_sampleRate;
    int m_logFrequency = 0;
};
