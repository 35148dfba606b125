#include "UiThreadLoop.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace {

std::mutex g_watchMutex;
QCoreApplication* g_watched = nullptr;
std::atomic<bool> g_ended{false};

struct HandOver {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::exception_ptr failure;
};

} // namespace

void UiThreadLoop::watch()
{
    QCoreApplication* application = QCoreApplication::instance();
    std::lock_guard<std::mutex> lock(g_watchMutex);
    if (application == nullptr || application == g_watched) {
        return;
    }
    g_watched = application;
    g_ended.store(false);
    // Both signals come on the UI thread; the connections without a receiver object run there at
    // once and touch only the globals.
    QObject::connect(application, &QCoreApplication::aboutToQuit, [] { g_ended.store(true); });
    QObject::connect(application, &QObject::destroyed, [] {
        std::lock_guard<std::mutex> destroyedLock(g_watchMutex);
        g_watched = nullptr;
        g_ended.store(true);
    });
}

bool UiThreadLoop::hasEnded()
{
    if (QCoreApplication::instance() == nullptr || QCoreApplication::closingDown()) {
        return true;
    }
    watch();
    return g_ended.load();
}

bool UiThreadLoop::runAndWait(std::function<void()> work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        work();
        return true;
    }
    if (hasEnded()) {
        return false;
    }
    auto handOver = std::make_shared<HandOver>();
    QMetaObject::invokeMethod(
        application,
        [handOver, work = std::move(work)] {
            std::exception_ptr failure;
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(handOver->mutex);
                handOver->done = true;
                handOver->failure = failure;
            }
            handOver->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(handOver->mutex);
    // The loop's end is polled rather than signalled: it happens once, and a caller that waits
    // past it is only held up by one interval.
    while (!handOver->done) {
        handOver->changed.wait_for(lock, std::chrono::milliseconds(80));
        if (!handOver->done && hasEnded()) {
            return false;
        }
    }
    if (handOver->failure) {
        std::rethrow_exception(handOver->failure);
    }
    return true;
}

void UiThreadLoop::post(std::function<void()> work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}
