#pragma once

// The host's monitor that the cursor updater tells when the cursor has moved. No implementation
// is part of the system; the source manager hands in its layout monitor. Called on the cursor
// updater's event thread.
class IEventMonitor {
public:
    virtual ~IEventMonitor() = default;
    virtual void notifyEvent() = 0;
};
