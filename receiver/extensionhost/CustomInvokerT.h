#pragma once

#include "CustomInvokerEvent.h"

#include <QCoreApplication>
#include <QThread>

#include <functional>
#include <future>
#include <memory>

// The first base of every service the host hands to extensions: its operations pass their work
// to execute(), which runs it on the application's (UI) thread and returns a future of the result.
// Off the UI thread the work is posted to this object as a CustomInvokerEvent of type
// type + QEvent::User and the caller may wait on the future; on the UI thread, or before any
// application object exists, the work runs at once and the future is ready on return.
//
// Threads: execute from any thread. The decision is taken against the application's thread, so a
// service object must belong to it (its creator moves it there).
template <class Base> class CustomInvokerT : public Base {
public:
    using Base::Base;
    ~CustomInvokerT() override = default;

    template <typename T> std::future<T> execute(int type, std::function<T()> work)
    {
        auto event = std::make_unique<CustomInvokerEvent<T>>(type + QEvent::User, std::move(work));
        std::future<T> result = event->future();
        QCoreApplication* application = QCoreApplication::instance();
        if (application != nullptr && QThread::currentThread() != application->thread()) {
            QCoreApplication::postEvent(this, event.release(), Qt::NormalEventPriority);
            return result;
        }
        event->run();
        return result;
    }

protected:
    void customEvent(QEvent* event) override
    {
        if (auto* work = dynamic_cast<CustomInvokerEventBase*>(event)) {
            work->run();
        }
    }
};
