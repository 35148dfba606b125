/*
 * Judges how old the last pulse is. sync() stamps the time, status() and isSynched() compare its
 * age with the thresholds, and both share one count of late checks, so a late result from one
 * makes the next late check of the other count.
 */
#include "SyncPulseTime.h"

#include "utilities/Log/LogStream.h"

#include <string>

namespace Utilities {

namespace {

void logBare(const char* text)
{
    if (g_logger.isEnabled(Log::DEBUG)) {
        g_logger.logMessage(std::string(Log::levelWord(Log::DEBUG)) + text + "\n");
    }
}

} // namespace

// m_clock is declared before m_lastPulse and so is ready when the first stamp is taken.
// Construction counts as a pulse time, though m_active stays false.
SyncPulseTime::SyncPulseTime(int errorThreshold, int warningThreshold, Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      m_lastPulse(m_clock()), m_errorThreshold(errorThreshold), m_warningThreshold(warningThreshold)
{
}

SyncPulseTime::~SyncPulseTime() = default;

long long SyncPulseTime::ageLocked() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_clock() - m_lastPulse).count();
}

void SyncPulseTime::sync()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastPulse = m_clock();
    m_active = true;
}

int SyncPulseTime::status()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const long long age = ageLocked();
    // Tested on its own, so an error threshold below the warning threshold still gives errors.
    const bool error = age > m_errorThreshold;
    if (!error && age <= m_warningThreshold) {
        m_lateCount = 0;
        return 0;
    }
    // The old count decides: with thresholds 3000 and 1000 and an age of 1001, the first check
    // returns 0 and the second 1.
    if (m_lateCount++ <= 0) {
        return 0;
    }
    if (error) {
        logBare("SyncPulseTime::status() Error no sync pulse detected!");
        return 2;
    }
    logBare("SyncPulseTime::status() Warning no sync pulse detected!");
    return 1;
}

bool SyncPulseTime::isSynched()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (ageLocked() > m_errorThreshold) {
        if (m_lateCount++ > 0) {
            logBare("SyncPulseTime::isSynched() No sync pulse detected.");
            return false;
        }
        return true;
    }
    // The warning threshold plays no part here, so an age between the two thresholds also clears a
    // count raised by status().
    m_lateCount = 0;
    return true;
}

bool SyncPulseTime::isActive()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_active;
}

void SyncPulseTime::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_lastPulse is left as it is, so the age keeps growing across a reset.
    m_active = false;
    m_lateCount = 0;
}

int SyncPulseTime::getErrorThreshold()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errorThreshold;
}

void SyncPulseTime::setErrorThreshold(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errorThreshold = ms;
}

int SyncPulseTime::getWarningThreshold()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_warningThreshold;
}

void SyncPulseTime::setWarningThreshold(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_warningThreshold = ms;
}

} // namespace Utilities
