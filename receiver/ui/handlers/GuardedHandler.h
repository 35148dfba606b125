#pragma once

#include "HandlerValue.h"

#include "receiver/ui/receiver/QProperty.h"
#include "utilities/ThreadChecker.h"

#include <QObject>
#include <QString>

namespace Receiver {

// The steps and the feedback guard that both handler families share, for a handler of value type T
// that serves Owner (not owned). A property change runs updateDomain then updateUi with the guard at
// APPLYING, so that widget signals raised by updateUi are not written back; a UI change runs
// updateProperty with the guard at WRITING. The operations are empty here; concrete handlers fill
// those they need. No exception leaves the steps into the event loop: a value that cannot be read
// (an unknown window-mode text) or an operation that throws is logged and the guard is reset; a
// domain step that throws still leaves the widgets showing the new value. Handlers give a change
// to the sessions through applyToEachSession, so one failing session stops none of the others.
// UI thread only.
template <typename T, typename Owner> class GuardedHandler : public QObject {
public:
    enum Guard { IDLE = 0, WRITING = 1, APPLYING = 2 };

    explicit GuardedHandler(Owner& owner) : m_owner(owner) {}
    ~GuardedHandler() override = default;

    virtual void updateUi(T value) { (void)value; }
    virtual void enableUi(bool enabled) { (void)enabled; }
    virtual void updateDomain(T value) { (void)value; }
    virtual void updateProperty(T value) { (void)value; }
    virtual void updatePropertyWithDefaultValue() {}

    int guard() const { return m_guard; }

    // What the four slots of the Qt faces do; the director also calls them for its initial sync and
    // its re-applications.
    void applyProperty(const Utilities::QProperty& property)
    {
        T value{};
        try {
            value = HandlerValue<T>::read(property);
        } catch (const std::exception& error) {
            logUnreadable(handlerName(), property.getName(), error.what());
            return;
        }
        applyValue(value);
    }

    void applyValue(const T& value)
    {
        TELVANE_ASSERT_UI_THREAD();
        m_guard = APPLYING;
        // The widget shows the setting even when the system could not take all of it; the
        // failure is in the log.
        try {
            updateDomain(value);
        } catch (const std::exception& error) {
            logHandlerFailure(handlerName(), "slotPropertyHandler", error.what());
        }
        try {
            updateUi(value);
        } catch (const std::exception& error) {
            logHandlerFailure(handlerName(), "slotPropertyHandler", error.what());
        }
        m_guard = IDLE;
    }

    void applyMutability(const Utilities::QProperty& property)
    {
        TELVANE_ASSERT_UI_THREAD();
        try {
            enableUi(property.slotGetValueAsBool());
        } catch (const std::exception& error) {
            logHandlerFailure(handlerName(), "slotIsMutablePropertyHandler", error.what());
        }
    }

    void applyUiValue(const T& value)
    {
        TELVANE_ASSERT_UI_THREAD();
        if (m_guard == APPLYING) {
            // The widget moved because updateUi set it: nothing to write back.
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
    Owner& owner() const { return m_owner; }
    // The class name the log lines start with; the meta-object's unless a subclass knows better.
    virtual QString handlerName() const { return QString::fromLatin1(metaObject()->className()); }

private:
    Owner& m_owner;
    int m_guard = IDLE;
};

} // namespace Receiver
