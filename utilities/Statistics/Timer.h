#pragma once

#include "ITimer.h"

#include <sys/time.h>

namespace Utilities {

// The wall clock, in seconds with microsecond resolution; starts when made.
class Timer : public ITimer {
public:
    Timer();
    void start() override;
    double elapsed() const override;

private:
    timeval m_start;
};

} // namespace Utilities
