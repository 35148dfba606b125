// The 56 handlers as the director owns them, over the real settings table and the real settings
// pages of a control panel window.
#include "receiver/ui/handlers/SettingHandlers.h"
#include "receiver/ui/handlers/ReceiverHandlers.h"

#include "receiver/director/contract/testing/RecordingUIDirector.h"
#include "receiver/ui/controlpanel/QuasiLineEditReceiver.h"
#include "receiver/ui/controlpanel/Ui_OptionsWidget.h"
#include "receiver/ui/controlpanel/testing/ControlFormDouble.h"
#include "receiver/ui/kit/CustomSpinBox.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "utilities/Log/testing/LogCapture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using Receiver::HandlerAction;
using Receiver::HandlerOccasion;
using Receiver::HandlerRow;
using Receiver::HandlerStep;
using Receiver::UserProperties;
using Utilities::IProperty;

namespace {

struct Event {
    int number;
    HandlerAction action;
    QVariant value;
};

class SettingHandlersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        PropertiesGlobalAccessor::Initialize(m_table);
        m_director.controlPanel = &m_panel;
        m_handlers = std::make_unique<Receiver::SettingHandlers>(m_director);
        m_handlers->setObserver([this](const HandlerRow& row, HandlerAction action, const QVariant& value) {
            m_events.push_back({row.number, action, value});
        });
    }
    void TearDown() override
    {
        m_handlers.reset();
        PropertiesGlobalAccessor::ClearInstance();
    }

    void activate()
    {
        m_handlers->connectProperties();
        m_handlers->connectSettingsPages(m_panel.optionsWidget());
    }

    Utilities::QProperty& property(const char* key) { return *m_table->getQProperty(key); }
    QWidget* control(const HandlerRow& row) const
    {
        return m_panel.optionsWidget()->findChild<QWidget*>(QString::fromLatin1(row.control));
    }
    std::vector<Event> eventsOf(int number, HandlerAction action) const
    {
        std::vector<Event> found;
        for (const Event& event : m_events) {
            if (event.number == number && event.action == action) {
                found.push_back(event);
            }
        }
        return found;
    }
    static void drain() { QCoreApplication::sendPostedEvents(); }

    std::shared_ptr<UserProperties> m_table = std::make_shared<UserProperties>();
    ControlFormDouble m_panel;
    Receiver::Testing::RecordingUIDirector m_director;
    std::unique_ptr<Receiver::SettingHandlers> m_handlers;
    std::vector<Event> m_events;
};

// A reported value in the key's own text.
QString text(const QVariant& value)
{
    if (value.userType() == QMetaType::Bool) {
        return value.toBool() ? "1" : "0";
    }
    if (value.userType() == qMetaTypeId<WindowMode>()) {
        return QString::fromStdString(Cxx::getParser<WindowMode>().toString(value.value<WindowMode>()));
    }
    return value.toString();
}

// A value of the key's type that differs from its default and that its control can show, and a
// second one for the change made in the control.
struct Values {
    QString outside;
    QString fromUi;
};

Values valuesFor(const HandlerRow& row)
{
    static const std::map<std::string, Values> special = {
        {"Network.Certificate.VerificationPolicy", {"Deny", "Accept"}},
        {"Experience.Mode", {"AdjustImageQuality", "FixedImageQuality"}},
        {"Experience.MinImageQuality", {"40", "41"}},
        {"Experience.MinUpdateRate", {"50", "51"}},
        {"Audio.Quality", {"2", "0"}},
        {"Usb.ActiveSession", {"1", "3"}},
        {"Network.Timeout.Error", {"5000", "7000"}},
        {"Network.Timeout.Warning", {"4000", "3000"}},
        {"Network.Timeout.Dialog", {"9000", "8000"}},
        {"Network.ProxyAddress", {"proxy.example", "10.0.0.8"}},
        {"Network.ProxyPort", {"3128", "8080"}},
        {"Hotkeys.SetupModeSequence", {"LCtrl Down, Space Down, Space Up", "LAlt Down, Space Down, Space Up"}},
        {"Clipboard.FilterString", {"|1|", "|13|"}},
        {"Log.Filename", {"/tmp/telvane-test/one.log", "/tmp/telvane-test/two.log"}},
        {"Log.MaxFileSize", {"2048", "4096"}},
        {"Log.Level", {"WARN", "ERROR"}},
        {"ImageCodec.Quality", {"30", "31"}},
        {"MaxImageUpdateRequests", {"7", "8"}},
        {"ParentProcessId", {"42", "43"}},
        {"AuthenticatorId", {"card", "token"}},
        {"WindowMode", {"fullscreen", "borderless"}},
    };
    auto found = special.find(row.key);
    if (found != special.end()) {
        return found->second;
    }
    const bool current = UserProperties::get<bool>(row.key);
    return {current ? "0" : "1", current ? "1" : "0"};
}

