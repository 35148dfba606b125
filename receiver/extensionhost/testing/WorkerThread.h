#pragma once

#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <thread>
#include <type_traits>
#include <utility>

namespace ExtensionHostTesting {

// Runs fn on a worker thread while the calling (UI) thread runs its event loop, so work the worker
// hands to the UI thread can run; returns fn's result, or rethrows its exception, once it has
// finished. The loop ends on a queued quit, so it cannot miss a worker that finishes first.
template <typename F> auto onWorker(F fn) -> decltype(fn())
{
    using Result = decltype(fn());
    QEventLoop loop;
    std::exception_ptr failure;
    std::conditional_t<std::is_void<Result>::value, int, Result> result{};
    std::thread worker([&] {
        try {
            if constexpr (std::is_void<Result>::value) {
                fn();
            } else {
                result = fn();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void<Result>::value) {
        return result;
    }
}

} // namespace ExtensionHostTesting
