#include "ErrorHandler.h"

#include "Error.h"
#include "ErrorEvent.h"
#include "ReceiverProgramInfo.h"

#include "receiver/ui/kit/TavixMessageBox.h"
#include "utilities/CustomEventInvoker.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <QThread>

#include <atomic>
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
    if (event->type() == static_cast<QEvent::Type>(Utilities::CustomEvent<ErrorEvent>::_eventId)) {
        displayMessage(*static_cast<ErrorEvent*>(event));
    }
}

void ErrorHandler::displayMessage(const ErrorEvent& event)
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
    // Returns once the person has closed the box.
    box->show();
    LOG_DEBUG("ErrorHandler::displayMessage - "
              << (event.isErrorId() ? "error " : "message ")
              << (event.isErrorId() ? static_cast<int>(event.getErrorId()) : event.getMessageId()) << " closed");
}

void ErrorHandler::displaySyncMessage(unsigned errorId, QWidget* parent)
{
    SynchronousMessageHandler request(errorId, parent);
    Utilities::CustomEventInvoker::invoke(&request, new ErrorEvent(errorId, parent));
    if (!request.wait()) {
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
