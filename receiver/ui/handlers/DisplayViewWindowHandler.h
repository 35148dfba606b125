#pragma once

#include "GuardedHandler.h"

#include "receiver/ui/receiver/QProperty.h"

#include <QObject>
#include <QString>

#include <string>

namespace Receiver {

class IDisplayViewWindow;

// The body of the per-window setting handlers of value type T: the steps and guard of
// GuardedHandler, serving the display window that owns them (not owned) instead of the director.
// getPropertyName gives the full per-session key the handler watches (empty here). Made and deleted
// by the window; UI thread only.
template <typename T> class DisplayViewWindowHandler : public GuardedHandler<T, IDisplayViewWindow> {
public:
    explicit DisplayViewWindowHandler(IDisplayViewWindow& window) : GuardedHandler<T, IDisplayViewWindow>(window) {}

    virtual std::string getPropertyName() const { return std::string(); }
    IDisplayViewWindow& window() const { return this->owner(); }
};

class DisplayViewWindowHandlerBool : public DisplayViewWindowHandler<bool> {
    Q_OBJECT
public:
    using DisplayViewWindowHandler<bool>::DisplayViewWindowHandler;

public slots:
    void slotPropertyHandler(const Utilities::QProperty& property) { applyProperty(property); }
    void slotDefaultUiHandler() { applyDefault(); }
    void slotIsMutablePropertyHandler(const Utilities::QProperty& property) { applyMutability(property); }
    void slotUiHandler(bool val) { applyUiValue(val); }
};

class DisplayViewWindowHandlerInt : public DisplayViewWindowHandler<int> {
    Q_OBJECT
public:
    using DisplayViewWindowHandler<int>::DisplayViewWindowHandler;

public slots:
    void slotPropertyHandler(const Utilities::QProperty& property) { applyProperty(property); }
    void slotDefaultUiHandler() { applyDefault(); }
    void slotIsMutablePropertyHandler(const Utilities::QProperty& property) { applyMutability(property); }
    void slotUiHandler(int val) { applyUiValue(val); }
};

class DisplayViewWindowHandlerString : public DisplayViewWindowHandler<QString> {
    Q_OBJECT
public:
    using DisplayViewWindowHandler<QString>::DisplayViewWindowHandler;

public slots:
    void slotPropertyHandler(const Utilities::QProperty& property) { applyProperty(property); }
    void slotDefaultUiHandler() { applyDefault(); }
    void slotIsMutablePropertyHandler(const Utilities::QProperty& property) { applyMutability(property); }
    void slotUiHandler(QString val) { applyUiValue(val); }
};

} // namespace Receiver
