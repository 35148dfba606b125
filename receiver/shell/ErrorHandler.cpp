#include "ErrorHandler.h"

#include "Error.h"
#include "ErrorEvent.h"
#include "ReceiverProgramInfo.h"

#include "receiver/ui/kit/TavixMessageBox.h"
#include "utilities/CustomEventInvoker.h"
#include "utilities/HandlerScope.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"
#include "utilities/ThreadStopFlag.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace Receiver {

namespace {

std::atomic<ErrorHandler*> g_handler{nullptr};
std::mutex g_handlerMutex;
// UI thread only.
QPointer<QWidget> g_iconParent;

} // namespace

ErrorHandler* ErrorHandler::instance()
{
    ErrorHandler* existing = g_handler.load(std::memory_order_acquire);
    if (existing != nullptr) {
        return existing;
    }
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    existing = g_handler.load(std::memory_order_relaxed);
    if (existing == nullptr) {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr) {
            return nullptr;
        }
        // Made here, so this thread owns it and may hand it to the UI thread. It stays reachable
        // through the pointer for the rest of the process.
        existing = new ErrorHandler();
        existing->moveToThread(application->thread());
        g_handler.store(existing, std::memory_order_release);
    }
    return existing;
}

QWidget* ErrorHandler::iconParent()
{
    TELVANE_ASSERT_UI_THREAD();
    if (g_iconParent.isNull()) {
        g_iconParent = new QWidget(nullptr);
        // A widget must go before the application does; once the event loop ends it is not needed.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, g_iconParent.data(),
                         [] { delete g_iconParent.data(); });
    }
    return g_iconParent.data();
}

void ErrorHandler::customEvent(QEvent* event)
{
    if (event->type() != static_cast<QEvent::Type>(Utilities::CustomEvent<ErrorEvent>::_eventId)) {
        return;
    }
    auto& error = *static_cast<ErrorEvent*>(event);
    // Handed over at once under a handler of a session, view or window (a message of its own), or
    // delivered in a nested loop such a handler runs: a loop of the box here would run that
    // object's next events, or its end, under the handler.
    if (Utilities::HandlerScope::anyRunning()) {
        displayMessageWithoutWaiting(error, error.takeClosed());
        return;
    }
    displayMessage(error);
}

TavixMessageBox* ErrorHandler::makeBox(const ErrorEvent& event)
{
    TELVANE_ASSERT_UI_THREAD();
    ReceiverProgramInfo* info = ReceiverProgramInfo::Instance();
    QWidget* parent = event.getParent();
    if (parent == nullptr) {
        parent = iconParent();
        parent->setWindowIcon(QIcon(*info->getIcon()));
    }
    auto* box = new TavixMessageBox(parent, info->getProductName(), QString(), QMessageBox::Information);
    box->setMinimumWidth(300);
    // Which box a person was shown is what a support call starts from.
    if (event.isErrorId()) {
        LOG_INFO("ErrorHandler::displayMessage - error " << event.getErrorId() << " shown");
        Error::setupLegacyMessageBox(box, event.getErrorId());
    } else {
        LOG_INFO("ErrorHandler::displayMessage - message " << event.getMessageId() << " shown");
        Error::setupNewMessageBox(box, event);
    }
    return box;
}

void ErrorHandler::displayMessage(const ErrorEvent& event)
{
    TavixMessageBox* box = makeBox(event);
    // Returns once the person has closed the box.
    box->show();
    LOG_DEBUG("ErrorHandler::displayMessage - "
              << (event.isErrorId() ? "error " : "message ")
              << (event.isErrorId() ? static_cast<int>(event.getErrorId()) : event.getMessageId()) << " closed");
}

