#pragma once

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <queue>
#include <stdexcept>

// Our own blocking queue (it lives in namespace boost for its callers' sake; it is not part of
// the Boost libraries). First in, first out, with a count of unfinished tasks as a job queue
// needs: every push adds one, every task_done settles one, and join waits until none is left.
// Every wait is a Boost interruption point. Safe from any number of threads.
//
// A queue made with a capacity holds at most that many elements: push then waits until a pop
// makes room, which passes a slow consumer's pace back to the producer. push_now ignores the
// capacity, for the few control elements that must get in whatever the load.
namespace boost {

template <typename T, typename Q = std::queue<T, std::deque<T>>> class locking_queue {
public:
    class queue_empty {};

    // 0: no capacity limit.
    explicit locking_queue(size_t capacity = 0) : m_capacity(capacity) {}
    locking_queue(const locking_queue&) = delete;
    locking_queue& operator=(const locking_queue&) = delete;

    void push(const T& element)
    {
        {
            boost::unique_lock<boost::mutex> lock(m_mutex);
            while (m_capacity != 0 && m_queue.size() >= m_capacity)
                m_notFull.wait(lock);
            m_queue.push(element);
            ++m_unfinished;
        }
        m_notEmpty.notify_one();
    }

    void push_now(const T& element)
    {
        {
            boost::unique_lock<boost::mutex> lock(m_mutex);
            m_queue.push(element);
            ++m_unfinished;
        }
        m_notEmpty.notify_one();
    }

    // Takes the front element. Without `block`, or when a wait of `timeout` seconds (1 or more)
    // runs out, an empty queue throws queue_empty; a timeout below 1 waits as long as it takes.
    T pop(bool block, int timeout)
    {
        T element;
        {
            boost::unique_lock<boost::mutex> lock(m_mutex);
            pop_common(lock, block, timeout);
            element = m_queue.front();
            m_queue.pop();
        }
        m_notFull.notify_one();
        return element;
    }

    // Settles one pushed element; more calls than pushes are a caller's bug.
    void task_done()
    {
        boost::unique_lock<boost::mutex> lock(m_mutex);
        if (m_unfinished == 0)
            throw std::logic_error("Task done reported more times than the number of elements in the queue");
        if (m_unfinished == 1)
            m_allDone.notify_all();
        --m_unfinished;
    }

    // Waits until every pushed element has been settled by task_done.
    void join() const
    {
        boost::unique_lock<boost::mutex> lock(m_mutex);
        while (m_unfinished != 0)
            m_allDone.wait(lock);
    }

    size_t size() const
    {
        boost::unique_lock<boost::mutex> lock(m_mutex);
        return m_queue.size();
    }

    bool empty() const { return size() == 0; }

    size_t capacity() const { return m_capacity; }

private:
    void pop_common(boost::unique_lock<boost::mutex>& lock, bool block, int timeout)
    {
        if (!m_queue.empty())
            return;
        if (!block)
            throw queue_empty();
        if (timeout < 1) {
            while (m_queue.empty())
                m_notEmpty.wait(lock);
            return;
        }
        while (m_queue.empty()) {
            if (!m_notEmpty.timed_wait(lock, boost::posix_time::seconds(timeout)) && m_queue.empty())
                throw queue_empty();
        }
    }

    Q m_queue;
    mutable boost::mutex m_mutex;
    boost::condition_variable m_notEmpty;
    uint64_t m_unfinished = 0;
    mutable boost::condition_variable m_allDone;
    const size_t m_capacity;
    boost::condition_variable m_notFull;
};

} // namespace boost
