#pragma once

namespace Crell {

// Receives the Crell log lines while the log switch is off (Thread::disableCrellLog). Called on
// the logging thread with the observer list's lock held; the line belongs to the caller.
class ICrellLogObserver {
public:
    virtual ~ICrellLogObserver() = default;
    virtual void onCrellLogLine(const char* line) = 0;
};

} // namespace Crell
