#pragma once

// One named step of a connect sequence: performed on connect or reconnect, undone on disconnect.
// The arguments are handed unchanged to the step's work (the program passes one bool, true while
// reconnecting). Failure is an exception; a step keeps no record of having been performed, so the
// sequence alone decides what to undo. One thread at a time per step.
template <typename... Args> class ITask {
public:
    virtual ~ITask() = default;
    virtual void perform(Args... args) = 0;
    virtual void undo(Args... args) = 0;
};
