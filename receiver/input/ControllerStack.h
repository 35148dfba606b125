#pragma once

#include "utilities/Log/LogStream.h"

#include <deque>
#include <memory>
#include <mutex>

namespace Receiver {

// A stack of controllers of one kind (T is MouseController or TabletController); the top is the
// controller in force. It is never empty: it starts with the default controller and falls back to
// it. A controller may be on it more than once; identity is the object's address.
//
// Any thread: every operation holds the stack's mutex, and front() hands out a copy, so a
// controller popped while it handles an event lives until that event is done.
template <typename T> class ControllerStack {
public:
    explicit ControllerStack(std::shared_ptr<T> defaultController) : m_defaultController(std::move(defaultController))
    {
        m_activeControllers.push_front(m_defaultController);
    }
    virtual ~ControllerStack() = default;
    ControllerStack(const ControllerStack&) = delete;
    ControllerStack& operator=(const ControllerStack&) = delete;

    virtual bool isActiveController(const std::shared_ptr<T>& controller) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_activeControllers.empty() && m_activeControllers.front() == controller;
    }

    // Level 0 is the top.
    virtual bool isControllerAtStackLevel(const std::shared_ptr<T>& controller, unsigned level) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return level < m_activeControllers.size() && m_activeControllers[level] == controller;
    }

    virtual void push(std::shared_ptr<T> controller)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_activeControllers.push_front(std::move(controller));
    }

    // Directly under the top, which stays in force.
    virtual void pushUnder(std::shared_ptr<T> controller)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_activeControllers.insert(m_activeControllers.begin() + 1, std::move(controller));
    }

    // Removes and returns the top; the default comes back when the stack would be empty.
    virtual std::shared_ptr<T> pop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::shared_ptr<T> top = std::move(m_activeControllers.front());
        m_activeControllers.pop_front();
        if (m_activeControllers.empty()) {
            m_activeControllers.push_front(m_defaultController);
        }
        return top;
    }

    // Removes the entry directly under the top, never the last one. Returns an empty pointer.
    virtual std::shared_ptr<T> popNext()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_activeControllers.size() > 1) {
            m_activeControllers.erase(m_activeControllers.begin() + 1);
        } else {
            LOG_DEBUG("ControllerStack::popNext - m_activeControllers stack only has one controller!");
        }
        return nullptr;
    }

    virtual bool isEmpty() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_activeControllers.empty();
    }

    virtual std::shared_ptr<T> front() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_activeControllers.empty() ? nullptr : m_activeControllers.front();
    }

private:
    mutable std::mutex m_mutex;
    std::deque<std::shared_ptr<T>> m_activeControllers;
    std::shared_ptr<T> m_defaultController;
};

} // namespace Receiver
