#include "ObserverCallWindow.h"

#include <algorithm>
#include <stdexcept>

ObserverCallWindow::ObserverCallWindow(ConnectionHolder holder)
    : m_reporter(std::make_shared<ReceiverCallReporter>(std::move(holder)))
{
}

Ice::CallbackPtr ObserverCallWindow::callback(ReceiverCallReporter::End end)
{
    // Weak: the held calls keep these callbacks, and this window keeps the held calls.
    std::weak_ptr<ObserverCallWindow> window = weak_from_this();
    return m_reporter->callback(std::move(end), [window] {
        if (auto strong = window.lock()) {
            strong->callEnded();
        }
    });
}

void ObserverCallWindow::call(const std::string& slot, Begin begin)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_open) {
        return;
    }
    const auto same =
        std::find_if(m_held.begin(), m_held.end(), [&slot](const Held& held) { return held.slot == slot; });
    if (same != m_held.end()) {
        m_held.erase(same);
    }
    m_held.push_back(Held{slot, std::move(begin)});
    if (const std::exception_ptr failure = beginHeld(lock)) {
        std::rethrow_exception(failure);
    }
}

void ObserverCallWindow::close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
        m_held.clear();
    }
    m_reporter->close();
}

void ObserverCallWindow::callEnded()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_unwritten > 0) {
        --m_unwritten;
    }
    const std::exception_ptr failure = beginHeld(lock);
    lock.unlock();
    if (!failure) {
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        m_reporter->report(error);
    } catch (...) {
        m_reporter->report(std::runtime_error("a call to the receiver's observer failed"));
    }
}

std::exception_ptr ObserverCallWindow::beginHeld(std::unique_lock<std::mutex>& lock)
{
    // Only one thread begins: the calls then leave in the order they were held.
    if (m_beginning) {
        return nullptr;
    }
    m_beginning = true;
    std::exception_ptr first;
    while (m_open && !m_held.empty() && m_unwritten < kMaxUnwrittenCalls) {
        const Begin begin = std::move(m_held.front().begin);
        m_held.pop_front();
        ++m_unwritten;
        lock.unlock();
        std::exception_ptr failure;
        try {
            begin();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure) {
            // A call whose begin_ failed never ends through its callback.
            --m_unwritten;
            first = first ? first : failure;
        }
    }
    m_beginning = false;
    return first;
}
