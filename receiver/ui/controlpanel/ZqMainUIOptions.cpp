// The option pages' rules that tie controls together: which performance controls may change, the
// adaptive quality against advanced compression, the display-resolution choices and their locks,
// and the connection options locked while a session is connected, with the tooltips that say why.
#include "ZqMainUI.h"

#include "Ui_OptionsWidget.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "receiver/director/contract/IUiDirector.h"
#include "receiver/globals/Globals.h"
#include "receiver/ui/controlpanel/QuasiLineEditReceiver.h"
#include "receiver/ui/kit/CustomSpinBox.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <functional>
#include <map>

namespace Receiver {

namespace {

// Every key asked here is an IsMutable switch. Nothing is kept between calls, so a rule sees the
// switch as it stands when the control is next enabled or disabled.
bool settingIsTrue(const char* key)
{
    return UserProperties::get<bool>(key);
}

// The cast gives null when the global table is absent or of another type, so a caller must test
// the result before using it.
UserProperties* settingsTable()
{
    return dynamic_cast<UserProperties*>(PropertiesGlobalAccessor::Properties());
}

// Checking a choice clears the others of its group; clearing one needs the group's exclusivity
// off for a moment, as an exclusive group never leaves every choice clear.
void setRadioChecked(QRadioButton* choice, bool on)
{
    // Only this button is silenced. A sibling that auto-exclusivity clears still emits its own
    // toggled signal.
    const QSignalBlocker blocker(choice);
    if (on) {
        choice->setChecked(true);
        return;
    }
    choice->setAutoExclusive(false);
    choice->setChecked(false);
    // Exclusivity has to come back at once, or a later click could leave two choices of the group
    // checked.
    choice->setAutoExclusive(true);
}

// The text a widget is known by in the tooltip store.
QString labelText(QWidget* widget)
{
    // Check boxes, radio buttons and push buttons are all QAbstractButtons, so one cast covers
    // them. The text is the key both when a tooltip is saved and when it is looked up, so a
    // caption changed in between no longer finds its tooltip.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    return widget->objectName();
}

} // namespace

QString ZqMainUI::duringConnectionTooltip()
{
    return tr("This option cannot be changed during connection.");
}

QString ZqMainUI::perSessionTooltip()
{
    return tr("This option cannot be changed when per-session display properties are specified for any session in "
              "the configuration file.");
}

QString ZqMainUI::noDisplayPropertiesTooltip()
{
    return tr("This option cannot be used when no display properties were found in the configuration file.");
}

bool ZqMainUI::isPerSessionDisplay() const
{
    // Without a settings table the answer is false, so the display choices are then treated as
    // free of per-session properties.
    UserProperties* table = settingsTable();
    return table != nullptr && table->isAnyPerSessionDisplayPropertyEnabled();
}

bool ZqMainUI::isGlobalDisplay() const
{
    UserProperties* table = settingsTable();
    return table != nullptr && table->isAnyGlobalDisplayPropertyEnabled();
}

// Picks the switch by set membership. The sets are filled by saveOptionTooltips; until that has
// run both are empty and every control counts as modifiable.
bool ZqMainUI::isModifiable(QWidget* widget) const
{
    if (m_experienceControls.contains(widget)) {
        return settingIsTrue("Experience.IsMutable");
    }
    if (m_imageCodecControls.contains(widget)) {
        return settingIsTrue("ImageCodec.IsMutable");
    }
    return true;
}

void ZqMainUI::enablePerformanceControl(QWidget* widget, bool enabled)
{
    // Only a change of state consults the mutability: an enabled control stays enabled.
    if (widget->isEnabled() == enabled) {
        return;
    }
    // Disabling goes through whatever the switch says; only enabling can be refused. For example,
    // a request to enable the boost box while ImageCodec.IsMutable is false ends as
    // setEnabled(false), so the box stays grey.
    widget->setEnabled(enabled && isModifiable(widget));
}

// The minimum-quality row has a meaning only while adaptive quality is on, so enabled is a
// permission and not the final state: with the adjust box clear, passing true still disables the
// label and the spin box.
void ZqMainUI::setExperienceMinImageQualityControlsEnabled(bool enabled)
{
    Ui_OptionsWidget* o = optionsForm();
    const bool on = enabled && o->adjustImageQualityCheckBox->isChecked();
    enablePerformanceControl(o->minimumImageQualityTextLabel, on);
    enablePerformanceControl(o->minimumImageQualitySpinBox, on);
}

// Same condition as the minimum-quality row, applied to the target update rate. Both read the
// check mark of the adjust box, so a caller that changes the mark must do so before calling.
void ZqMainUI::setExperienceMinUpdateRateControlsEnabled(bool enabled)
{
    Ui_OptionsWidget* o = optionsForm();
    const bool on = enabled && o->adjustImageQualityCheckBox->isChecked();
    enablePerformanceControl(o->targetUpdateRateTextLabel, on);
    enablePerformanceControl(o->targetUpdateRateSpinBox, on);
}

bool ZqMainUI::isAdjustImageQualityCheckBoxEnabled() const
{
    return optionsForm()->adjustImageQualityCheckBox->isEnabled();
}

// One check box stands for the whole mode: AdjustImageQuality checks it and any other text clears
// it. The two dependent rows are then recomputed, because the signal that would announce the
// change is blocked.
void ZqMainUI::setExperienceMode(const QString& mode)
{
    QCheckBox* adjust = optionsForm()->adjustImageQualityCheckBox;
    const QSignalBlocker blocker(adjust);
    adjust->setChecked(mode == QLatin1String("AdjustImageQuality"));
    // The rows follow the enabled state of the box as well as its mark, so a locked adjust box
    // that is checked still leaves its rows grey.
    setExperienceMinImageQualityControlsEnabled(isAdjustImageQualityCheckBoxEnabled());
    setExperienceMinUpdateRateControlsEnabled(isAdjustImageQualityCheckBoxEnabled());
}

// Adaptive quality and advanced compression exclude each other, so the adjust box opens only while
// the compression box is clear. With enabled true and compression checked, the box is disabled and
// both of its rows follow.
void ZqMainUI::setFixedImageQualityEnabled(bool enabled)
{
    Ui_OptionsWidget* o = optionsForm();
    enablePerformanceControl(o->adjustImageQualityCheckBox, enabled && !o->reduceBandwidthCheckBox->isChecked());
    // The state is read back from the box instead of passing enabled on, since the compression box
    // or the mutability switch may have refused the request.
    setExperienceMinImageQualityControlsEnabled(isAdjustImageQualityCheckBoxEnabled());
    setExperienceMinUpdateRateControlsEnabled(isAdjustImageQualityCheckBoxEnabled());
}

// The slider, its caption and the two end labels go together, so a greyed slider does not keep
// active-looking labels. Each one passes through the mutability check on its own.
void ZqMainUI::setExperienceImageQualityEnabled(bool enabled)
{
    Ui_OptionsWidget* o = optionsForm();
    for (QWidget* widget :
         {static_cast<QWidget*>(o->fixedQualitySlider), static_cast<QWidget*>(o->fixedQualityTextLabel),
          static_cast<QWidget*>(o->imageQualityMinTextLabel), static_cast<QWidget*>(o->imageQualityMaxTextLabel)}) {
        enablePerformanceControl(widget, enabled);
    }
}

void ZqMainUI::setImageCodecMutableChangesEnabled(bool enabled)
{
    enablePerformanceControl(optionsForm()->reduceBandwidthCheckBox, enabled);
    setExperienceImageQualityEnabled(enabled);
}

// Like the adjust box, boost is refused while advanced compression is checked, even if the caller
// asks for it.
void ZqMainUI::setBoostEnabled(bool enabled)
{
    Ui_OptionsWidget* o = optionsForm();
    enablePerformanceControl(o->boostCheckBox, enabled && !o->reduceBandwidthCheckBox->isChecked());
}

// Each of the three calls applies its own conditions, so passing true opens only what the
// compression box and the mutability switches allow.
void ZqMainUI::setExperienceModeControlsEnabled(bool enabled)
{
    setFixedImageQualityEnabled(enabled);
    setBoostEnabled(enabled);
    setExperienceImageQualityEnabled(enabled);
}

void ZqMainUI::setReduceBandwidthChecked(bool on)
{
    QCheckBox* compression = optionsForm()->reduceBandwidthCheckBox;
    {
        // The blocker ends with this scope. It keeps a value shown from the settings from being
        // reported as a click on the box.
        const QSignalBlocker blocker(compression);
        compression->setChecked(on);
    }
    // During a connection only the check mark is updated; the adjust and boost boxes keep the
    // state they have.
    if (m_connected) {
        return;
    }
    // The mark must be set before these calls, because both setters read it. Turning compression
    // off passes true and finds the box clear, so adaptive quality and boost can open again;
    // turning it on passes false and closes them.
    setFixedImageQualityEnabled(!on);
    setBoostEnabled(!on);
}

void ZqMainUI::setTavixSwiftlaneChecked(bool on)
{
    QCheckBox* swiftlane = optionsForm()->tavixSwiftlaneCheckBox;
    const QSignalBlocker blocker(swiftlane);
    swiftlane->setChecked(on);
}

void ZqMainUI::setSenderVerificationPolicy(const QString& policy)
{
    // The numbers are row positions in the combo box, so a change in the order of its rows must be
    // made here too. Names are compared with case: "Prompt" selects row 1, while "prompt" is not
    // found.
    static const std::map<QString, int> entries = {{"Accept", 0}, {"Prompt", 1}, {"Deny", 2}};
    const auto entry = entries.find(policy);
    // An unknown policy leaves the current selection as it is.
    if (entry == entries.end()) {
        return;
    }
    QComboBox* box = optionsForm()->senderVerificationSetting;
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(entry->second);
}

void ZqMainUI::setNoResolutionChangeStatus(bool status)
{
    Ui_OptionsWidget* o = optionsForm();
    QRadioButton* none = o->noResolutionChangeRadioButton;
    // With per-session properties no choice made here may apply, so the button is cleared as well
    // as locked, whatever status says.
    if (isPerSessionDisplay()) {
        none->setEnabled(false);
        setRadioChecked(none, false);
        return;
    }
    none->setEnabled(status);
    // Fills the group when nothing else is chosen, so that an open group always has a selection. A
    // choice already made on one of the other two buttons is left alone.
    if (status && !o->matchReceiverResolutionRadioButton->isChecked() &&
        !o->enableDisplayPropertiesRadioButton->isChecked()) {
        setRadioChecked(none, true);
    }
}

// A choice that is checked but disabled cannot be given up, so the other two must not be
// selectable either. If match is checked and its setting is locked, for instance, both none and
// display are greyed. The rule only disables; opening buttons again is up to the setters, each of
// which must therefore run it last.
void ZqMainUI::applyLockRule()
{
    Ui_OptionsWidget* o = optionsForm();
    QRadioButton* none = o->noResolutionChangeRadioButton;
    QRadioButton* match = o->matchReceiverResolutionRadioButton;
    QRadioButton* display = o->enableDisplayPropertiesRadioButton;
    if (!match->isEnabled() && match->isChecked()) {
        none->setEnabled(false);
        display->setEnabled(false);
    } else if (!display->isEnabled() && display->isChecked()) {
        none->setEnabled(false);
        match->setEnabled(false);
    }
}

void ZqMainUI::setMatchReceiverResolutionEnabled(bool enabled)
{
    // Three conditions must hold together: the caller's wish, the setting's own switch and the
    // absence of per-session properties. A false one greys the button without clearing its mark,
    // which is the case the lock rule looks for.
    optionsForm()->matchReceiverResolutionRadioButton->setEnabled(
        enabled && settingIsTrue("IsMatchReceiverResolutionEnabled.IsMutable") && !isPerSessionDisplay());
    applyLockRule();
}

void ZqMainUI::setUseDisplayPropertiesEnabled(bool enabled)
{
    // Beyond the conditions for matching the resolution, this choice needs global display
    // properties, as there would be nothing to apply without them.
    optionsForm()->enableDisplayPropertiesRadioButton->setEnabled(
        enabled && settingIsTrue("UseDisplayProperties.IsMutable") && !isPerSessionDisplay() && isGlobalDisplay());
    // Needed even if the rule has just run for the match button: the line above may have opened
    // this one again while a locked match choice is checked, and the rule closes it once more.
    applyLockRule();
}

void ZqMainUI::setMatchReceiverResolutionChecked(bool on)
{
    // A request to check the button under per-session properties turns into clearing it, so the
    // panel never shows a choice that those properties override.
    setRadioChecked(optionsForm()->matchReceiverResolutionRadioButton, on && !isPerSessionDisplay());
    applyLockRule();
}

void ZqMainUI::setUseDisplayPropertiesChecked(bool on)
{
    // Passing true clears the button when there are no global display properties, even if the
    // stored setting says it is on.
    setRadioChecked(optionsForm()->enableDisplayPropertiesRadioButton,
                    on && !isPerSessionDisplay() && isGlobalDisplay());
    applyLockRule();
}

void ZqMainUI::setProxyEnabled(bool on)
{
    if (auto* box = optionsWidget()->findChild<QAbstractButton*>("enableProxyCheckBox")) {
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
    // The blocked signal cannot start this slot, so it is called directly to bring the address and
    // port rows in line with the new mark.
    slotProxyEnabledToggled(on);
}

namespace {

// Whether a setting may be changed; true for one the table does not hold.
bool settingUnlocked(const char* key)
{
    const Utilities::QProperty* property = UserProperties::getPropertyObjectConst(key);
    return property == nullptr || property->isMutable();
}

// Replaces the text without moving the cursor from where the user left it.
void setTextKeepingCursor(QLineEdit* edit, const QString& text)
{
    // Equal text returns early, which spares a needless text change when the value being typed
    // comes back from the settings.
    if (edit == nullptr || edit->text() == text) {
        return;
    }
    const int cursor = edit->cursorPosition();
    edit->setText(text);
    // Setting the text puts the cursor at the end, so the old position is restored, limited to the
    // new length: position 9 in a text that shrinks to 4 characters becomes 4.
    edit->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
}

} // namespace

void ZqMainUI::setProxyAddress(const QString& address)
{
    setTextKeepingCursor(optionsWidget()->findChild<QLineEdit*>("proxyAddressLineEdit"), address);
}

void ZqMainUI::setProxyPort(const QString& port)
{
    setTextKeepingCursor(optionsWidget()->findChild<QLineEdit*>("proxyPortLineEdit"), port);
}

void ZqMainUI::updateProxyControls()
{
    auto* box = optionsWidget()->findChild<QAbstractButton*>("enableProxyCheckBox");
    // The mark of the box decides about the rows, so without the box there is nothing to work from
    // and the rows are left as they are.
    if (box == nullptr) {
        return;
    }
    box->setEnabled(m_connectionOptionsEnabled && settingUnlocked("Network.ProxyEnabled"));
    // The rows look at the mark and not at whether the box is enabled, so a locked proxy switch
    // that is on still lets an unlocked address be edited. With no connection, the box checked,
    // the address locked and the port free, the address pair is grey and the port pair is open.
    const bool rows = m_connectionOptionsEnabled && box->isChecked();
    const bool address = rows && settingUnlocked("Network.ProxyAddress");
    const bool port = rows && settingUnlocked("Network.ProxyPort");
    // Label and field share one flag, so a row is never half enabled. A name that the page does
    // not have is skipped.
    for (const auto& entry :
         {std::make_pair("proxyAddressTextLabel", address), std::make_pair("proxyAddressLineEdit", address),
          std::make_pair("proxyPortTextLabel", port), std::make_pair("proxyPortLineEdit", port)}) {
        if (auto* widget = optionsWidget()->findChild<QWidget*>(entry.first)) {
            widget->setEnabled(entry.second);
        }
    }
}

// The argument is ignored because the mark is read from the box itself. A direct call therefore
// has to set the box first, as setProxyEnabled does.
void ZqMainUI::slotProxyEnabledToggled(bool)
{
    updateProxyControls();
}

void ZqMainUI::setSenderAudioEnabled(bool on)
{
    Ui_OptionsWidget* o = optionsForm();
    // The dependent controls follow the playback box as it was before this change.
    const bool wasChecked = o->audioSenderCheckBox->isChecked();
    o->audioSenderCheckBox->setToolTip(on ? tr("Click to mute playback") : tr("Click to enable playback"));
    for (QWidget* widget :
         {static_cast<QWidget*>(o->audioStereoCheckBox), static_cast<QWidget*>(o->audioQualityComboBox),
          static_cast<QWidget*>(o->audioQualityTextLabel)}) {
        widget->setEnabled(on && wasChecked);
    }
    o->audioFollowsFocusCheckBox->setEnabled(on);
    const QSignalBlocker blocker(o->audioSenderCheckBox);
    o->audioSenderCheckBox->setChecked(on);
}

// The stereo box and the quality row need playback to be on as well as allowed, while the
// follow-focus box depends on enabled alone. With enabled true and playback unchecked, only the
// playback and follow-focus boxes open.
void ZqMainUI::setAudioControlsEnabled(bool enabled)
{
    Ui_OptionsWidget* o = optionsForm();
    o->audioSenderCheckBox->setEnabled(enabled);
    const bool playing = enabled && o->audioSenderCheckBox->isChecked();
    for (QWidget* widget :
         {static_cast<QWidget*>(o->audioStereoCheckBox), static_cast<QWidget*>(o->audioQualityComboBox),
          static_cast<QWidget*>(o->audioQualityTextLabel)}) {
        widget->setEnabled(playing);
    }
    o->audioFollowsFocusCheckBox->setEnabled(enabled);
}

// Changes the playback box alone; stereo and quality are governed by their own setters and by
// setAudioControlsEnabled.
void ZqMainUI::setSenderAudioControlEnabled(bool enabled)
{
    optionsForm()->audioSenderCheckBox->setEnabled(enabled);
}

void ZqMainUI::setAudioFocusFollowsControlEnabled(bool enabled)
{
    optionsForm()->audioFollowsFocusCheckBox->setEnabled(enabled);
}

// Passing true while playback is unchecked disables the box, so a later permission cannot open it
// ahead of playback.
void ZqMainUI::setAudioStereoControlEnabled(bool enabled)
{
    Ui_OptionsWidget* o = optionsForm();
    o->audioStereoCheckBox->setEnabled(enabled && o->audioSenderCheckBox->isChecked());
}

void ZqMainUI::setAudioQualityControlEnabled(bool enabled)
{
    Ui_OptionsWidget* o = optionsForm();
    const bool on = enabled && o->audioSenderCheckBox->isChecked();
    o->audioQualityComboBox->setEnabled(on);
    o->audioQualityTextLabel->setEnabled(on);
}

void ZqMainUI::setSenderMicEnabled(bool on)
{
    QCheckBox* mic = optionsForm()->micSenderCheckBox;
    mic->setToolTip(on ? tr("Click to disable microphone") : tr("Click to enable microphone"));
    // No signal blocker is used here, so a mark that really changes is emitted as toggled; setting
    // the same value again emits nothing.
    mic->setChecked(on);
}

void ZqMainUI::setMicControlsEnabled(bool enabled)
{
    TELVANE_ASSERT_UI_THREAD();
    optionsForm()->micSenderCheckBox->setEnabled(enabled);
}

void ZqMainUI::setNetworkTimeoutEnabled(bool enabled)
{
    Ui_OptionsWidget* o = optionsForm();
    for (QWidget* widget :
         {static_cast<QWidget*>(o->generalTimeoutTextLabel), static_cast<QWidget*>(o->generalTimeoutSpinBox),
          static_cast<QWidget*>(o->warningTimeoutTextLabel), static_cast<QWidget*>(o->warningTimeoutSpinBox),
          static_cast<QWidget*>(o->securityTimeoutTextLabel), static_cast<QWidget*>(o->securityTimeoutSpinBox)}) {
        widget->setEnabled(enabled);
    }
}

// The argument reaches only the two buttons, so locking the setting closes both ways of changing
// the sequence: recording a new one and going back to the default.
void ZqMainUI::setHotkeysSetupModeSequenceEnabled(bool enabled)
{
    Ui_OptionsWidget* o = optionsForm();
    // The field is edited only through Set, which arms it.
    o->quasiModeLineEdit->setEnabled(false);
    o->createQuasiSequencePushButton->setEnabled(enabled);
    o->quasiDefaultPushButton->setEnabled(enabled);
}

void ZqMainUI::setColorizerEnabled(bool enabled)
{
    QCheckBox* colorizer = optionsForm()->colorizerCheckBox;
    if (enabled) {
        colorizer->setEnabled(true);
    } else {
        colorizer->hide();
    }
}

void ZqMainUI::setFileLoggingChecked(bool on)
{
    Ui_OptionsWidget* o = optionsForm();
    {
        // The mark is set before the rows are worked out, because the fields below read it back
        // from the box.
        const QSignalBlocker blocker(o->fileLoggingCheckBox);
        o->fileLoggingCheckBox->setChecked(on);
    }
    for (QWidget* label : {static_cast<QWidget*>(o->logFileTextLabel), static_cast<QWidget*>(o->fileSizeSpinTextLabel),
                           static_cast<QWidget*>(o->logLevelTextLabel)}) {
        label->setEnabled(on);
    }
    // The fields also need the logging box itself to be enabled. With on true under a locked box,
    // the labels look active but the values cannot be edited.
    const bool fields = o->fileLoggingCheckBox->isEnabled() && o->fileLoggingCheckBox->isChecked();
    for (QWidget* field : {static_cast<QWidget*>(o->logFileLineEdit), static_cast<QWidget*>(o->logfileSizeSpinBox),
                           static_cast<QWidget*>(o->logLevelCheckBox)}) {
        field->setEnabled(fields);
    }
}

namespace {

// A logging row changes only while logging is on.
void enableLoggingRow(Ui_OptionsWidget* o, QWidget* label, QWidget* field, bool enabled)
{
    // With logging off the call changes nothing in either direction, so the state that
    // setFileLoggingChecked gave the row stays.
    if (o->fileLoggingCheckBox->isChecked()) {
        label->setEnabled(enabled);
        field->setEnabled(enabled);
    }
}

} // namespace

void ZqMainUI::setLogFilenameEnabled(bool enabled)
{
    enableLoggingRow(optionsForm(), optionsForm()->logFileTextLabel, optionsForm()->logFileLineEdit, enabled);
}

void ZqMainUI::setMaxLogFileSizeEnabled(bool enabled)
{
    enableLoggingRow(optionsForm(), optionsForm()->fileSizeSpinTextLabel, optionsForm()->logfileSizeSpinBox, enabled);
}

void ZqMainUI::setLogLevelEnabled(bool enabled)
{
    enableLoggingRow(optionsForm(), optionsForm()->logLevelTextLabel, optionsForm()->logLevelCheckBox, enabled);
}

void ZqMainUI::setLoggingControlsEnabled(bool enabled)
{
    Ui_OptionsWidget* o = optionsForm();
    o->fileLoggingCheckBox->setEnabled(enabled);
    // Of the rows, only the level row is changed here, and only while logging is on. The restore
    // button follows enabled in both cases.
    if (o->fileLoggingCheckBox->isChecked()) {
        o->logLevelTextLabel->setEnabled(enabled);
        o->logLevelCheckBox->setEnabled(enabled);
    }
    o->restoreLoggingDefaultsPushButton->setEnabled(enabled);
}

void ZqMainUI::setLogLevel(const QString& level)
{
    QComboBox* levels = optionsForm()->logLevelCheckBox;
    // A whole-text match of the strings (MatchExactly would compare variants, with case).
    const int index = levels->findText(level, Qt::MatchFixedString);
    // A level with no row is logged and the selection stays, rather than being emptied by index
    // -1.
    if (index < 0) {
        LOG_ERROR("Didn't find requested log level in ZqMainUI::setLogLevel");
        return;
    }
    const QSignalBlocker blocker(levels);
    levels->setCurrentIndex(index);
}

void ZqMainUI::populateRemoteUSBHosts()
{
    QComboBox* senders = optionsForm()->selectSenderComboBox;
    const QSignalBlocker blocker(senders);
    senders->clear();
    // The count is asked again each time: the sessions may change while the list is made.
    for (int i = 0; m_director != nullptr && i < m_director->countAllSessions(); ++i) {
        senders->insertItem(i, m_director->sessionHostname(i).toLower());
    }
}

// Keeps the tooltips that the connection lock will cover and sorts the performance controls into
// their two groups. It must run before the first lock, or the lock text would be stored as the
// normal tooltip and come back after disconnecting.
void ZqMainUI::saveOptionTooltips()
{
    Ui_OptionsWidget* o = optionsForm();
    // Membership decides which switch can refuse a control: Experience.IsMutable for this group
    // and ImageCodec.IsMutable for the next. A control in neither set is opened or closed by its
    // caller's conditions alone.
    m_experienceControls = {o->adjustImageQualityCheckBox, o->minimumImageQualityTextLabel,
                            o->minimumImageQualitySpinBox, o->targetUpdateRateTextLabel, o->targetUpdateRateSpinBox};
    m_imageCodecControls = {o->boostCheckBox, o->fixedQualitySlider, o->fixedQualityTextLabel,
                            o->imageQualityMinTextLabel, o->imageQualityMaxTextLabel};
    for (QWidget* widget :
         {static_cast<QWidget*>(o->enableCredentialsCheckBox), static_cast<QWidget*>(o->enableClipboardCheckBox),
          static_cast<QWidget*>(o->reduceBandwidthCheckBox), static_cast<QWidget*>(o->tavixSwiftlaneCheckBox)}) {
        // The caption is the key, so two widgets with the same text would share one entry and the
        // later one would win.
        m_tooltips.insert(labelText(widget), widget->toolTip());
    }
    // Only the labels are saved; the fields beside them take the label's tooltip when the lock
    // ends.
    for (const char* name : {"proxyAddressTextLabel", "proxyPortTextLabel"}) {
        if (auto* widget = optionsWidget()->findChild<QWidget*>(name)) {
            m_tooltips.insert(labelText(widget), widget->toolTip());
        }
    }
    QRadioButton* choices[] = {o->noResolutionChangeRadioButton, o->matchReceiverResolutionRadioButton,
                               o->enableDisplayPropertiesRadioButton};
    // Per-session properties lock the whole group, so all three buttons explain that one reason
    // and their own tooltips are not kept.
    if (isPerSessionDisplay()) {
        for (QRadioButton* choice : choices) {
            choice->setToolTip(perSessionTooltip());
            m_tooltips.insert(choice->text(), perSessionTooltip());
        }
        return;
    }
    m_tooltips.insert(choices[0]->text(), choices[0]->toolTip());
    m_tooltips.insert(choices[1]->text(), choices[1]->toolTip());
    // The explanation replaces the button's own tooltip before the line below stores it, so the
    // stored text already gives the reason.
    if (!isGlobalDisplay()) {
        choices[2]->setToolTip(noDisplayPropertiesTooltip());
    }
    m_tooltips.insert(choices[2]->text(), choices[2]->toolTip());
}

// The passed state, not m_connected, selects the texts: false puts the lock text over the
// connection options, true brings back what saveOptionTooltips stored. Proxy widgets are looked up
// by name and may be null, so they go through setTip or a test of their own.
void ZqMainUI::changeConnectionOptionsTooltip(bool idle)
{
    Ui_OptionsWidget* o = optionsForm();
    QRadioButton* choices[] = {o->noResolutionChangeRadioButton, o->matchReceiverResolutionRadioButton,
                               o->enableDisplayPropertiesRadioButton};
    auto* proxyBox = optionsWidget()->findChild<QWidget*>("enableProxyCheckBox");
    auto* addressLabel = optionsWidget()->findChild<QWidget*>("proxyAddressTextLabel");
    auto* portLabel = optionsWidget()->findChild<QWidget*>("proxyPortTextLabel");
    auto* addressField = optionsWidget()->findChild<QWidget*>("proxyAddressLineEdit");
    auto* portField = optionsWidget()->findChild<QWidget*>("proxyPortLineEdit");
    const auto setTip = [](QWidget* widget, const QString& tip) {
        if (widget != nullptr) {
            widget->setToolTip(tip);
        }
    };
    if (!idle) {
        const QString locked = duringConnectionTooltip();
        for (QWidget* widget : {static_cast<QWidget*>(o->enableCredentialsCheckBox), static_cast<QWidget*>(choices[0]),
                                static_cast<QWidget*>(choices[1]), static_cast<QWidget*>(choices[2]),
                                static_cast<QWidget*>(o->enableClipboardCheckBox), proxyBox, addressLabel, portLabel,
                                addressField, portField}) {
            setTip(widget, locked);
        }
        // In directory or embedded mode the compression box keeps its present tooltip; only the
        // normal launcher marks it as locked by the connection.
        if (!isDirectoryOrEmbedded()) {
            o->reduceBandwidthCheckBox->setToolTip(locked);
        }
        return;
    }
    for (QWidget* widget :
         {static_cast<QWidget*>(o->enableCredentialsCheckBox), static_cast<QWidget*>(o->enableClipboardCheckBox),
          static_cast<QWidget*>(o->reduceBandwidthCheckBox), static_cast<QWidget*>(o->tavixSwiftlaneCheckBox),
          proxyBox}) {
        if (widget != nullptr) {
            // A caption without a stored entry yields an empty string, which removes the tooltip.
            widget->setToolTip(m_tooltips.value(labelText(widget)));
        }
    }
    if (addressLabel != nullptr) {
        setTip(addressLabel, m_tooltips.value(labelText(addressLabel)));
        // The field has no entry of its own, so it is given the label's text. The pair then
        // explains itself in the same words.
        setTip(addressField, m_tooltips.value(labelText(addressLabel)));
    }
    if (portLabel != nullptr) {
        setTip(portLabel, m_tooltips.value(labelText(portLabel)));
        setTip(portField, m_tooltips.value(labelText(portLabel)));
    }
    // The per-session reason outlasts the connection, so it replaces the connection text instead
    // of the normal tooltips.
    if (isPerSessionDisplay()) {
        for (QRadioButton* choice : choices) {
            choice->setToolTip(perSessionTooltip());
        }
        return;
    }
    choices[0]->setToolTip(m_tooltips.value(choices[0]->text()));
    choices[1]->setToolTip(m_tooltips.value(choices[1]->text()));
    // Global display properties are asked about again here, so the reason for a greyed button
    // shows even if the stored text says something else.
    choices[2]->setToolTip(isGlobalDisplay() ? m_tooltips.value(choices[2]->text()) : noDisplayPropertiesTooltip());
}

void ZqMainUI::setConnectionOptionsEnabled(bool enabled)
{
    TELVANE_ASSERT_UI_THREAD();
    Ui_OptionsWidget* o = optionsForm();
    o->enableCredentialsCheckBox->setEnabled(enabled);
    // The none button goes first and the two others follow, because their setters end with the
    // lock rule. If none came last, it would be opened again beside a locked choice that is
    // checked.
    setNoResolutionChangeStatus(enabled);
    setMatchReceiverResolutionEnabled(enabled);
    setUseDisplayPropertiesEnabled(enabled);
    // A locked clipboard setting leaves its box untouched in both directions, so the end of a
    // connection cannot open it.
    if (settingIsTrue("Clipboard.IsMutable")) {
        o->enableClipboardCheckBox->setEnabled(enabled);
    }
    // The flag must change before the call below, which reads it; in the other order the proxy
    // rows would show the previous state.
    m_connectionOptionsEnabled = enabled;
    updateProxyControls();
    enablePerformanceControl(o->tavixSwiftlaneCheckBox, enabled);
    enablePerformanceControl(o->reduceBandwidthCheckBox, enabled);
    // The tooltips go with the enabled states set above, so a greyed option says why and an opened
    // one gets its normal text back.
    changeConnectionOptionsTooltip(enabled);
}

// Brings the options back to idle without closing anything first. The display setters still apply
// their own switches and the per-session rule, so passing true here is a request and not a
// guarantee.
void ZqMainUI::restoreConnectionSettings()
{
    Ui_OptionsWidget* o = optionsForm();
    setNoResolutionChangeStatus(true);
    setMatchReceiverResolutionEnabled(true);
    setUseDisplayPropertiesEnabled(true);
    enablePerformanceControl(o->reduceBandwidthCheckBox, true);
    o->enableCredentialsCheckBox->setEnabled(true);
    changeConnectionOptionsTooltip(true);
    enablePerformanceControl(o->tavixSwiftlaneCheckBox, true);
    // Back to idle lifts the connection's hold, never a setting's own lock.
    m_connectionOptionsEnabled = true;
    updateProxyControls();
}

// Looks up the handler and runs one of its two steps: update shows a value, enable applies a
// permission. A false result leaves the widget step to the caller, either because the handler has
// no rule or because it lacks the step asked for. IsReduceBandwidthHandler, for example, handles
// an update here but returns false for enable.
bool ZqMainUI::applyHandlerValue(const QString& handler, bool enable, const QVariant& value)
{
    using Rule = std::function<void(ZqMainUI&, const QVariant&)>;
    struct Rules {
        Rule update;
        // The proxy handlers ignore the value in this step, since updateProxyControls works out
        // every state from the locks, the connection flag and the mark of the box.
        Rule enable;
    };
    // The handlers whose controls follow a rule of the panel; the others show their values as
    // their rows say.
    static const std::map<QString, Rules> rules = {
        {"IsMatchReceiverResolutionEnabledHandler",
         {[](ZqMainUI& p, const QVariant& v) { p.setMatchReceiverResolutionChecked(v.toBool()); },
          [](ZqMainUI& p, const QVariant& v) { p.setMatchReceiverResolutionEnabled(v.toBool()); }}},
        {"IsDisplayPropertiesEnabledHandler",
         {[](ZqMainUI& p, const QVariant& v) { p.setUseDisplayPropertiesChecked(v.toBool()); },
          [](ZqMainUI& p, const QVariant& v) { p.setUseDisplayPropertiesEnabled(v.toBool()); }}},
        {"IsReduceBandwidthHandler",
         {[](ZqMainUI& p, const QVariant& v) { p.setReduceBandwidthChecked(v.toBool()); }, nullptr}},
        {"ExperienceModeHandler",
         {[](ZqMainUI& p, const QVariant& v) { p.setExperienceMode(v.toString()); },
          [](ZqMainUI& p, const QVariant& v) { p.setExperienceModeControlsEnabled(v.toBool()); }}},
        {"ExperienceMinImageQualityHandler",
         {nullptr, [](ZqMainUI& p, const QVariant& v) { p.setExperienceMinImageQualityControlsEnabled(v.toBool()); }}},
        {"ExperienceMinUpdateRateHandler",
         {nullptr, [](ZqMainUI& p, const QVariant& v) { p.setExperienceMinUpdateRateControlsEnabled(v.toBool()); }}},
        {"ImageCodecQualityHandler",
         {nullptr, [](ZqMainUI& p, const QVariant& v) { p.setFixedImageQualityEnabled(v.toBool()); }}},
        {"ImageCodecIsMutableHandler",
         {nullptr, [](ZqMainUI& p, const QVariant& v) { p.setImageCodecMutableChangesEnabled(v.toBool()); }}},
        {"ImageCodecIsBoostEnabledHandler",
         {nullptr, [](ZqMainUI& p, const QVariant& v) { p.setBoostEnabled(v.toBool()); }}},
        {"AudioIsEnabledHandler",
         {[](ZqMainUI& p, const QVariant& v) { p.setSenderAudioEnabled(v.toBool()); },
          [](ZqMainUI& p, const QVariant& v) { p.setSenderAudioControlEnabled(v.toBool()); }}},
        {"AudioIsMutableHandler",
         {nullptr, [](ZqMainUI& p, const QVariant& v) { p.setAudioControlsEnabled(v.toBool()); }}},
        {"AudioIsInStereoHandler",
         {nullptr, [](ZqMainUI& p, const QVariant& v) { p.setAudioStereoControlEnabled(v.toBool()); }}},
        {"AudioQualityHandler",
         {nullptr, [](ZqMainUI& p, const QVariant& v) { p.setAudioQualityControlEnabled(v.toBool()); }}},
        {"AudioIsFollowsFocusEnabledHandler",
         {nullptr, [](ZqMainUI& p, const QVariant& v) { p.setAudioFocusFollowsControlEnabled(v.toBool()); }}},
        {"MicIsEnabledHandler", {[](ZqMainUI& p, const QVariant& v) { p.setSenderMicEnabled(v.toBool()); }, nullptr}},
        {"HotkeysSetupModeSequenceHandler",
         {nullptr, [](ZqMainUI& p, const QVariant& v) { p.setHotkeysSetupModeSequenceEnabled(v.toBool()); }}},
        {"LogIsFileLoggerEnabledHandler",
         {[](ZqMainUI& p, const QVariant& v) { p.setFileLoggingChecked(v.toBool()); }, nullptr}},
        {"LogFilenameHandler", {nullptr, [](ZqMainUI& p, const QVariant& v) { p.setLogFilenameEnabled(v.toBool()); }}},
        {"LogMaxFileSizeHandler",
         {nullptr, [](ZqMainUI& p, const QVariant& v) { p.setMaxLogFileSizeEnabled(v.toBool()); }}},
        {"LogLevelHandler",
         {[](ZqMainUI& p, const QVariant& v) { p.setLogLevel(v.toString()); },
          [](ZqMainUI& p, const QVariant& v) { p.setLogLevelEnabled(v.toBool()); }}},
        {"LogIsMutableHandler",
         {nullptr, [](ZqMainUI& p, const QVariant& v) { p.setLoggingControlsEnabled(v.toBool()); }}},
        {"NetworkProxyEnabledHandler",
         {[](ZqMainUI& p, const QVariant& v) { p.setProxyEnabled(v.toBool()); },
          [](ZqMainUI& p, const QVariant&) { p.updateProxyControls(); }}},
        {"NetworkProxyAddressHandler",
         {[](ZqMainUI& p, const QVariant& v) { p.setProxyAddress(v.toString()); },
          [](ZqMainUI& p, const QVariant&) { p.updateProxyControls(); }}},
        {"NetworkProxyPortHandler",
         {[](ZqMainUI& p, const QVariant& v) { p.setProxyPort(v.toString()); },
          [](ZqMainUI& p, const QVariant&) { p.updateProxyControls(); }}},
        {"StatsIsColorizerEnabledHandler",
         {nullptr, [](ZqMainUI& p, const QVariant& v) { p.setColorizerEnabled(v.toBool()); }}},
    };
    // Handler names are matched exactly, with case, so a renamed handler silently falls back to
    // the caller's plain handling.
    const auto rule = rules.find(handler);
    if (rule == rules.end()) {
        return false;
    }
    const Rule& step = enable ? rule->second.enable : rule->second.update;
    // A missing step is an empty function, and calling one would throw, so it is tested first.
    if (!step) {
        return false;
    }
    // The table is static and shared by every panel, so the steps capture nothing and receive the
    // panel they act on as an argument.
    step(*this, value);
    return true;
}

} // namespace Receiver
