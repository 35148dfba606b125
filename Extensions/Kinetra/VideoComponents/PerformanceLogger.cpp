#include "PerformanceLogger.h"

#include "Properties/IProperties.h"
#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Statistics/Timer.h"

#include <string>

Utilities::Logger g_perfLogger(Utilities::Log::NONE, Utilities::Log::DEBUG);

PerformanceLogger::PerformanceLogger(std::shared_ptr<Utilities::IProperties> properties, TimerFactory makeTimer)
{
    if (!makeTimer)
        makeTimer = [] { return std::make_shared<Utilities::Timer>(); };
    if (!properties)
        properties = PropertiesGlobalAccessor::PropertiesPtr();
    m_fps.timer = makeTimer();
    m_sampleRate.timer = makeTimer();
    m_fps.enabled = properties->get<bool>("PerformanceLog.FPS.IsEnabled");
    m_sampleRate.enabled = properties->get<bool>("PerformanceLog.SampleRate.IsEnabled");
    m_logFrequency = properties->get<int>("PerformanceLog.Latency.LogFrequency");
    if (m_logFrequency < 1) {
        m_fps.enabled = m_sampleRate.enabled = false;
        LOG_WARN("Log frequency is set to 0 so no logging will be done");
    }
    if (m_fps.enabled || m_sampleRate.enabled) {
        g_perfLogger.setFile(properties->get<std::string>("PerformanceLog.Filename"), Utilities::Log::ROLLING,
                             properties->get<int>("PerformanceLog.MaxFileSize"));
        g_perfLogger.m_timeFormat = 1;
    }
}

void PerformanceLogger::logSampleRate()
{
    logRate(m_sampleRate, "Performance Sample Rate: ");
}

void PerformanceLogger::logFPS()
{
    logRate(m_fps, "Performance FPS: ");
}

void PerformanceLogger::logRate(RateLog& log, const char* text)
{
    if (!log.enabled)
        return;
    if (log.timer->elapsed() <= 1.0) {
        ++log.count;
        return;
    }
    // The frame that ends a period is counted in neither period.
    if (++log.periods % m_logFrequency == 0) {
        if (g_perfLogger.isEnabled(Utilities::Log::INFO))
            g_perfLogger.logMessage(std::string(Utilities::Log::levelWord(Utilities::Log::INFO)) + text +
                                    std::to_string(log.count) + "\n");
        log.periods = 0;
    }
    log.timer->start();
    log.count = 0;
}