// What a user's change of the control looks like to the handler: the control's own signal.
void changeControl(QWidget* widget, const HandlerRow& row, const QString& value)
{
    using K = Receiver::ControlKind;
    switch (row.kind) {
    case K::Check:
    case K::ExperienceMode:
        if (qobject_cast<QRadioButton*>(widget) != nullptr && value == "0") {
            // A checked radio button is left by choosing another one.
            widget->parentWidget()->findChild<QRadioButton*>("noResolutionChangeRadioButton")->click();
            break;
        }
        qobject_cast<QAbstractButton*>(widget)->setChecked(value == "1" || value == "AdjustImageQuality");
        break;
    case K::Number:
        widget->setProperty("value", value.toInt() / row.scale);
        break;
    case K::ComboIndex:
        QMetaObject::invokeMethod(widget, "activated", Q_ARG(int, value.toInt()));
        break;
    case K::ComboText:
        QMetaObject::invokeMethod(widget, "activated", Q_ARG(QString, value));
        break;
    case K::VerificationPolicy:
        qobject_cast<QComboBox*>(widget)->setCurrentIndex(value == "Accept" ? 0 : value == "Prompt" ? 1 : 2);
        break;
    case K::Path:
        qobject_cast<QLineEdit*>(widget)->setText(value);
        break;
    case K::Text:
        // The sequence field reports a finished entry; a plain field reports each edit.
        if (widget->metaObject()->indexOfSignal("signalQuasiSequenceEntered(QString)") >= 0) {
            QMetaObject::invokeMethod(widget, "signalQuasiSequenceEntered", Q_ARG(QString, value));
        } else {
            qobject_cast<QLineEdit*>(widget)->setText(value);
        }
        break;
    default:
        break;
    }
}

// What the control shows, in the key's terms.
QString shown(QWidget* widget, const HandlerRow& row)
{
    using K = Receiver::ControlKind;
    switch (row.kind) {
    case K::Check:
        return qobject_cast<QAbstractButton*>(widget)->isChecked() ? "1" : "0";
    case K::ExperienceMode:
        return qobject_cast<QAbstractButton*>(widget)->isChecked() ? "AdjustImageQuality" : "FixedImageQuality";
    case K::Number:
        return QString::number(widget->property("value").toInt() * row.scale);
    case K::ComboIndex:
        return QString::number(qobject_cast<QComboBox*>(widget)->currentIndex());
    case K::ComboText:
        return qobject_cast<QComboBox*>(widget)->currentText();
    case K::VerificationPolicy:
        return QStringList{"Accept", "Prompt", "Deny"}.value(qobject_cast<QComboBox*>(widget)->currentIndex());
    case K::Path:
        return QDir::fromNativeSeparators(qobject_cast<QLineEdit*>(widget)->text());
    case K::Text:
        return qobject_cast<QLineEdit*>(widget)->text();
    default:
        return QString();
    }
}

