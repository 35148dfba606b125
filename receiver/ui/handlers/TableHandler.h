#pragma once

#include "HandlerRow.h"
#include "UIDirectorHandler.h"

#include "receiver/director/contract/IUiDirector.h"
#include "receiver/ui/controlpanel/ControlForm.h"

#include <QVariant>
#include <QWidget>

#include <functional>
#include <initializer_list>

namespace Receiver {

// What a handler did, for an owner that follows the handlers (the tests): the running-system step
// with the value, the widget step with the value, and the mutability step with the value it was
// given.
enum class HandlerAction { Domain, Ui, Enable };
using HandlerObserver = std::function<void(const HandlerRow&, HandlerAction, const QVariant&)>;

namespace HandlerControls {
// The control of row on the settings pages of the director's control panel, or null when the row
// has none or there is no control panel.
QWidget* find(IUiDirector& director, const HandlerRow& row);
// Shows value in the row's control as its kind says.
void show(QWidget* control, const HandlerRow& row, bool value);
void show(QWidget* control, const HandlerRow& row, int value);
void show(QWidget* control, const HandlerRow& row, const QString& value);
// Writes a value that came from the user interface to the row's key with the source
// USER_INTERACTION, mapped and checked as the row says; a value the row refuses is logged and the
// key's default is stored with the source DEFAULT instead.
void write(const HandlerRow& row, bool value);
void write(const HandlerRow& row, int value);
void write(const HandlerRow& row, const QString& value);
void write(const HandlerRow& row, WindowMode value);
// Stores the key's default with the source USER_INTERACTION.
void writeDefault(const HandlerRow& row);
// Whether the row's own key may be changed at the moment.
bool isMutable(const HandlerRow& row);
// A setting's value as a switch; false when it cannot be read.
bool flag(const char* key);
// A setting's value as text; empty when it cannot be read.
QString text(const char* key);
// The widget of that object name on the settings pages, or null.
QWidget* named(IUiDirector& director, const char* objectName);
// Enables or disables each named widget that exists.
void enableNamed(IUiDirector& director, std::initializer_list<const char*> objectNames, bool enabled);
// Whether the row's mutability step may act now: its group switch is on and, for the rows that ask
// for it, no session is connected.
bool mayEnable(IUiDirector& director, const HandlerRow& row);
} // namespace HandlerControls

// A handler whose steps follow its row of the handler table: updateUi shows the value in the row's
// control, enableUi enables that control, updateProperty writes the key, the default restore stores
// the key's default. A handler of a page replaces applyDomain, showUi or applyEnable where it acts
// on the running system or on more than its control; every step is also reported to the observer.
// Base is one of the four Qt faces of UIDirectorHandler.
template <typename Base> class TableHandler : public Base {
public:
    using Value = typename Base::Value;

    TableHandler(IUiDirector& director, int number) : Base(director), m_row(handlerRow(number)) {}

    const HandlerRow& row() const { return m_row; }
    void setObserver(HandlerObserver observer) { m_observer = std::move(observer); }

    // Each step reports to the observer, then does what the row's handler does: the domain step
    // acts on the running system (nothing here), the widget step shows the value in the row's
    // control, the mutability step runs applyEnable while mayEnable allows it (the step is reported
    // either way).
    void updateDomain(Value value) override
    {
        report(HandlerAction::Domain, QVariant::fromValue(value));
        applyDomain(value);
    }

    void updateUi(Value value) override
    {
        if (!offerToPanel(false, QVariant::fromValue(value))) {
            showUi(value);
        }
        report(HandlerAction::Ui, QVariant::fromValue(value));
    }

    void enableUi(bool enabled) override
    {
        if (HandlerControls::mayEnable(this->director(), m_row)) {
            applyEnable(enabled);
        }
        report(HandlerAction::Enable, enabled);
    }

    void updateProperty(Value value) override { HandlerControls::write(m_row, value); }

    void updatePropertyWithDefaultValue() override
    {
        if (m_row.hasKey()) {
            HandlerControls::writeDefault(m_row);
        }
    }

protected:
    virtual void applyDomain(Value value) { (void)value; }
    virtual void showUi(Value value) { showInControl(value); }
    // A handler that decides the state by its own rule computes it first and then passes it here,
    // so the panel's rule for the control comes after the handler's, never instead of it.
    virtual void applyEnable(bool enabled)
    {
        if (offerToPanel(true, enabled)) {
            return;
        }
        if (QWidget* control = HandlerControls::find(this->director(), m_row)) {
            control->setEnabled(enabled);
        }
    }

    QString handlerName() const override { return QString::fromLatin1(m_row.className); }

    QWidget* control() const { return HandlerControls::find(this->director(), m_row); }

    // Controls that depend on one another follow the panel's rules rather than the row's; true
    // when the panel took the step.
    bool offerToPanel(bool enable, const QVariant& value)
    {
        ControlForm* panel = this->director().getControlPanel();
        return panel != nullptr && panel->applyHandlerValue(QString::fromLatin1(m_row.className), enable, value);
    }

    void report(HandlerAction action, const QVariant& value) const
    {
        if (m_observer) {
            m_observer(m_row, action, value);
        }
    }

    template <typename V> void showInControl(const V& value)
    {
        if (QWidget* target = control()) {
            HandlerControls::show(target, m_row, value);
        }
    }
    void showInControl(WindowMode) {}

private:
    const HandlerRow& m_row;
    HandlerObserver m_observer;
};

} // namespace Receiver
