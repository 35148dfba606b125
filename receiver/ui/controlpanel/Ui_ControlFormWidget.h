#pragma once

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

// The launcher form: the header bar (home, breadcrumb, options, about, help, feedback) over the
// stacked area whose first page is the launcher page (remote computer field, connect, the directory
// buttons, the footer and the tutorial bar). Members by object name; no logic. setupUi builds the
// form on the widget it is given, retranslateUi sets the texts in the context "ControlFormWidget".
// UI thread only.
class Ui_ControlFormWidget {
public:
    QGridLayout* gridLayout;
    QVBoxLayout* mainLayout;
    QWidget* mainHeader;
    QHBoxLayout* horizontalLayout_4;
    QPushButton* homePB;
    QPushButton* connectionToolTip;
    QVBoxLayout* verticalLayout;
    QLabel* breadcrumbLabel;
    QPushButton* optionsPB;
    QPushButton* aboutPB;
    QPushButton* helpPB;
    QPushButton* feedbackPB;
    QStackedWidget* stackedWidget;
    QWidget* page;
    QVBoxLayout* verticalLayout_2;
    QHBoxLayout* horizontalLayout;
    // The spacers at the outer ends of the launcher page's rows, which a window may narrow into
    // margins. The label row's right spacer, the directory row's middle one and the tutorial bar's
    // fill the rest of their rows and have no names.
    QSpacerItem* labelRowLeftSpacer;
    QSpacerItem* hostRowLeftSpacer;
    QSpacerItem* hostRowRightSpacer;
    QSpacerItem* directoryRowLeftSpacer;
    QSpacerItem* directoryRowRightSpacer;
    QLabel* connectTL;
    QPushButton* remoteComputerToolTip;
    QHBoxLayout* horizontalLayout_3;
    QComboBox* inputComboBox;
    QPushButton* connectPB;
    QWidget* directoryWidget;
    QHBoxLayout* DirectoryModeLayout;
    QPushButton* changePB;
    QPushButton* connectAllPB;
    QPushButton* disconnectPB;
    QWidget* statusWidget;
    QHBoxLayout* horizontalLayout_6;
    QLabel* footerMessage;
    QLabel* preloader;
    QWidget* tutorialContainer;
    QHBoxLayout* horizontalLayout_5;
    QHBoxLayout* TutorialHorizontalLayout;
    QLabel* tutorialArrow;
    QPushButton* launchTutorialPB;
    QPushButton* launchTutorialBoldPB;
    QHBoxLayout* ButtonTemplateLayout;
    QPushButton* connect_ph;
    QPushButton* disconnect_ph;

    void setupUi(QWidget* ControlFormWidget);
    void retranslateUi(QWidget* ControlFormWidget);

private:
    void setupHeader(QWidget* form);
    void setupLauncherPage();
};

namespace Ui {
class ControlFormWidget : public Ui_ControlFormWidget {};
} // namespace Ui
