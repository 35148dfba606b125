#pragma once

#include "ReceiverCallReporter.h"

#include <Ice/Ice.h>

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The one-way calls a sender object makes to one receiver's observer, bounded as frames are: at
// most kMaxUnwrittenCalls of them wait to be written to the receiver's connection. A call made
// while that many wait is held instead, in a slot named by what it tells (the cursor's position,
// its shape, the source list); a newer call for the slot replaces the one held there. So a
// receiver whose connection takes nothing costs a few held calls, not an outgoing queue that
// grows with every cursor move, and once its connection takes data again it is told the newest
// of each. Held calls are begun in the order they were last made.
//
// Outcomes go to the window's ReceiverCallReporter. A call's end (written, or failed) begins the
// next held call, on the Ice thread that reports it or within the caller's begin_ when the call
// was written at once. Any thread; no lock is held across a begin_. Shared by its owner and the
// callbacks it made (made with std::make_shared only).
class ObserverCallWindow : public std::enable_shared_from_this<ObserverCallWindow> {
public:
    static constexpr std::size_t kMaxUnwrittenCalls = 2;
    // Begins one call, handing begin_ the callback made for its operation.
    using Begin = std::function<void()>;

    // Throws what ReceiverCallReporter's constructor throws (a null connection).
    explicit ObserverCallWindow(ConnectionHolder holder);

    // The callback to hand every begin_ of one operation; end is that operation's end_ function.
    Ice::CallbackPtr callback(ReceiverCallReporter::End end);
    // Begins the call now when there is room, else holds it under the slot. What a begin_ made
    // within this call throws passes through (the others' failures are reported).
    void call(const std::string& slot, Begin begin);
    // Nothing more is begun or reported; held calls are dropped. Waits for a report in progress.
    void close();

private:
    struct Held {
        std::string slot;
        Begin begin;
    };

    void callEnded();
    // Begins held calls while there is room, unless another thread is doing so; the caller holds
    // the lock, which is released around each begin_. Returns the first failure of a begin_.
    std::exception_ptr beginHeld(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<ReceiverCallReporter> m_reporter;
    std::mutex m_mutex;
    std::deque<Held> m_held;
    std::size_t m_unwritten = 0;
    bool m_beginning = false;
    bool m_open = true;
};
