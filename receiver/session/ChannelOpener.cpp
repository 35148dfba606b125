#include "receiver/session/ChannelOpener.h"

#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <QMetaObject>

#include <exception>
#include <utility>

namespace Receiver {

ChannelOpener::ChannelOpener() = default;

ChannelOpener::~ChannelOpener()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ChannelOpener::run(std::function<void()> work, std::function<void()> done)
{
    TELVANE_ASSERT_UI_THREAD();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(Job{m_round.load(), std::move(work), std::move(done)});
        // Started with the first channel: a session that never connects keeps no thread.
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { serve(); });
        }
    }
    m_wake.notify_all();
}

void ChannelOpener::cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_round;
    m_jobs.clear();
}

bool ChannelOpener::busy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running || !m_jobs.empty();
}

void ChannelOpener::serve()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping) {
            return;
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        lock.unlock();
        if (job.work) {
            try {
                job.work();
            } catch (const std::exception& e) {
                LOG_ERROR("a device channel's set-up failed on its thread: " << e.what());
            } catch (...) {
                LOG_ERROR("a device channel's set-up failed on its thread");
            }
        }
        const std::uint64_t round = job.round;
        std::function<void()> done = std::move(job.done);
        job = Job{};
        lock.lock();
        m_running = false;
        lock.unlock();
        // Posted while the receiver surely exists: the destructor waits for this thread first.
        QMetaObject::invokeMethod(
            &m_receiver,
            [this, round, done = std::move(done)] {
                if (round == m_round.load() && done) {
                    done();
                }
            },
            Qt::QueuedConnection);
        lock.lock();
    }
}

} // namespace Receiver