TEST_F(SettingHandlersTest, EveryKeyReachesItsHandlerAndControlAndEveryControlReachesItsKey)
{
    activate();
    ASSERT_EQ(m_handlers->count(), 56u);
    // The USB target list is filled by the control panel from the sessions; give it some hosts.
    auto* senders = m_panel.optionsWidget()->findChild<QComboBox*>("selectSenderComboBox");
    senders->addItems({"a", "b", "c", "d"});
    for (const HandlerRow& row : Receiver::handlerTable()) {
        SCOPED_TRACE(row.className);
        ASSERT_NE(m_handlers->handler(row.number), nullptr);
        if (row.getter[0] != '\0') {
            EXPECT_EQ(m_handlers->handler(QString::fromLatin1(row.getter)), m_handlers->handler(row.number));
        }
        if (row.hasMutabilityKey()) {
            ASSERT_NE(m_table->getQProperty(row.mutabilityKey), nullptr) << row.mutabilityKey;
            auto& mutability = *m_table->getQProperty(row.mutabilityKey);
            const bool mutableNow = mutability.slotGetValueAsBool();
            m_events.clear();
            mutability.setValue(mutableNow ? "0" : "1", IProperty::CODE);
            drain();
            const auto enabled = eventsOf(row.number, HandlerAction::Enable);
            ASSERT_EQ(enabled.size(), 1u) << row.mutabilityKey;
            EXPECT_EQ(enabled[0].value.toBool(), !mutableNow);
            if (row.hasControl()) {
                EXPECT_EQ(control(row)->isEnabled(), !mutableNow);
            }
            // Back as it was, so that a group's switch leaves its members changeable.
            mutability.setValue(mutableNow ? "1" : "0", IProperty::CODE);
            drain();
        }
        if (!row.hasKey()) {
            continue;
        }
        ASSERT_NE(m_table->getQProperty(row.key), nullptr) << row.key;
        property(row.key).setMutable(true, IProperty::CODE);
        drain();
        const Values values = valuesFor(row);
        m_events.clear();
        property(row.key).setValue(values.outside.toStdString(), IProperty::CODE);
        drain();
        auto domain = eventsOf(row.number, HandlerAction::Domain);
        ASSERT_EQ(domain.size(), 1u) << row.key;
        EXPECT_EQ(text(domain[0].value), values.outside);
        EXPECT_EQ(property(row.key).getSource(), IProperty::CODE) << "nothing was written back";
        QWidget* widget = row.hasControl() ? control(row) : nullptr;
        // This platform has no USB channel: its controls stay unchecked and their list unfilled.
        const bool usb = row.number == Receiver::UsbIsEnabledHandler::NUMBER ||
                         row.number == Receiver::UsbActiveSessionHandler::NUMBER;
        if (widget != nullptr && row.kind != Receiver::ControlKind::Enable) {
            if (usb) {
                EXPECT_EQ(shown(widget, row), "0");
            } else {
                EXPECT_EQ(shown(widget, row), values.outside);
            }
            changeControl(widget, row, values.fromUi);
        } else if (row.handlerSlot[0] != '\0') {
            // A menu's signal, or a display window's own mode change, reaches the handler by name.
            const QByteArray slot = QByteArray(row.handlerSlot).left(QByteArray(row.handlerSlot).indexOf('('));
            if (row.type == Receiver::HandlerValueType::WindowMode) {
                QMetaObject::invokeMethod(m_handlers->handler(row.number), slot, Q_ARG(WindowMode, borderless));
            } else {
                QMetaObject::invokeMethod(m_handlers->handler(row.number), slot, Q_ARG(bool, values.fromUi == "1"));
            }
        } else {
            continue;
        }
        EXPECT_EQ(property(row.key).slotGetValueAsQString(), values.fromUi) << row.key;
        EXPECT_EQ(property(row.key).getSource(), IProperty::USER_INTERACTION);
        drain();
        domain = eventsOf(row.number, HandlerAction::Domain);
        // The menu bar's scaling and a window's own mode change are written with the setting's
        // signals held back: the window they came from has switched already, the others stay.
        if (row.number == Receiver::ScalingHandler::NUMBER || row.number == Receiver::WindowModeHandler::NUMBER) {
            EXPECT_EQ(domain.size(), 1u) << "a quiet write does not come back";
            continue;
        }
        ASSERT_EQ(domain.size(), 2u) << "the stored value came back once";
        EXPECT_EQ(text(domain[1].value), values.fromUi);
    }
}