void ErrorHandler::displayMessageWithoutWaiting(const ErrorEvent& event, std::function<void()> closed)
{
    TavixMessageBox* box = makeBox(event);
    const bool isErrorId = event.isErrorId();
    const int id = isErrorId ? static_cast<int>(event.getErrorId()) : event.getMessageId();
    connect(box, &QObject::destroyed, [isErrorId, id, closed] {
        LOG_DEBUG("ErrorHandler::displayMessage - " << (isErrorId ? "error " : "message ") << id << " closed");
        if (!closed) {
            return;
        }
        try {
            closed();
        } catch (...) {
            LOG_ERROR("ErrorHandler: the closing action of " << (isErrorId ? "error " : "message ") << id << " failed");
        }
    });
    box->showModalWithoutWaiting();
}

void ErrorHandler::displaySyncMessage(unsigned errorId, QWidget* parent)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && QThread::currentThread() != application->thread()) {
        waitForAnsweredBox(errorId, parent);
        return;
    }
    if (Utilities::HandlerScope::anyRunning()) {
        ErrorHandler* handler = instance();
        if (handler != nullptr) {
            handler->displayMessageWithoutWaiting(ErrorEvent(errorId, parent));
        }
        return;
    }
    SynchronousMessageHandler request(errorId, parent);
    Utilities::CustomEventInvoker::invoke(&request, new ErrorEvent(errorId, parent));
    if (!request.wait()) {
        LOG_WARN("error " << errorId << " was not shown: the user interface has ended");
    }
}

namespace {

// The answer a thread off the UI waits for; the box's end or the UI loop's end raises it.
struct BoxAnswer {
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    bool loopEnded = false;

    void raise(bool BoxAnswer::*flag)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            this->*flag = true;
        }
        changed.notify_all();
    }
};

} // namespace

void ErrorHandler::waitForAnsweredBox(unsigned errorId, QWidget* parent)
{
    ErrorHandler* handler = instance();
    if (handler == nullptr || QCoreApplication::closingDown()) {
        return;
    }
    // The box holds nothing of this thread: the answer is shared, so a wait given up leaves a box
    // that still has somewhere to report to.
    const auto answer = std::make_shared<BoxAnswer>();
    const QPointer<QWidget> owner(parent);
    const QMetaObject::Connection quitting =
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         [answer] { answer->raise(&BoxAnswer::loopEnded); });
    QMetaObject::invokeMethod(
        handler,
        [handler, errorId, owner, answer] {
            handler->displayMessageWithoutWaiting(ErrorEvent(errorId, owner.data()),
                                                  [answer] { answer->raise(&BoxAnswer::answered); });
        },
        Qt::QueuedConnection);
    bool stopped = false;
    bool answered = false;
    {
        std::unique_lock<std::mutex> lock(answer->mutex);
        while (!answer->answered && !answer->loopEnded) {
            answer->changed.wait_for(lock, std::chrono::milliseconds(80));
            if (QCoreApplication::closingDown()) {
                break;
            }
            // A connect of a session that is ending: its end waits for this thread.
            if (Utilities::ThreadStopFlag::isRaised()) {
                stopped = true;
                break;
            }
        }
        answered = answer->answered;
    }
    QObject::disconnect(quitting);
    if (stopped) {
        LOG_INFO("error " << errorId << " stays open; its connect has ended and no longer waits for the answer");
    } else if (!answered) {
        LOG_WARN("error " << errorId << " was not shown: the user interface has ended");
    }
}

void ErrorHandler::displayAsyncMessage(unsigned errorId, QWidget* parent)
{
    QCoreApplication::postEvent(this, new ErrorEvent(errorId, parent), Qt::NormalEventPriority);
}

void ErrorHandler::displayAsyncMessage(ErrorEvent* event)
{
    Utilities::CustomEventInvoker::invoke(this, event);
}

ErrorHandler::SynchronousMessageHandler::SynchronousMessageHandler(unsigned errorId, QWidget* parent)
    : m_errorId(errorId), m_parent(parent)
{
}

void ErrorHandler::SynchronousMessageHandler::customEvent_(QEvent*)
{
    ErrorHandler* handler = ErrorHandler::instance();
    if (handler != nullptr) {
        handler->displayMessage(ErrorEvent(m_errorId, m_parent.data()));
    }
}

} // namespace Receiver
