#include "receiver/clipboard/AsyncOperationThread.h"

#include "utilities/Log/LogStream.h"

#include <exception>

namespace OrvClipboard {
namespace {

// The one line of this thread that names no method of its own: the whole text after the level
// word is this, as whoever searches the log for it expects.
void logCaughtException()
{
    if (g_logger.isEnabled(Utilities::Log::ERROR)) {
        g_logger.logMessage(std::string(Utilities::Log::levelWord(Utilities::Log::ERROR)) +
                            "AsyncOperationThread::run() caught exception\n");
    }
}

} // namespace

AsyncOperationThread::AsyncOperationThread(IClipboard&) : m_state(std::make_shared<State>())
{
    m_worker = std::make_shared<std::thread>(&AsyncOperationThread::run, m_state);
    m_workerId = m_worker->get_id();
}

AsyncOperationThread::~AsyncOperationThread()
{
    stop();
}

void AsyncOperationThread::schedule(std::shared_ptr<IAsyncOperation> op)
{
    std::shared_ptr<IAsyncOperation> dropped;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->stopping) {
            // Never to run: released on return, outside the lock. Kept, it would hold its
            // endpoint, which holds this object, and neither would ever go.
            dropped = std::move(op);
        } else {
            m_state->queue.push_back(std::move(op));
        }
    }
    m_state->wake.notify_one();
}

bool AsyncOperationThread::onWorker() const
{
    return std::this_thread::get_id() == m_workerId;
}

void AsyncOperationThread::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    if (!m_worker) {
        releaseQueued();
        return;
    }
    if (onWorker()) {
        // The last reference to the endpoint went on its own worker: joining would wait for
        // ourselves. The worker holds the state it reads and leaves its loop at the flag.
        m_worker->detach();
    } else if (m_worker->joinable()) {
        m_worker->join();
    }
    m_worker.reset();
    releaseQueued();
}

void AsyncOperationThread::releaseQueued()
{
    std::deque<std::shared_ptr<IAsyncOperation>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        dropped.swap(m_state->queue);
    }
    // Released outside the lock: an operation's release may free an endpoint whose own thread
    // object stops in turn.
}

void AsyncOperationThread::run(std::shared_ptr<State> state)
{
    LOG_DEBUG("Thread start");
    while (!state->stopping) {
        try {
            std::shared_ptr<IAsyncOperation> op;
            {
                std::unique_lock<std::mutex> lock(state->mutex);
                state->wake.wait(lock, [&state] { return state->stopping || !state->queue.empty(); });
                if (!state->queue.empty()) {
                    op = std::move(state->queue.front());
                    state->queue.pop_front();
                }
            }
            if (op && !state->stopping) {
                op->execute();
            }
            op.reset();
        } catch (...) {
            logCaughtException();
        }
    }
}

} // namespace OrvClipboard
