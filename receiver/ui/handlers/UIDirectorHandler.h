#pragma once

#include "HandlerValue.h"

#include "receiver/ui/receiver/QProperty.h"
#include "receiver/windows/WindowMode.h"

#include <QObject>
#include <QString>

namespace Receiver {

class UIDirector;

// The body shared by every UI-director setting handler of value type T: one property of the
// settings table, optionally its ".IsMutable" companion, the widgets that show it and the running
// system it acts on. A property change runs updateDomain then updateUi with the guard at APPLYING,
// so that widget signals raised by updateUi are not written back; a UI change runs updateProperty
// with the guard at WRITING. The operations are empty here; concrete handlers fill those they need.
// No exception leaves the four slots into the event loop: a value that cannot be read (an unknown
// window-mode text) or an operation that throws is logged and the guard is reset.
// Made by the director with itself as the only argument, no QObject parent; UI thread only.
template <typename T>
class UIDirectorHandler : public QObject {
public:
    enum Guard { IDLE = 0, WRITING = 1, APPLYING = 2 };

    explicit UIDirectorHandler(UIDirector& director) : m_director(director) {}
    ~UIDirectorHandler() override = default;

    virtual void updateUi(T value) { (void)value; }
    virtual void enableUi(bool enabled) { (void)enabled; }
    virtual void updateDomain(T value) { (void)value; }
    virtual void updateProperty(T value) { (void)value; }
    virtual void updatePropertyWithDefaultValue() {}

    int guard() const { return m_guard; }
    UIDirector& director() const { return m_director; }

    // What the slots of the Qt classes below do; the director also calls them for its initial sync
    // and its re-applications.
    void applyProperty(const Utilities::QProperty& property)
    {
        T value{};
        if (!readValue(property, value)) {
            return;
        }
        applyValue(value);
    }

    void applyValue(const T& value)
    {
        m_guard = APPLYING;
        try {
            updateDomain(value);
            updateUi(value);
        } catch (const std::exception& error) {
            logFailure("slotPropertyHandler", error.what());
        }
        m_guard = IDLE;
    }

    void applyMutability(const Utilities::QProperty& property)
    {
        try {
            enableUi(property.slotGetValueAsBool());
        } catch (const std::exception& error) {
            logFailure("slotIsMutablePropertyHandler", error.what());
        }
    }

    void applyUiValue(const T& value)
    {
        if (m_guard == APPLYING) {
            // The widget moved because updateUi set it: nothing to write back.
            return;
        }
        m_guard = WRITING;
        try {
            updateProperty(value);
        } catch (const std::exception& error) {
            logFailure("slotUiHandler", error.what());
        }
        m_guard = IDLE;
    }

    void applyDefault()
    {
        try {
            updatePropertyWithDefaultValue();
        } catch (const std::exception& error) {
            logFailure("slotDefaultUiHandler", error.what());
        }
    }

protected:
    bool readValue(const Utilities::QProperty& property, T& value)
    {
        try {
            value = HandlerValue<T>::read(property);
            return true;
        } catch (const std::exception& error) {
            logUnreadable(handlerName(), property.getName(), error.what());
            return false;
        }
    }

    // The class name the log lines start with; the meta-object's unless a subclass knows better.
    virtual QString handlerName() const { return QString::fromLatin1(metaObject()->className()); }

    void logFailure(const char* slot, const char* what) const { logHandlerFailure(handlerName(), slot, what); }

private:
    UIDirector& m_director;
    int m_guard = IDLE;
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
