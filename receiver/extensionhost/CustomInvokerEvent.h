#pragma once

#include "CustomInvokerEventBase.h"

#include <functional>
#include <future>
#include <stdexcept>
#include <utility>

// Work of result type T on its way to the UI thread, with the promise its caller's future reads.
// The future always becomes ready: with the result, with the work's own exception, or, when the
// event is deleted without having run (its receiver went, or the event loop ended), with a
// std::runtime_error "Event destroyed before completion".
//
// Threads: made on the caller's thread, run on the receiver's (UI) thread, deleted on either.
template <typename T> class CustomInvokerEvent : public CustomInvokerEventBase {
public:
    CustomInvokerEvent(int type, std::function<T()> work) : CustomInvokerEventBase(type), m_work(std::move(work)) {}

    ~CustomInvokerEvent() override
    {
        if (m_completed) {
            return;
        }
        // When the work threw, the promise already holds its exception and this attempt fails,
        // so the caller sees the work's own failure.
        try {
            m_promise.set_exception(std::make_exception_ptr(std::runtime_error("Event destroyed before completion")));
        } catch (...) {
        }
    }

    CustomInvokerEvent(const CustomInvokerEvent&) = delete;
    CustomInvokerEvent& operator=(const CustomInvokerEvent&) = delete;

    std::future<T> future() { return m_promise.get_future(); }

    void run() override
    {
        try {
            if (!m_work) {
                throw std::bad_function_call();
            }
            fulfil();
            m_completed = true;
        } catch (...) {
            try {
                m_promise.set_exception(std::current_exception());
            } catch (...) {
            }
        }
    }

private:
    template <typename U = T> std::enable_if_t<!std::is_void<U>::value> fulfil() { m_promise.set_value(m_work()); }
    template <typename U = T> std::enable_if_t<std::is_void<U>::value> fulfil()
    {
        m_work();
        m_promise.set_value();
    }

    std::function<T()> m_work;
    std::promise<T> m_promise;
    bool m_completed = false;
};
