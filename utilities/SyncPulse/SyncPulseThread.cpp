/*
 * Calls sync() from a paced background loop that a stop request can interrupt. start() marks the
 * object as running, run() loops and clears that mark on its way out, and stop() sets a flag and
 * notifies the monitor. Both flags are guarded by m_monitor, which is also held while sync() runs.
 * Nothing clears the stop flag, so an object that was stopped does not pulse again.
 */
#include "SyncPulseThread.h"

#include "utilities/Log/LogStream.h"

#include <IceUtil/Exception.h>

#include <algorithm>
#include <sstream>

namespace Utilities {

namespace {

constexpr int kMaxPeriodMs = 1000;

// The pulse's lines carry their text right after the level word, without a method name.
void logBare(Log::Level level, const IceUtil::Exception* exception, const char* text)
{
    if (!g_logger.isEnabled(level)) {
        return;
    }
    std::wostringstream line;
    Log::appendNarrow(line, Log::levelWord(level));
    Log::appendNarrow(line, text);
    if (exception != nullptr) {
        line << *exception;
    }
    line << L"\n";
    g_logger.logMessage(line.str());
}

} // namespace

SyncPulseThread::SyncPulseThread(int periodMs, const std::string& name)
    : m_period(IceUtil::Time::milliSeconds(std::min(periodMs, kMaxPeriodMs))), m_name(name)
{
}

SyncPulseThread::SyncPulseThread(int periodMs) : SyncPulseThread(periodMs, std::string()) {}

SyncPulseThread::~SyncPulseThread() = default;

IceUtil::ThreadControl SyncPulseThread::start()
{
    {
        // Set before the thread exists: set afterwards, it could overwrite the false of a body
        // that had already ended.
        IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
        m_running = true;
    }
    try {
        return IceUtil::Thread::start();
    } catch (...) {
        // No body will run to clear the mark, so it is taken back here before the error goes on.
        IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
        m_running = false;
        throw;
    }
}

bool SyncPulseThread::isAlive() const
{
    IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
    return m_running;
}

void SyncPulseThread::stop()
{
    IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
    m_stopRequested = true;
    m_monitor.notifyAll();
}

void SyncPulseThread::run()
{
    {
        IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
        if (m_stopRequested) {
            m_running = false;
            return;
        }
    }
    bool logFailures = true;
    for (;;) {
        try {
            IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
            const IceUtil::Time deadline = IceUtil::Time::now(IceUtil::Time::Monotonic) + m_period;
            // Waking without a stop request leads back to the wait for the rest of the period
            // only: woken after 300 of 1000 ms, it waits 700 more. The monotonic clock keeps
            // changes of the system time out of this.
            while (!m_stopRequested) {
                const IceUtil::Time left = deadline - IceUtil::Time::now(IceUtil::Time::Monotonic);
                if (left <= IceUtil::Time() || !m_monitor.timedWait(left)) {
                    break;
                }
            }
            if (m_stopRequested) {
                break;
            }
            sync();
            // A pass that succeeds re-arms the log, so the next run of failures gets its own line.
            logFailures = true;
        } catch (const IceUtil::Exception& e) {
            // Unwinding has released the monitor by now, so logging does not hold up stop() or
            // isAlive().
            if (logFailures) {
                logBare(Log::DEBUG, &e, "SyncPulseThread::run: ");
            }
            logFailures = false;
        } catch (...) {
            if (logFailures) {
                logBare(Log::ERROR, nullptr, "SyncPulseThread::run Unexpected exception");
            }
            logFailures = false;
        }
    }
    IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
    m_running = false;
}

} // namespace Utilities
