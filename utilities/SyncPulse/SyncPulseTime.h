#pragma once

#include <chrono>
#include <functional>
#include <mutex>

namespace Utilities {

// The time of the last pulse seen from the other side, with a warning and an error threshold
// in milliseconds. A threshold is passed when the pulse's age is strictly greater than it, and
// a late check counts only from the second one in a row. Every operation is atomic under the
// object's mutex; the pulse is stamped from the thread it arrives on and read from another.
class SyncPulseTime {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // clock: where "now" comes from (the steady clock when empty).
    SyncPulseTime(int errorThreshold, int warningThreshold, Clock clock = Clock());
    virtual ~SyncPulseTime();

    virtual void sync();
    // 0 pulse recent, 1 warning, 2 error.
    virtual int status();
    virtual bool isSynched();
    virtual bool isActive();
    virtual void reset();
    virtual int getErrorThreshold();
    virtual void setErrorThreshold(int ms);
    virtual int getWarningThreshold();
    virtual void setWarningThreshold(int ms);

private:
    long long ageLocked() const;

    std::mutex m_mutex;
    bool m_active = false;
    Clock m_clock;
    std::chrono::steady_clock::time_point m_lastPulse;
    int m_errorThreshold;
    int m_warningThreshold;
    int m_lateCount = 0;
};

} // namespace Utilities
