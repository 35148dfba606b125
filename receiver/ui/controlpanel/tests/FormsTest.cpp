// The three forms as setupUi leaves them.
#include "receiver/globals/Globals.h"
#include "receiver/shell/Error.h"
#include "receiver/ui/controlpanel/QuasiLineEditReceiver.h"
#include "receiver/ui/controlpanel/Ui_AboutWindow.h"
#include "receiver/ui/controlpanel/Ui_ControlFormWidget.h"
#include "receiver/ui/controlpanel/Ui_OptionsWidget.h"

#include "receiver/ui/kit/CustomSpinBox.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

TEST(Forms, TheSettingsPagesStartAsTheFormDescribesThem)
{
    QWidget top;
    Ui_OptionsWidget form;
    form.setupUi(&top);
    EXPECT_EQ(top.objectName(), QString("OptionsWidget"));
    EXPECT_EQ(top.size(), QSize(787, 482));
    EXPECT_EQ(top.windowTitle(), QString("Settings"));
    EXPECT_EQ(form.settingsStack->count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(form.settingsStack->widget(i)->objectName(), QString("settingsPage%1").arg(i));
    }
    EXPECT_TRUE(form.settingsButton0->isChecked());
    EXPECT_EQ(form.settingsStack->currentIndex(), 0);
    EXPECT_EQ(form.senderVerificationSetting->currentText(), QString("Prompt to accept"));
    EXPECT_EQ(form.logLevelCheckBox->currentText(), QString("INFO"));
    EXPECT_EQ(form.logLevelCheckBox->count(), 5);
    EXPECT_TRUE(form.enableAutoHideMenuAndDockCheckBox->isHidden());
    EXPECT_TRUE(form.tavixSwiftlaneCheckBox->isChecked());
    EXPECT_TRUE(form.mapCtrlAltEndCheckBox->isChecked());
    EXPECT_TRUE(form.fileLoggingCheckBox->isChecked());
    EXPECT_FALSE(form.minimumImageQualitySpinBox->isEnabled());
    EXPECT_FALSE(form.targetUpdateRateSpinBox->isEnabled());

    struct Range {
        CustomSpinBox* box;
        int minimum, maximum, value;
    };
    for (const Range& r :
         {Range{form.minimumImageQualitySpinBox, 0, 100, 15}, Range{form.targetUpdateRateSpinBox, 1, 240, 60},
          Range{form.generalTimeoutSpinBox, 1, 3600, form.generalTimeoutSpinBox->value()},
          Range{form.logfileSizeSpinBox, 200, 10240, 1024}}) {
        EXPECT_EQ(r.box->minimum(), r.minimum) << r.box->objectName().toStdString();
        EXPECT_EQ(r.box->maximum(), r.maximum) << r.box->objectName().toStdString();
        EXPECT_EQ(r.box->value(), r.value) << r.box->objectName().toStdString();
    }
    EXPECT_EQ(form.logfileSizeSpinBox->suffix(), QString(" KB"));
    EXPECT_EQ(form.fixedQualitySlider->value(), 65);
    EXPECT_EQ(form.fixedQualitySlider->maximum(), 100);
    EXPECT_EQ(form.clearLogPushButton->shortcut(), QKeySequence("Alt+R"));
    // Texts that end in a blank keep it.
    EXPECT_EQ(form.audioSenderCheckBox->toolTip(), QString("Enables audio stream from the Sender "));
    EXPECT_EQ(form.micSenderCheckBox->toolTip(), QString("Enables microphone audio stream to the Sender "));
    EXPECT_EQ(form.lbCorrectedLoss->text(), QString("Current network loss with Tavix Swiftlane: "));
    EXPECT_TRUE(form.shortcutText->text().endsWith("Fit the Receiver window to the Sender desktop "));
    EXPECT_EQ(form.lbBwReceivedValue->text(), QString("---"));
    EXPECT_EQ(form.audioQualityComboBox->itemText(2), QString("High (44 KHz CD Quality)"));
    // The menu order is not the page order.
    EXPECT_EQ(form.verticalLayout_6->itemAt(2)->widget(), form.settingsButton7);
}

