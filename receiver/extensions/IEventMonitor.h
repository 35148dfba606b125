#pragma once

// The host's monitor that the sending side's cursor updater tells when the cursor has moved. No
// implementation is part of the system: the source manager hands in the host's layout monitor,
// which is one. Called on the cursor updater's event thread.
class IEventMonitor {
public:
    virtual ~IEventMonitor() = default;
    virtual void notifyEvent() = 0;
};
