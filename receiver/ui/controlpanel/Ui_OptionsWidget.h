#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

class CustomLineEdit;
class CustomSpinBox;
class QuasiLineEditReceiver;

// The settings pages: a side menu of eight page buttons beside a stack of eight scrollable pages
// holding every control of the options window. The members are the widgets and layouts by object
// name, which other code reaches them by; the form holds no logic. setupUi builds the whole tree
// into the widget it is given (Qt children of it; nothing is freed by the form) and retranslateUi
// gives every text through the translator in the context "OptionsWidget". UI thread only.
class Ui_OptionsWidget {
public:
    // Page indices of settingsStack; each side button's name ends in its page's index.
    enum Page { CONNECTION = 0, PERFORMANCE, AUDIO, NETWORK, HOTKEYS, LOGGING, STATISTICS, GESTURES, PAGE_COUNT };

    QGridLayout* gridLayout_15;
    QHBoxLayout* centralWidget;
    QVBoxLayout* menuLayout;
    QScrollArea* menu;
    QWidget* scrollAreaWidgetContents_9;
    QVBoxLayout* verticalLayout_6;
    QPushButton* settingsButton0;
    QPushButton* settingsButton1;
    QPushButton* settingsButton7;
    QPushButton* settingsButton2;
    QPushButton* settingsButton3;
    QPushButton* settingsButton4;
    QPushButton* settingsButton5;
    QPushButton* settingsButton6;
    QStackedWidget* settingsStack;

    // Page 0, Connection.
    QWidget* settingsPage0;
    QVBoxLayout* pageLayout0;
    QScrollArea* scrollArea;
    QWidget* scrollAreaWidgetContents;
    QVBoxLayout* verticalLayout_7;
    QLabel* generalLabel;
    QCheckBox* enableCredentialsCheckBox;
    QHBoxLayout* displayHorizontalLayout;
    QLabel* displayLabel;
    QLabel* displayInfoLabel;
    QRadioButton* noResolutionChangeRadioButton;
    QRadioButton* matchReceiverResolutionRadioButton;
    QRadioButton* enableDisplayPropertiesRadioButton;
    QCheckBox* enableAutoHideMenuAndDockCheckBox;
    QWidget* usbControls;
    QVBoxLayout* verticalLayout_11;
    QHBoxLayout* usbHorizontalLayout;
    QLabel* usbLabel;
    QCheckBox* enableUsbCheckBox;
    QHBoxLayout* horizontalLayout_4;
    QLabel* usbTargetTextLabel;
    QComboBox* selectSenderComboBox;
    QLabel* t15;
    QLabel* verificationComment;
    QHBoxLayout* horizontalLayout_11;
    QLabel* label;
    QComboBox* senderVerificationSetting;
    QHBoxLayout* horizontalLayout_5;
    QLabel* t02;
    QCheckBox* enableClipboardCheckBox;
    QLabel* statusLabelExtended;

    // Page 1, Performance.
    QWidget* settingsPage1;
    QVBoxLayout* pageLayout1;
    QScrollArea* scrollArea_2;
    QWidget* scrollAreaWidgetContents_2;
    QVBoxLayout* verticalLayout_5;
    QLabel* swiftlaneLabel;
    QLabel* lbTavixSwiftlane;
    QHBoxLayout* swiftlaneCheckboxHorizontalLayout;
    QCheckBox* tavixSwiftlaneCheckBox;
    QLabel* avcLabel;
    QLabel* lbAVC;
    QHBoxLayout* avcCheckboxHorizontalLayout;
    QCheckBox* reduceBandwidthCheckBox;
    QLabel* t03;
    QHBoxLayout* horizontalLayout_19;
    QLabel* fixedQualityTextLabel;
    QLabel* imageQualityMinTextLabel;
    QSlider* fixedQualitySlider;
    QLabel* imageQualityMaxTextLabel;
    QHBoxLayout* horizontalLayout_35;
    QCheckBox* boostCheckBox;
    QHBoxLayout* horizontalLayout_27;
    QCheckBox* adjustImageQualityCheckBox;
    QGridLayout* gridLayout_5;
    QLabel* minimumImageQualityTextLabel;
    CustomSpinBox* minimumImageQualitySpinBox;
    QLabel* targetUpdateRateTextLabel;
    CustomSpinBox* targetUpdateRateSpinBox;

    // Page 2, Audio.
    QWidget* settingsPage2;
    QVBoxLayout* pageLayout2;
    QScrollArea* scrollArea_3;
    QWidget* scrollAreaWidgetContents_3;
    QVBoxLayout* verticalLayout_2;
    QLabel* t06;
    QCheckBox* audioSenderCheckBox;
    QCheckBox* audioStereoCheckBox;
    QWidget* audioQualityWidget;
    QHBoxLayout* _4;
    QLabel* audioQualityTextLabel;
    QComboBox* audioQualityComboBox;
    QCheckBox* audioFollowsFocusCheckBox;
    QLabel* t01;
    QWidget* volumeWidget;
    QHBoxLayout* horizontalLayout_34;
    QLabel* label_2;
    QLabel* volumeSlider0;
    QSlider* volumeSlider;
    QLabel* volumeSlider100;
    QLabel* micLabel;
    QCheckBox* micSenderCheckBox;