TEST_F(SettingHandlersTest, TheInitialSyncShowsTheValuesAndWritesNothingBack)
{
    property("Audio.IsInStereo").setValue("0", IProperty::CODE);
    property("Log.Level").setValue("ERROR", IProperty::CODE);
    property("Network.Timeout.Error").setValue("12000", IProperty::CODE);
    property("Hotkeys.IsSendCtrlAltEndAsCtrlAltDeleteEnabled").setValue("0", IProperty::CODE);
    drain();
    activate();
    m_handlers->applyInitialSync();
    drain();
    Ui_OptionsWidget& form = *m_panel.optionsForm();
    EXPECT_FALSE(form.audioStereoCheckBox->isChecked());
    EXPECT_EQ(form.logLevelCheckBox->currentText(), QString("ERROR"));
    EXPECT_EQ(form.generalTimeoutSpinBox->value(), 12);
    EXPECT_FALSE(form.mapCtrlAltEndCheckBox->isChecked());
    for (const HandlerRow& row : Receiver::handlerTable()) {
        if (row.hasKey()) {
            EXPECT_NE(property(row.key).getSource(), IProperty::USER_INTERACTION) << row.key;
        }
    }
}

TEST_F(SettingHandlersTest, TheInitialSyncAndTheReapplicationsRunInTheirOrder)
{
    activate();
    const auto replay = [this](const std::function<void()>& run) {
        m_events.clear();
        run();
        std::vector<HandlerStep> steps;
        for (const Event& event : m_events) {
            if (event.action == HandlerAction::Domain) {
                steps.push_back({event.number, HandlerStep::P});
            } else if (event.action == HandlerAction::Enable) {
                steps.push_back({event.number, HandlerStep::M});
            }
        }
        return steps;
    };
    // The keys in the order the settings must be applied: connection and display, the performance
    // page in its dependency order, the remaining pages, and the three rows of no page.
    const std::vector<std::string> syncKeys = {"Network.Certificate.VerificationPolicy",
                                               "IsAlwaysPromptCredentialsEnabled",
                                               "IsGlobalImageUpdateEnabled",
                                               "IsMatchReceiverResolutionEnabled",
                                               "UseDisplayProperties",
                                               "AutoHideMenuAndDock",
                                               "Experience.IsMutable",
                                               "ImageCodec.IsMutable",
                                               "ImageCodec.Quality",
                                               "ImageCodec.IsBoostEnabled",
                                               "ImageCodec.IsH264Enabled",
                                               "Network.TavixSwiftlane.Enabled",
                                               "Experience.MinImageQuality",
                                               "Experience.MinUpdateRate",
                                               "Experience.Mode"};
    const std::vector<HandlerStep> sync = replay([this] { m_handlers->applyInitialSync(); });
    std::vector<std::string> firstKeys;
    for (const HandlerStep& step : sync) {
        const HandlerRow& row = Receiver::handlerRow(step.number);
        const std::string key = row.hasKey() ? row.key : row.mutabilityKey;
        if (firstKeys.empty() || firstKeys.back() != key) {
            firstKeys.push_back(key);
        }
    }
    ASSERT_GE(firstKeys.size(), syncKeys.size());
    EXPECT_EQ(std::vector<std::string>(firstKeys.begin(), firstKeys.begin() + syncKeys.size()), syncKeys);
    EXPECT_EQ(firstKeys.back(), "AuthenticatorId");
    EXPECT_EQ(sync, Receiver::initialSyncSteps()) << "each handler's P before its M";
    for (int absent : {29, 30, 45, 46, 47}) {
        for (const HandlerStep& step : sync) {
            EXPECT_NE(step.number, absent) << "no initial sync for " << Receiver::handlerRow(absent).className;
        }
    }

    using S = HandlerStep;
    EXPECT_EQ(replay([this] { m_handlers->reapply(HandlerOccasion::SessionActivated); }),
              (std::vector<HandlerStep>{{22, S::P}, {18, S::M}, {3, S::P}, {6, S::P}, {7, S::P}}));
    EXPECT_EQ(replay([this] { m_handlers->reapply(HandlerOccasion::UsbSessionCreated); }),
              (std::vector<HandlerStep>{{20, S::M}, {21, S::M}, {21, S::P}, {22, S::M}, {22, S::P}}));
    EXPECT_EQ(replay([this] { m_handlers->reapply(HandlerOccasion::SessionDisconnected); }),
              (std::vector<HandlerStep>{{20, S::M}, {21, S::M}, {22, S::M}}));
    EXPECT_EQ(replay([this] { m_handlers->reapply(HandlerOccasion::ClipboardSessionCreated); }),
              (std::vector<HandlerStep>{{35, S::M}, {36, S::P}, {36, S::M}, {37, S::P}, {37, S::M}}));
    const auto connected = replay([this] { m_handlers->reapply(HandlerOccasion::SessionConnected); });
    ASSERT_EQ(connected.size(), 15u);
    EXPECT_EQ(connected.front(), (HandlerStep{48, S::M}));
    EXPECT_EQ(connected.back(), (HandlerStep{22, S::M}));
}

