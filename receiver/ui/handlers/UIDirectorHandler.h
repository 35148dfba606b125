#pragma once

#include "GuardedHandler.h"

#include "receiver/ui/receiver/QProperty.h"
#include "receiver/windows/contract/WindowMode.h"

#include <QObject>
#include <QString>

namespace Receiver {

class IUiDirector;

// The body of every UI-director setting handler of value type T: one property of the settings
// table, optionally its ".IsMutable" companion, the widgets that show it and the running system it
// acts on, with the steps and guard of GuardedHandler. Made by the director with itself as the only
// argument, no QObject parent; UI thread only.
template <typename T> class UIDirectorHandler : public GuardedHandler<T, IUiDirector> {
public:
    explicit UIDirectorHandler(IUiDirector& director) : GuardedHandler<T, IUiDirector>(director) {}

    IUiDirector& director() const { return this->owner(); }
};

// The four Qt faces of the handler family: each declares the four slots under the names and
// argument types that the director and the control panel connect to by name.
class UIDirectorHandlerBool : public UIDirectorHandler<bool> {
    Q_OBJECT
public:
    using Value = bool;
    using UIDirectorHandler<bool>::UIDirectorHandler;

public slots:
    void slotPropertyHandler(const Utilities::QProperty& property) { applyProperty(property); }
    void slotDefaultUiHandler() { applyDefault(); }
    void slotIsMutablePropertyHandler(const Utilities::QProperty& property) { applyMutability(property); }
    void slotUiHandler(bool val) { applyUiValue(val); }
};

class UIDirectorHandlerInt : public UIDirectorHandler<int> {
    Q_OBJECT
public:
    using Value = int;
    using UIDirectorHandler<int>::UIDirectorHandler;

public slots:
    void slotPropertyHandler(const Utilities::QProperty& property) { applyProperty(property); }
    void slotDefaultUiHandler() { applyDefault(); }
    void slotIsMutablePropertyHandler(const Utilities::QProperty& property) { applyMutability(property); }
    void slotUiHandler(int val) { applyUiValue(val); }
};

class UIDirectorHandlerString : public UIDirectorHandler<QString> {
    Q_OBJECT
public:
    using Value = QString;
    using UIDirectorHandler<QString>::UIDirectorHandler;

public slots:
    void slotPropertyHandler(const Utilities::QProperty& property) { applyProperty(property); }
    void slotDefaultUiHandler() { applyDefault(); }
    void slotIsMutablePropertyHandler(const Utilities::QProperty& property) { applyMutability(property); }
    void slotUiHandler(QString val) { applyUiValue(val); }
};

class UIDirectorHandlerWindowMode : public UIDirectorHandler<WindowMode> {
    Q_OBJECT
public:
    using Value = WindowMode;
    using UIDirectorHandler<WindowMode>::UIDirectorHandler;

public slots:
    void slotPropertyHandler(const Utilities::QProperty& property) { applyProperty(property); }
    void slotDefaultUiHandler() { applyDefault(); }
    void slotIsMutablePropertyHandler(const Utilities::QProperty& property) { applyMutability(property); }
    void slotUiHandler(WindowMode val) { applyUiValue(val); }
};

} // namespace Receiver
