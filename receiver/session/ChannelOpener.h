#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Where a session's device channels wait for the sender: a thread of the session's own that runs
// one piece of work at a time, in the order asked, each followed by its continuation on the UI
// thread. The UI thread hands over the sender's part of a channel's set-up and goes on answering
// the person; the continuation finishes the channel there.
//
// Threads: made, asked and destroyed on the UI thread, cancelled on any; the work runs on the opener's
// thread, which it may hold as long as its own call's bound. The work must not touch the session:
// it holds what it needs itself (the device factory's handle), so a session that ends meanwhile is
// never reached from here.
namespace Receiver {

class ChannelOpener {
public:
    ChannelOpener();
    // Cancels and waits for the thread: its current work ends with its call to the sender, which
    // the owner ends first by closing that call's connection (see busy).
    ~ChannelOpener();
    ChannelOpener(const ChannelOpener&) = delete;
    ChannelOpener& operator=(const ChannelOpener&) = delete;

    // UI thread. Runs work (may be empty) on the opener's thread after every earlier work, then
    // done on the UI thread from its event loop, unless cancel came first. Neither may throw.
    void run(std::function<void()> work, std::function<void()> done);
    // Any thread (a failed connect's tear-down runs on the connect thread). Drops the work not yet
    // begun and every continuation not yet run; a work already running goes on to its end, and
    // its continuation is dropped too.
    void cancel();
    // Any thread: whether a work is running or waiting to.
    bool busy() const;

private:
    struct Job {
        std::uint64_t round;
        std::function<void()> work;
        std::function<void()> done;
    };

    void serve();

    // Lives on the UI thread; the continuations are posted to it, and go with it.
    QObject m_receiver;
    // A continuation of an earlier round does not run.
    std::atomic<std::uint64_t> m_round{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace Receiver
