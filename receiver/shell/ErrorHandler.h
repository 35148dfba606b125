#pragma once

#include "utilities/CustomEventObject.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class TavixMessageBox;

namespace Receiver {

class ErrorEvent;

// The process-wide receiver of error events: it builds and shows each message box on the UI
// thread. Created on first use from any thread and moved to the Qt application's thread; it lives
// until the process ends.
class ErrorHandler : public QObject {
    Q_OBJECT
public:
    // One synchronous request: shows its box on the UI thread while the requester waits.
    class SynchronousMessageHandler : public Utilities::CustomEventObject {
    public:
        SynchronousMessageHandler(unsigned errorId, QWidget* parent);
        void customEvent_(QEvent* event) override;

    private:
        unsigned m_errorId;
        QPointer<QWidget> m_parent;
    };

    // Null when there is no Qt application to show anything.
    static ErrorHandler* instance();

    // Builds and shows one box; returns once the user has answered it (the box's show() waits in
    // a modal loop of its own, in which the UI thread goes on serving its events). UI thread. An
    // error event that reaches customEvent while a handler of a session, view or window is on the
    // stack (Utilities::HandlerScope) is shown without waiting instead; its closing action then
    // runs when the box goes.
    void displayMessage(const ErrorEvent& event);
    // The same box, modal alike, shown without a loop: returns once it is shown. closed, when
    // given, runs on the UI thread once the box has gone. UI thread.
    void displayMessageWithoutWaiting(const ErrorEvent& event, std::function<void()> closed = {});
    // Returns once the box has been shown and answered on the UI thread, or when the UI event loop
    // has ended first, or, on a thread whose work has been stopped (Utilities::ThreadStopFlag),
    // once that stop is seen; the box stays for the person. On the UI thread while a handler of a
    // session, view or window is on the stack (Utilities::HandlerScope), returns once the box is
    // shown: a loop there would run that object's next events, or its end, under the handler.
    static void displaySyncMessage(unsigned errorId, QWidget* parent);
    void displayAsyncMessage(unsigned errorId, QWidget* parent);
    void displayAsyncMessage(ErrorEvent* event);

    // The hidden parentless window that carries the program icon for boxes without a parent;
    // created on first use, deleted when the UI event loop ends. UI thread.
    static QWidget* iconParent();

protected:
    void customEvent(QEvent* event) override;

private:
    ErrorHandler() = default;
    TavixMessageBox* makeBox(const ErrorEvent& event);
    static void waitForAnsweredBox(unsigned errorId, QWidget* parent);
};

} // namespace Receiver
