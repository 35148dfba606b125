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
    // Asks the thread to end and wakes it; returns without joining. A sync() in progress is waited
    // for (it runs under the same monitor), and no further sync() follows.
    virtual void stop();
    // The pulse, on the pulse thread, with the monitor held: it must not wait for anything that
    // a caller of stop() may hold, and a pulse that can hang on the network is sent without
    // waiting for its answer.
    virtual void sync() = 0;

    IceUtil::ThreadControl start();
    // True from start() until the body has ended.
    bool isAlive() const;

    IceUtil::Time getPeriod() const { return m_period; }
    const std::string& getName() const { return m_name; }

private:
    IceUtil::Monitor<IceUtil::Mutex> m_monitor;
    IceUtil::Time m_period;
    bool m_stopRequested = false;
    bool m_running = false;
    std::string m_name;
};

using SyncPulseThreadPtr = IceUtil::Handle<SyncPulseThread>;

} // namespace Utilities
