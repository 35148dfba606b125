#pragma once

#include "HandlerValue.h"

#include "receiver/ui/receiver/QProperty.h"

#include <QObject>
#include <QString>

#include <string>

namespace Receiver {

class IDisplayViewWindow;

// The body shared by the per-window setting handlers of value type T: the same steps and guard as
// UIDirectorHandler, serving the display window that owns them (not owned) instead of the director.
// getPropertyName gives the full per-session key the handler watches (empty here). No exception
// leaves a slot. Made and deleted by the window; UI thread only.
template <typename T>
class DisplayViewWindowHandler : public QObject {
public:
    enum Guard { IDLE = 0, WRITING = 1, APPLYING = 2 };

    explicit DisplayViewWindowHandler(IDisplayViewWindow& window) : m_window(window) {}
    ~DisplayViewWindowHandler() override = default;

    virtual std::string getPropertyName() const { return std::string(); }
    virtual void updateUi(T value) { (void)value; }
    virtual void enableUi(bool enabled) { (void)enabled; }
    virtual void updateDomain(T value) { (void)value; }
    virtual void updateProperty(T value) { (void)value; }
    virtual void updatePropertyWithDefaultValue() {}

    int guard() const { return m_guard; }
    IDisplayViewWindow& window() const { return m_window; }

    void applyProperty(const Utilities::QProperty& property)
    {
        T value{};
        try {
            value = HandlerValue<T>::read(property);
        } catch (const std::exception& error) {
            logUnreadable(handlerName(), property.getName(), error.what());
            return;
        }
        m_guard = APPLYING;
        try {
            updateDomain(value);
            updateUi(value);
        } catch (const std::exception& error) {
            logHandlerFailure(handlerName(), "slotPropertyHandler", error.what());
        }
        m_guard = IDLE;
    }

    void applyMutability(const Utilities::QProperty& property)
    {
        try {
            enableUi(property.slotGetValueAsBool());
        } catch (const std::exception& error) {
            logHandlerFailure(handlerName(), "slotIsMutablePropertyHandler", error.what());
        }
    }

    void applyUiValue(const T& value)
    {
        if (m_guard == APPLYING) {
            return;
        }
        m_guard = WRITING;
        try {
            updateProperty(value);
        } catch (const std::exception& error) {
            logHandlerFailure(handlerName(), "slotUiHandler", error.what());
        }
        m_guard = IDLE;
    }

    void applyDefault()
    {
        try {
            updatePropertyWithDefaultValue();
        } catch (const std::exception& error) {
            logHandlerFailure(handlerName(), "slotDefaultUiHandler", error.what());
        }
    }

protected:
    virtual QString handlerName() const { return QString::fromLatin1(metaObject()->className()); }

private:
    IDisplayViewWindow& m_window;
    int m_guard = IDLE;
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