TEST_F(SettingHandlersTest, DeactivationKeepsOnlyTheFourRowsThatOutliveIt)
{
    activate();
    m_handlers->disconnectProperties();
    for (const HandlerRow& row : Receiver::handlerTable()) {
        if (!row.hasKey()) {
            continue;
        }
        const Values values = valuesFor(row);
        property(row.key).setValue(values.outside.toStdString(), IProperty::CODE);
    }
    drain();
    std::vector<int> reached;
    for (const Event& event : m_events) {
        if (event.action == HandlerAction::Domain) {
            reached.push_back(event.number);
        }
    }
    EXPECT_EQ(reached, (std::vector<int>{4, 5, 8, 53}));
}

TEST_F(SettingHandlersTest, WithoutAudioTheAudioControlsReachNoHandler)
{
    m_handlers->connectProperties();
    m_handlers->connectSettingsPages(m_panel.optionsWidget(), false);
    m_panel.optionsForm()->audioStereoCheckBox->setChecked(true);
    m_panel.optionsForm()->enableClipboardCheckBox->setChecked(true);
    m_panel.optionsForm()->enableClipboardCheckBox->setChecked(false);
    EXPECT_EQ(property("Audio.IsInStereo").getSource(), IProperty::DEFAULT);
    EXPECT_EQ(property("Clipboard.IsEnabled").getSource(), IProperty::USER_INTERACTION);
}

TEST_F(SettingHandlersTest, ARefusedValueIsLoggedAndTheSettingStaysAndDefaultsAreRestored)
{
    Utilities::Testing::LogCapture log;
    activate();
    property("Experience.Mode").setValue("AdjustBandwidth", IProperty::CODE);
    drain();
    QMetaObject::invokeMethod(m_handlers->handler(Receiver::ExperienceModeHandler::NUMBER), "slotUiHandler",
                              Q_ARG(QString, QString("Sideways")));
    EXPECT_EQ(log.linesWith("ExperienceModeHandler::updateProperty - invalid experience mode Sideways").size(), 1u);
    EXPECT_EQ(property("Experience.Mode").getValue(), "AdjustBandwidth");
    EXPECT_EQ(property("Experience.Mode").getSource(), IProperty::CODE);

    // The restore button brings the four logging keys back to their defaults.
    property("Log.Level").setValue("ERROR", IProperty::CODE);
    property("Log.MaxFileSize").setValue("300", IProperty::CODE);
    m_panel.optionsForm()->restoreLoggingDefaultsPushButton->click();
    EXPECT_EQ(property("Log.Level").getValue(), property("Log.Level").getDefaultValue());
    EXPECT_EQ(property("Log.MaxFileSize").getValue(), property("Log.MaxFileSize").getDefaultValue());
}

} // namespace
