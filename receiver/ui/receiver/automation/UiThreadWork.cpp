#include "UiThreadWork.h"

#include "utilities/Log/LogStream.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace OrvTelvane {

namespace {

// Shared by the waiting thread and the posted call, so that neither outlives what the other uses:
// a call delivered after the wait gave up finds itself cancelled, and a wait never gives up on a
// call that has begun.
struct UiWork {
    std::function<void()> work;
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool done = false;
    bool cancelled = false;
    bool loopEnded = false;
};

void runGuarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& exception) {
        LOG_ERROR("exception in the UI-thread work: " << exception.what());
    } catch (...) {
        LOG_ERROR("unknown exception in the UI-thread work");
    }
}

} // namespace

bool runOnUiThread(const std::function<void()>& work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QCoreApplication::closingDown()) {
        return false;
    }
    if (QThread::currentThread() == application->thread()) {
        runGuarded(work);
        return true;
    }
    auto state = std::make_shared<UiWork>();
    state->work = work;
    const auto loopEnded = [state] {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->loopEnded = true;
        }
        state->changed.notify_all();
    };
    const QMetaObject::Connection quitting = QObject::connect(application, &QCoreApplication::aboutToQuit, loopEnded);
    QMetaObject::invokeMethod(
        application,
        [state] {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                if (state->cancelled) {
                    return;
                }
                state->started = true;
            }
            runGuarded(state->work);
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->done = true;
            }
            state->changed.notify_all();
        },
        Qt::QueuedConnection);
    bool ran = false;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        for (;;) {
            if (state->done) {
                ran = true;
                break;
            }
            // Once the loop has ended nobody may deliver the call; one that has begun is waited
            // for to its end, as it uses what the caller lent it.
            if (!state->started && (state->loopEnded || QCoreApplication::closingDown())) {
                state->cancelled = true;
                break;
            }
            state->changed.wait_for(lock, std::chrono::milliseconds(80));
        }
    }
    QObject::disconnect(quitting);
    return ran;
}

} // namespace OrvTelvane