    // Page 3, Network.
    QWidget* settingsPage3;
    QVBoxLayout* pageLayout3;
    QScrollArea* scrollArea_4;
    QWidget* scrollAreaWidgetContents_4;
    QVBoxLayout* verticalLayout;
    QLabel* t04;
    QGridLayout* gridLayout_3;
    QLabel* generalTimeoutTextLabel;
    CustomSpinBox* generalTimeoutSpinBox;
    QLabel* warningTimeoutTextLabel;
    CustomSpinBox* warningTimeoutSpinBox;
    QLabel* securityTimeoutTextLabel;
    CustomSpinBox* securityTimeoutSpinBox;
    QCheckBox* enableProxyCheckBox;
    QGridLayout* proxyGridLayout;
    QLabel* proxyAddressTextLabel;
    QLineEdit* proxyAddressLineEdit;
    QLabel* proxyPortTextLabel;
    QLineEdit* proxyPortLineEdit;

    // Page 4, Hotkeys.
    QWidget* settingsPage4;
    QVBoxLayout* pageLayout4;
    QScrollArea* scrollArea_5;
    QWidget* scrollAreaWidgetContents_5;
    QVBoxLayout* verticalLayout_3;
    QLabel* t09;
    QCheckBox* sendFirstKeyCheckBox;
    QCheckBox* mapCtrlAltEndCheckBox;
    QCheckBox* enableKeyRepeatCheckBox;
    QLabel* t13;
    QHBoxLayout* _2;
    QuasiLineEditReceiver* quasiModeLineEdit;
    QPushButton* createQuasiSequencePushButton;
    QPushButton* quasiDefaultPushButton;
    QLabel* t05;
    QLabel* shortcutText;

    // Page 5, Logging.
    QWidget* settingsPage5;
    QVBoxLayout* pageLayout5;
    QScrollArea* scrollArea_6;
    QWidget* scrollAreaWidgetContents_6;
    QVBoxLayout* verticalLayout_4;
    QLabel* t10;
    QCheckBox* fileLoggingCheckBox;
    QHBoxLayout* _32;
    QLabel* logFileTextLabel;
    CustomLineEdit* logFileLineEdit;
    QGridLayout* gridLayout_2;
    QLabel* logLevelTextLabel;
    QComboBox* logLevelCheckBox;
    QLabel* fileSizeSpinTextLabel;
    CustomSpinBox* logfileSizeSpinBox;
    QLabel* t11;
    QHBoxLayout* _30;
    QPushButton* clearLogPushButton;
    QPushButton* viewLogPushButton;
    QPushButton* restoreLoggingDefaultsPushButton;

    // Page 6, Statistics.
    QWidget* settingsPage6;
    QVBoxLayout* pageLayout6;
    QScrollArea* scrollArea_7;
    QWidget* scrollAreaWidgetContents_7;
    QGridLayout* gridLayout_12;
    QLabel* t12;
    QHBoxLayout* horizontalLayout_7;
    QGridLayout* gridLayout;
    QLabel* lbBandwidthReceived;
    QLabel* lbBwReceivedValue;
    QLabel* lbFramebufferUpdates;
    QLabel* lbFbUpdatesValue;
    QCheckBox* colorizerCheckBox;
    QLabel* swiftlaneLabelStats;
    QLabel* lbTavixSwiftlaneDescription;
    QHBoxLayout* swiftlaneStatsHorizontalLayout;
    QGridLayout* gridLayout_4;
    QLabel* lbCorrectedLoss;
    QLabel* lbCorrectedLossValue;
    QLabel* lbNetworkLoss;
    QLabel* lbNetworkLossValue;
    QLabel* lbPeakNetworkLoss;
    QLabel* lbPeakNetworkLossValue;

    // Page 7, Gestures.
    QWidget* settingsPage7;
    QVBoxLayout* pageLayout7;
    QScrollArea* scrollArea_8;
    QWidget* scrollAreaWidgetContents_8;
    QVBoxLayout* verticalLayout_8;
    QLabel* tabTitleTL;
    QHBoxLayout* horizontalLayout_23;
    QLabel* tutorialArrow;
    QPushButton* launchTutorialPB;
    QListWidget* gestureList;

    void setupUi(QWidget* OptionsWidget);
    void retranslateUi(QWidget* OptionsWidget);

private:
    void setupMenu(QWidget* top);
    void setupConnectionPage();
    void setupPerformancePage();
    void setupAudioPage();
    void setupNetworkPage();
    void setupHotkeysPage();
    void setupLoggingPage();
    void setupStatisticsPage();
    void setupGesturesPage();
    void retranslateConnectionAndPerformance();
    void retranslateAudioNetworkHotkeys();
    void retranslateLoggingStatisticsGestures();
};

namespace Ui {
class OptionsWidget : public Ui_OptionsWidget {};
} // namespace Ui
