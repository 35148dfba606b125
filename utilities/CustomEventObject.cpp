#include "CustomEventObject.h"

#include "UiThreadErrorLog.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>

namespace Utilities {

struct CustomEventObject::State {
    std::atomic<bool> done{false};
    std::atomic<bool> loopEnded{false};
    std::mutex mutex;
    std::condition_variable changed;

    void raise(std::atomic<bool>& flag)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            flag.store(true);
        }
        changed.notify_all();
    }
};

CustomEventObject::CustomEventObject() : m_state(std::make_shared<State>()) {}

CustomEventObject::~CustomEventObject() = default;

bool CustomEventObject::isDone() const
{
    return m_state->done.load();
}

void CustomEventObject::customEvent(QEvent* event)
{
    try {
        customEvent_(event);
    } catch (const std::exception& exception) {
        logUiThreadError(__PRETTY_FUNCTION__, std::string("exception in the UI-thread work: ") + exception.what());
    } catch (...) {
        logUiThreadError(__PRETTY_FUNCTION__, "unknown exception in the UI-thread work");
    }
    m_state->raise(m_state->done);
}

bool CustomEventObject::wait()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (m_state->done.load()) {
        return true;
    }
    if (application == nullptr || QCoreApplication::closingDown()) {
        return false;
    }
    // Both signals come on the UI thread; the connections without a receiver run there at once and
    // touch only the shared state, which they keep alive.
    const std::shared_ptr<State> state = m_state;
    const auto endWait = [state] { state->raise(state->loopEnded); };
    const QMetaObject::Connection quitting = QObject::connect(application, &QCoreApplication::aboutToQuit, endWait);
    const QMetaObject::Connection destroyed = QObject::connect(application, &QObject::destroyed, endWait);
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        while (!state->done.load() && !state->loopEnded.load()) {
            state->changed.wait_for(lock, std::chrono::milliseconds(80));
            if (QCoreApplication::closingDown()) {
                break;
            }
        }
    }
    QObject::disconnect(quitting);
    QObject::disconnect(destroyed);
    return state->done.load();
}

} // namespace Utilities
