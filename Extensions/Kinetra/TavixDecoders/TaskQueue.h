#pragma once

#include "TaskQueueExceptions.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

// One queued job and the promise its submitter's future waits on.
template <typename T> struct TaskTracker {
    explicit TaskTracker(T&& job) : task(std::move(job)) {}
    T task;
    std::promise<void> promise;
};

// A first-in first-out job queue for a pool of workers, without polling. Every job added is
// answered exactly once: by the worker that takes it, by shutdownQueue (ready without running),
// or, when added after the shut-down, at once with QueueShutdownException.
//
// Any thread; one mutex guards everything.
template <typename T> class TaskQueue {
public:
    using Wait = std::function<bool(std::unique_lock<std::mutex>&)>;

    TaskQueue() = default;
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;
    ~TaskQueue() { shutdownQueue(); }

    std::future<void> addTask(T&& task)
    {
        TaskTracker<T> tracker(std::move(task));
        std::future<void> future = tracker.promise.get_future();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_active) {
                // Nobody would take it: the caller learns so instead of waiting for ever.
                tracker.promise.set_exception(std::make_exception_ptr(QueueShutdownException()));
                return future;
            }
            m_jobs.push_back(std::move(tracker));
        }
        m_work.notify_one();
        return future;
    }

    // A batch of jobs queued under one lock, with one wake-up for all waiting workers instead of
    // one a job; the futures in the jobs' order. Refused as addTask refuses, every one answered.
    std::vector<std::future<void>> addTasks(std::vector<T>&& tasks)
    {
        std::vector<std::future<void>> futures;
        futures.reserve(tasks.size());
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (T& task : tasks) {
                TaskTracker<T> tracker(std::move(task));
                futures.push_back(tracker.promise.get_future());
                if (!m_active)
                    tracker.promise.set_exception(std::make_exception_ptr(QueueShutdownException()));
                else
                    m_jobs.push_back(std::move(tracker));
            }
        }
        if (tasks.size() == 1)
            m_work.notify_one();
        else if (!tasks.empty())
            m_work.notify_all();
        return futures;
    }

    // The oldest job. `wait` is called on an empty queue with the lock held; true means it gave
    // up (JobTimeoutExeception while the queue is active). QueueShutdownException once inactive.
    TaskTracker<T> getTask(const Wait& wait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_jobs.empty() && wait(lock) && m_active)
            throw JobTimeoutExeception();
        if (!m_active || m_jobs.empty())
            throw QueueShutdownException();
        TaskTracker<T> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        return job;
    }

    TaskTracker<T> getTask()
    {
        return getTask([this](std::unique_lock<std::mutex>& lock) {
            m_work.wait(lock, [this] { return !m_active || !m_jobs.empty(); });
            return false;
        });
    }

    // Deactivates the queue for good; the jobs still queued are answered without running.
    void shutdownQueue()
    {
        std::deque<TaskTracker<T>> left;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_active = false;
            left.swap(m_jobs);
        }
        for (auto& job : left)
            job.promise.set_value();
        m_work.notify_all();
    }

    bool active() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_active;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_work;
    std::deque<TaskTracker<T>> m_jobs;
    bool m_active = true;
};