TEST(Forms, TheLauncherAndAboutFormsStartOnTheirFirstPage)
{
    QWidget launcher;
    Ui::ControlFormWidget form;
    form.setupUi(&launcher);
    EXPECT_EQ(launcher.objectName(), QString("ControlFormWidget"));
    EXPECT_EQ(launcher.windowTitle(), QString("Arvenic Farlume Software"));
    EXPECT_EQ(form.stackedWidget->currentIndex(), 0);
    EXPECT_TRUE(form.homePB->isChecked());
    EXPECT_FALSE(form.disconnectPB->isEnabled());
    EXPECT_TRUE(form.connectPB->isEnabled());
    for (QPushButton* icon : {form.optionsPB, form.aboutPB, form.helpPB, form.feedbackPB}) {
        EXPECT_TRUE(icon->text().isEmpty());
        EXPECT_EQ(icon->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(icon->size(), QSize(30, 30));
    }
    EXPECT_EQ(form.connectPB->toolTip(), QString("Connects to hostname"));

    QWidget aboutTop;
    Ui_AboutWindow about;
    about.setupUi(&aboutTop);
    EXPECT_EQ(aboutTop.windowTitle(), QString("Form"));
    EXPECT_TRUE(about.aboutButton0->isChecked());
    EXPECT_EQ(about.aboutPages->currentIndex(), 0);
    about.aboutButton1->setChecked(true);
    EXPECT_FALSE(about.aboutButton0->isChecked()) << "the three buttons exclude each other";
}

TEST(Forms, TheSequenceFieldRecordsUntilTheFirstKeyIsReleased)
{
    QuasiLineEditReceiver field;
    QString entered;
    QObject::connect(&field, &QuasiLineEditReceiver::signalQuasiSequenceEntered,
                     [&](const QString& sequence) { entered = sequence; });
    field.setText("LShift Down, Space Down, Space Up");
    field.slotCreateQuasiSequence();
    QKeyEvent ctrlDown(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QKeyEvent spaceDown(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::ControlModifier);
    QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    for (QKeyEvent* event : {&ctrlDown, &spaceDown, &spaceUp, &ctrlUp}) {
        QCoreApplication::sendEvent(&field, event);
    }
    EXPECT_EQ(entered, QString("LCtrl Down, Space Down, Space Up"));
    EXPECT_FALSE(field.isRecording());

    // Only the first key pressed and let go: too short; the sequence of before comes back and is
    // published again (the message box is off here).
    Receiver::Globals::isShowGuiDialogs = false;
    entered.clear();
    field.slotCreateQuasiSequence();
    QCoreApplication::sendEvent(&field, &ctrlDown);
    QCoreApplication::sendEvent(&field, &ctrlUp);
    EXPECT_EQ(entered, QString("LCtrl Down, Space Down, Space Up"));
    EXPECT_EQ(field.text(), QString("LCtrl Down, Space Down, Space Up"));
    EXPECT_FALSE(field.isRecording());
    Receiver::Globals::isShowGuiDialogs = true;
}

TEST(Forms, MidEntryErrorCodesShowTheirTableEntries)
{
    const std::pair<int, int> table[] = {{18, 14}, {19, 15}, {20, 16}, {21, 17},
                                         {22, 18}, {23, 19}, {17, -1}, {24, -1}};
    for (const auto& row : table) {
        EXPECT_EQ(QuasiLineEditReceiver::errorIdFor(row.first), row.second) << row.first;
    }
    EXPECT_EQ(Receiver::Error::getErrorString(14).toStdString(), "Setup Mode hotkey sequence too short.");
    EXPECT_EQ(Receiver::Error::getErrorString(17).toStdString(),
              "A space may only be entered after Ctrl, Alt or Shift is pressed");
}

} // namespace
