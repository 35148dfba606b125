/*
 * Moves a setting between its stored form and its widget, steered by the handler's table row. The
 * show overloads take the stored value to the control; the write overloads take user input back to
 * UserProperties, converting and checking it where the row asks for that. Widgets are looked up by
 * object name below the control panel's options widget. The two constructors at the end connect a
 * handler to itself, so that a click passes through its own slot and signal before it reaches the
 * common slotUiHandler.
 */
#include "ReceiverHandlers.h"

#include "receiver/director/contract/IUiDirector.h"
#include "receiver/ui/controlpanel/ControlForm.h"
#include "receiver/ui/receiver/UserProperties.h"

#include "utilities/Log/LogStream.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>

namespace Receiver {

namespace {

const char* const ADJUST_IMAGE_QUALITY = "AdjustImageQuality";

// The verification policies in the order of the combo box's items.
const char* const POLICIES[] = {"Accept", "Prompt", "Deny"};
// Same order as POLICIES, so one index serves both: "Prompt to accept" is item 1 and is stored as
// "Prompt". These are the untranslated source texts, which write translates before it compares.
const char* const POLICY_ITEMS[] = {"Automatically accept", "Prompt to accept", "Deny connection"};

// Stores the row's default in place of a rejected value, so the setting can change although the
// input was turned down. The source is DEFAULT, not USER_INTERACTION, and the default travels as
// text for number rows too.
void refuse(const HandlerRow& row, const std::string& value)
{
    const std::string fallback = UserProperties::getDefaultValue<QString>(row.key).toStdString();
    LOG_ERROR(row.className << "::updateProperty: invalid value specified: " << value);
    LOG_ERROR("    using default value of " << fallback);
    UserProperties::set<QString>(row.key, QString::fromStdString(fallback), Utilities::IProperty::DEFAULT);
}

} // namespace

namespace HandlerControls {

QWidget* find(IUiDirector& director, const HandlerRow& row)
{
    return row.hasControl() ? named(director, row.control) : nullptr;
}

void show(QWidget* control, const HandlerRow& row, bool value)
{
    if (row.kind == ControlKind::Check) {
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            button->setChecked(value);
        }
    }
}

void show(QWidget* control, const HandlerRow& row, int value)
{
    if (row.kind == ControlKind::Number) {
        // Setting the Qt property by name works for spin boxes and sliders alike, without a cast.
        // The division drops the remainder: with a scale of 1000, a stored 2500 shows as 2.
        control->setProperty("value", value / row.scale);
    } else if (row.kind == ControlKind::ComboIndex) {
        auto* combo = qobject_cast<QComboBox*>(control);
        // An index outside the items leaves the selection alone; with three items, both 3 and -1
        // are ignored. Qt would take -1 as a request to clear the selection.
        if (combo != nullptr && value >= 0 && value < combo->count()) {
            combo->setCurrentIndex(value);
        }
    }
}

void show(QWidget* control, const HandlerRow& row, const QString& value)
{
    auto* combo = qobject_cast<QComboBox*>(control);
    auto* edit = qobject_cast<QLineEdit*>(control);
    switch (row.kind) {
    case ControlKind::VerificationPolicy:
        if (combo != nullptr) {
            int index = 0;
            for (int i = 0; i < 3; ++i) {
                if (value == QLatin1String(POLICIES[i])) {
                    index = i;
                }
            }
            combo->setCurrentIndex(index);
        }
        break;
    case ControlKind::ComboText:
        if (combo != nullptr) {
            const int index = combo->findText(value, Qt::MatchFixedString);
            if (index < 0) {
                LOG_ERROR(row.className << "::updateUi - no item \"" << value << "\" in " << row.control
                                        << "; the selection stays");
                return;
            }
            combo->setCurrentIndex(index);
        }
        break;
    case ControlKind::ExperienceMode:
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            button->setChecked(value == QLatin1String(ADJUST_IMAGE_QUALITY));
        }
        break;
    case ControlKind::Path:
        // The comparison avoids a needless setText, which would move the cursor to the end and
        // clear the undo history of a field the user may be typing in.
        if (edit != nullptr && edit->text() != QDir::toNativeSeparators(value)) {
            edit->setText(QDir::toNativeSeparators(value));
        }
        break;
    case ControlKind::Text:
        if (edit != nullptr) {
            edit->setText(value);
        }
        break;
    default:
        break;
    }
}

void write(const HandlerRow& row, bool value)
{
    UserProperties::set<bool>(row.key, value, Utilities::IProperty::USER_INTERACTION);
}

void write(const HandlerRow& row, int value)
{
    // Multiplies in 64 bits because the product can exceed an int. With a scale of 1000, an input
    // of 3000000 gives 3000000000, which is above the limit and is refused instead of overflowing.
    const long long stored = static_cast<long long>(value) * row.scale;
    if (stored < row.minimum || stored > 2147483647LL) {
        refuse(row, std::to_string(stored));
        return;
    }
    UserProperties::set<int>(row.key, static_cast<int>(stored), Utilities::IProperty::USER_INTERACTION);
}

