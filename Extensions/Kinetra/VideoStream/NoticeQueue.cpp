#include "NoticeQueue.h"

#include "utilities/Log/LogStream.h"

#include <condition_variable>
#include <deque>
#include <mutex>

struct NoticeQueue::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> notices;
    bool stopping = false;
};

namespace {

// Owns its own hold on the state, which outlives the queue object when the queue is destroyed by
// one of its notices.
void runNotices(std::shared_ptr<NoticeQueue::State> state)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return state->stopping || !state->notices.empty(); });
        if (state->stopping) {
            return;
        }
        std::function<void()> notice = std::move(state->notices.front());
        state->notices.pop_front();
        lock.unlock();
        try {
            notice();
        } catch (const std::exception& failure) {
            LOG_ERROR(failure.what());
        } catch (...) {
            LOG_ERROR("a notice failed");
        }
        // Whatever the notice held is released before the lock is taken again.
        notice = nullptr;
        lock.lock();
    }
}

} // namespace

NoticeQueue::NoticeQueue() : m_state(std::make_shared<State>()), m_thread(runNotices, m_state) {}

NoticeQueue::~NoticeQueue()
{
    close();
    if (m_thread.joinable()) {
        m_thread.detach();
    }
}

void NoticeQueue::close()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
        dropped.swap(m_state->notices);
    }
    m_state->changed.notify_all();
    dropped.clear();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

void NoticeQueue::post(std::function<void()> notice)
{
    // Once the notice is in, it may run and release the last hold on this queue before the
    // wake-up below: only the state, held here, is used from then on.
    const std::shared_ptr<State> state = m_state;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->stopping) {
            return;
        }
        state->notices.push_back(std::move(notice));
    }
    state->changed.notify_all();
}
