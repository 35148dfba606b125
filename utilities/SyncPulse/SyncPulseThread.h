#pragma once

#include <IceUtil/Monitor.h>
#include <IceUtil/Mutex.h>
#include <IceUtil/Thread.h>
#include <IceUtil/Time.h>

#include <string>

namespace Utilities {

// A thread that calls sync() once per period until stop(). The period is capped at 1000 ms;
// the first sync() comes one period after start() and each period is measured from the end of
// the previous pass. Exceptions from sync() never end the thread; a run of failures is logged
// once, at its first pass.
//
// Threads: run() and sync() on the pulse thread; start(), stop() and isAlive() from any other.
// The object is reference-counted by Ice handles (IceUtil::Handle); nothing here joins.
class SyncPulseThread : public IceUtil::Thread {
public:
    SyncPulseThread(int periodMs, const std::string& name);
    explicit SyncPulseThread(int periodMs);
    ~SyncPulseThread() override;

    void run() override;
    // Asks the thread to end and wakes it. A sync() in progress is waited for, but never for
    // longer than the stop time-out: a sync() that hangs on the network does not hold the
    // caller. No further sync() follows once stop() has been called.
    virtual void stop();
    // The pulse, on the pulse thread.
    virtual void sync() = 0;

    IceUtil::ThreadControl start();
    // True from start() until the body has ended.
    bool isAlive() const;

    IceUtil::Time getPeriod() const { return m_period; }
    const std::string& getName() const { return m_name; }
    // How long stop() waits for a sync() in progress (default 5000 ms, the pulse call's own
    // time-out).
    void setStopTimeout(int ms);

private:
    void endSync();

    IceUtil::Monitor<IceUtil::Mutex> m_monitor;
    IceUtil::Time m_period;
    bool m_stopRequested = false;
    bool m_running = false;
    bool m_inSync = false;
    IceUtil::Time m_stopTimeout = IceUtil::Time::milliSeconds(5000);
    std::string m_name;
};

using SyncPulseThreadPtr = IceUtil::Handle<SyncPulseThread>;

} // namespace Utilities