void write(const HandlerRow& row, const QString& value)
{
    QString stored = value;
    if (row.kind == ControlKind::VerificationPolicy) {
        // Emptied first, so that an empty text after the loop means no item matched. The input is
        // the translated item text, which the loop maps back to the stored name. Without a match
        // the setting is left as it is, whereas the checks that use refuse put the default in.
        stored.clear();
        for (int i = 0; i < 3; ++i) {
            if (value == QCoreApplication::translate("OptionsWidget", POLICY_ITEMS[i])) {
                stored = QLatin1String(POLICIES[i]);
            }
        }
        if (stored.isEmpty()) {
            LOG_ERROR(row.className << "::updateProperty - \"" << value << "\" names no verification policy; "
                                    << row.key << " is unchanged");
            return;
        }
    }
    // Tests the stored form, after the policy mapping, so a row's list has to hold names such as
    // "Deny" and not item texts. The comparison is exact, including case.
    if (!row.allowed.empty()) {
        bool known = false;
        for (const char* name : row.allowed) {
            known = known || stored == QLatin1String(name);
        }
        if (!known) {
            refuse(row, stored.toStdString());
            return;
        }
    }
    UserProperties::set<QString>(row.key, stored, Utilities::IProperty::USER_INTERACTION);
}

void write(const HandlerRow& row, WindowMode value)
{
    // Stores the parser's name for the mode, the same text form that HandlerValue<WindowMode>
    // parses when it reads the property.
    UserProperties::set<QString>(row.key, QString::fromStdString(Cxx::getParser<WindowMode>().toString(value)),
                                 Utilities::IProperty::USER_INTERACTION);
}

// Counts as a change by the user, unlike refuse, which stores the default with the source DEFAULT.
void writeDefault(const HandlerRow& row)
{
    UserProperties::set<QString>(row.key, UserProperties::getDefaultValue<QString>(row.key),
                                 Utilities::IProperty::USER_INTERACTION);
}

bool isMutable(const HandlerRow& row)
{
    // A key without a property counts as not mutable.
    const Utilities::QProperty* property = UserProperties::getPropertyObjectConst(row.key);
    return property != nullptr && property->isMutable();
}

bool flag(const char* key)
{
    return UserProperties::get<bool>(key);
}

QString text(const char* key)
{
    // A failed lookup becomes an empty text, so the caller cannot tell it from a setting that is
    // empty. The flag function above has no such catch and lets an exception through.
    try {
        return QString::fromStdString(PropertiesGlobalAccessor::Properties()->getPropertyValue(key));
    } catch (const std::exception&) {
        return QString();
    }
}

QWidget* named(IUiDirector& director, const char* objectName)
{
    // The panel, its options widget and the named child may each be absent, and null then comes
    // back for the caller to check. The lookup runs anew on each call, so no widget pointer is
    // kept here.
    ControlForm* panel = director.getControlPanel();
    QWidget* pages = panel != nullptr ? panel->optionsWidget() : nullptr;
    return pages != nullptr ? pages->findChild<QWidget*>(QString::fromLatin1(objectName)) : nullptr;
}

void enableNamed(IUiDirector& director, std::initializer_list<const char*> objectNames, bool enabled)
{
    for (const char* name : objectNames) {
        if (QWidget* widget = named(director, name)) {
            widget->setEnabled(enabled);
        }
    }
}

bool mayEnable(IUiDirector& director, const HandlerRow& row)
{
    // Both conditions have to hold: a row whose group switch is off stays disabled even while
    // nothing is connected. A row that sets neither condition may be enabled at any time.
    if (row.enableGroup[0] != '\0' && !flag(row.enableGroup)) {
        return false;
    }
    return !row.enableOnlyWhileDisconnected || !director.isConnected();
}

} // namespace HandlerControls

IsReduceBandwidthHandler::IsReduceBandwidthHandler(IUiDirector& director) : TableHandlerBool(director, NUMBER)
{
    // Links the object's own signal to its own slot. Without this link a click would end at the
    // signal that slotReduceBandwidth emits, and the setting would not be written by that road.
    connect(this, &IsReduceBandwidthHandler::signalReduceBandwidthRadioButtonClicked, this,
            &IsReduceBandwidthHandler::slotUiHandler);
}

void IsReduceBandwidthHandler::slotReduceBandwidth(bool checked)
{
    emit signalReduceBandwidthRadioButtonClicked(checked);
}

IsTavixSwiftlaneHandler::IsTavixSwiftlaneHandler(IUiDirector& director) : TableHandlerBool(director, NUMBER)
{
    connect(this, &IsTavixSwiftlaneHandler::signalTavixSwiftlaneRadioButtonClicked, this,
            &IsTavixSwiftlaneHandler::slotUiHandler);
}

void IsTavixSwiftlaneHandler::slotTavixSwiftlane(bool checked)
{
    emit signalTavixSwiftlaneRadioButtonClicked(checked);
}

} // namespace Receiver
