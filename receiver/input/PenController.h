#pragma once

namespace Receiver {

class QtSyncPenEvent;

// What a session does with pen library events in one state. Called on the UI thread; the event
// stays the caller's. Answers true when the event was consumed.
class PenController {
public:
    virtual ~PenController() = default;

    virtual bool event(QtSyncPenEvent* event) = 0;
};

} // namespace Receiver
