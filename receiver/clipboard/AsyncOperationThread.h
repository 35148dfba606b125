#pragma once

#include "receiver/clipboard/IAsyncOperation.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// The worker of one clipboard endpoint: operations run one at a time, in the order they were
// scheduled, on a thread of their own, so whoever noticed a clipboard event never waits for the
// work. schedule is for any thread and never blocks on the worker. stop (and the destructor) ends
// the worker once the operation running has finished; operations still queued, and any
// scheduled later, are released without running (each holds its endpoint, which holds this
// object: kept, they would keep both alive for ever).
//
// An operation holds its endpoint, so the endpoint, and with it this object, can be released on
// the worker itself. stop and the destructor then cannot join: the worker is told to stop and
// left to finish on its own, keeping alive the state it still reads.
namespace OrvClipboard {

class IClipboard;

class AsyncOperationThread {
public:
    // Starts the worker; it is running when the constructor returns. Nothing of owner is kept.
    explicit AsyncOperationThread(IClipboard& owner);
    ~AsyncOperationThread();
    AsyncOperationThread(const AsyncOperationThread&) = delete;
    AsyncOperationThread& operator=(const AsyncOperationThread&) = delete;

    void schedule(std::shared_ptr<IAsyncOperation> op);
    // Returns after the worker has finished (at once when called on the worker, or again).
    void stop();

    // True on this object's worker thread.
    bool onWorker() const;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::shared_ptr<IAsyncOperation>> queue;
        std::atomic<bool> stopping{false};
    };

    static void run(std::shared_ptr<State> state);
    void releaseQueued();

    std::shared_ptr<State> m_state;
    std::shared_ptr<std::thread> m_worker;
    std::thread::id m_workerId;
};

} // namespace OrvClipboard
