#pragma once

#include <functional>
#include <memory>
#include <thread>

// Runs the sender's notices one after the other on a thread of its own. The receiver's Ice
// threads dispatch one connection's messages one at a time, so a notice whose handling calls the
// sender back and waits for the answer (a new source, a new pipeline) must not run on the
// dispatching thread: the answer would wait behind it on the same connection.
//
// Threads: post and close from any thread. close (and the destructor) drops the notices not yet
// run and waits for the running one, except on the queue's own thread (the last holder of an
// observer may be a notice), where it lets the thread end by itself.
class NoticeQueue {
public:
    NoticeQueue();
    ~NoticeQueue();
    NoticeQueue(const NoticeQueue&) = delete;
    NoticeQueue& operator=(const NoticeQueue&) = delete;

    // An exception of a notice is logged and the queue goes on. Dropped once the queue is closed.
    void post(std::function<void()> notice);
    // Once it returns (off the queue's thread), no notice runs any more: a notice holds the
    // observer it serves, and would otherwise use the connection after the client let it go.
    void close();

    // What the queue's thread shares with the queue object.
    struct State;

private:
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
