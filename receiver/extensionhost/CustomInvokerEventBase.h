#pragma once

#include <QEvent>

// A Qt event that carries work for the UI thread. The invoker that receives it calls run(); the
// event loop (or the poster, when the work ran at once) deletes it afterwards.
class CustomInvokerEventBase : public QEvent {
public:
    explicit CustomInvokerEventBase(int type) : QEvent(static_cast<QEvent::Type>(type)) {}
    ~CustomInvokerEventBase() override = default;

    virtual void run() = 0;
};
