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
        IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
        m_running = true;
    }
    try {
        return IceUtil::Thread::start();
    } catch (...) {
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

void SyncPulseThread::setStopTimeout(int ms)
{
    IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
    m_stopTimeout = IceUtil::Time::milliSeconds(std::max(ms, 0));
}

void SyncPulseThread::stop()
{
    IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
    m_stopRequested = true;
    m_monitor.notifyAll();
    const IceUtil::Time deadline = IceUtil::Time::now(IceUtil::Time::Monotonic) + m_stopTimeout;
    while (m_inSync) {
        const IceUtil::Time left = deadline - IceUtil::Time::now(IceUtil::Time::Monotonic);
        if (left <= IceUtil::Time() || !m_monitor.timedWait(left)) {
            break;
        }
    }
}

void SyncPulseThread::endSync()
{
    IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
    m_inSync = false;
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
            {
                IceUtil::Monitor<IceUtil::Mutex>::Lock lock(m_monitor);
                const IceUtil::Time deadline = IceUtil::Time::now(IceUtil::Time::Monotonic) + m_period;
                while (!m_stopRequested) {
                    const IceUtil::Time left = deadline - IceUtil::Time::now(IceUtil::Time::Monotonic);
                    if (left <= IceUtil::Time() || !m_monitor.timedWait(left)) {
                        break;
                    }
                }
                if (m_stopRequested) {
                    break;
                }
                // The pulse runs without the monitor, so that stop() can give up waiting for a
                // pulse call that hangs.
                m_inSync = true;
            }
            sync();
            endSync();
            logFailures = true;
        } catch (const IceUtil::Exception& e) {
            endSync();
            if (logFailures) {
                logBare(Log::DEBUG, &e, "SyncPulseThread::run: ");
            }
            logFailures = false;
        } catch (...) {
            endSync();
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
