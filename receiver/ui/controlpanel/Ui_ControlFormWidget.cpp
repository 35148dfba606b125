/*
 * Builds the launcher window's form. setupUi lays out a column with the header above a stacked
 * widget, calls setupHeader and setupLauncherPage to fill them, sets the texts and then connects
 * slots by name. The order is fixed by shared members: mainLayout must exist before setupHeader
 * adds to it, and stackedWidget before setupLauncherPage adds the page. Small helpers create named
 * widgets, rows and stretches. Layouts and spacers made without a parent are owned once they are
 * added to another layout, and the page once the stack takes it.
 */
#include "Ui_ControlFormWidget.h"

#include "ControlPanelStyle.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSpacerItem>

namespace {

// Qt's own upper limit for a widget's side, 2^24 - 1, so setting it as maximum means no limit.
constexpr int MAX = 16777215;

// A null parent is allowed, as for the launcher page, but the caller must then hand the widget to
// a container that owns it. The object name is what style sheet selectors and connectSlotsByName
// go by.
template <typename W> W* make(QWidget* parent, const char* name)
{
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QHBoxLayout* row(const char* name)
{
    auto* layout = new QHBoxLayout;
    layout->setObjectName(QString::fromLatin1(name));
    return layout;
}

// Expanding in width: two of these around a widget share the free space and so centre it.
QSpacerItem* hSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QSpacerItem* vSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// With NoFocus the icon can be clicked but is skipped by the Tab key and does not take the focus
// from the host field.
QPushButton* headerIcon(QWidget* parent, const char* name)
{
    auto* button = make<QPushButton>(parent, name);
    button->setFixedSize(QSize(30, 30));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The context and the English text together are the lookup key, so editing a text here loses its
// existing translations. With no translation installed the text comes back as it is.
QString tr(const char* text)
{
    return QCoreApplication::translate("ControlFormWidget", text);
}

} // namespace

void Ui_ControlFormWidget::setupUi(QWidget* ControlFormWidget)
{
    if (ControlFormWidget->objectName().isEmpty()) {
        ControlFormWidget->setObjectName(QStringLiteral("ControlFormWidget"));
    }
    ControlFormWidget->resize(572, 277);
    ControlFormWidget->setMinimumSize(QSize(0, 0));
    ControlFormWidget->setMaximumSize(QSize(MAX, MAX));
    ControlFormWidget->setStyleSheet(ControlPanelStyle::launcher());
    gridLayout = new QGridLayout(ControlFormWidget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout = new QVBoxLayout;
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    mainLayout->setSpacing(0);
    mainLayout->setSizeConstraint(QLayout::SetMaximumSize);
    const QMargins margins = mainLayout->contentsMargins();
    mainLayout->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());

    setupHeader(ControlFormWidget);
    stackedWidget = make<QStackedWidget>(ControlFormWidget, "stackedWidget");
    stackedWidget->setEnabled(true);
    setupLauncherPage();
    mainLayout->addWidget(stackedWidget);
    gridLayout->addLayout(mainLayout, 0, 0, 1, 1);

    // Runs after both parts are built, as it dereferences their widgets.
    retranslateUi(ControlFormWidget);
    stackedWidget->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(ControlFormWidget);
}

// Fills the bar from left to right: home button, small connection button, breadcrumb, a stretch,
// then the four icons. Needs mainLayout, to which it adds the finished bar.
void Ui_ControlFormWidget::setupHeader(QWidget* form)
{
    mainHeader = make<QWidget>(form, "mainHeader");
    mainHeader->setFixedHeight(50);
    horizontalLayout_4 = new QHBoxLayout(mainHeader);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setSpacing(0);
    horizontalLayout_4->setContentsMargins(14, 0, 0, 0);
    homePB = make<QPushButton>(mainHeader, "homePB");
    homePB->setMinimumHeight(20);
    homePB->setMaximumHeight(50);
    homePB->setFocusPolicy(Qt::NoFocus);
    homePB->setCheckable(true);
    // Starts checked because the form opens on the launcher page, index 0 of the stack.
    homePB->setChecked(true);
    // A widget's own style sheet wins over the one inherited from the form where both set the same
    // property.
    homePB->setStyleSheet(QStringLiteral("QPushButton{border:none;border-image:url();font-size:24px;}"
                                         "QPushButton:hover,QPushButton:focus{color:#000;}"));
    horizontalLayout_4->addWidget(homePB);
    connectionToolTip = make<QPushButton>(mainHeader, "connectionToolTip");
    connectionToolTip->setMinimumSize(QSize(8, 8));
    connectionToolTip->setMaximumSize(QSize(20, 20));
    connectionToolTip->setFocusPolicy(Qt::NoFocus);
    connectionToolTip->setCheckable(false);
    horizontalLayout_4->addWidget(connectionToolTip);
    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    // 5 pixels here and the label's minimum height of 45 add up to the header's fixed 50; a change
    // to one needs a change to the others.
    verticalLayout->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Fixed));
    breadcrumbLabel = make<QLabel>(mainHeader, "breadcrumbLabel");
    breadcrumbLabel->setMinimumSize(QSize(120, 45));
    // The left 9 pixels of the image become the label's left border, 9 wide and so not stretched
    // sideways, while the rest is stretched behind the text.
    breadcrumbLabel->setStyleSheet(
        QStringLiteral("QLabel{color:#000;border-image:url(:buttons/breadcrombie) 0 0 0 9;border-left-width:9px;"
                       "padding-left:7px;background:transparent;}"));
    verticalLayout->addWidget(breadcrumbLabel);
    horizontalLayout_4->addLayout(verticalLayout);
    horizontalLayout_4->addItem(hSpacer());
    optionsPB = headerIcon(mainHeader, "optionsPB");
    // Options and about stay pressed after a click, so they can show a lasting state; help and
    // feedback act once per click.
    optionsPB->setCheckable(true);
    aboutPB = headerIcon(mainHeader, "aboutPB");
    aboutPB->setCheckable(true);
    aboutPB->setChecked(false);
    helpPB = headerIcon(mainHeader, "helpPB");
    helpPB->setCheckable(false);
    feedbackPB = headerIcon(mainHeader, "feedbackPB");
    for (QPushButton* button : {optionsPB, aboutPB, helpPB, feedbackPB}) {
        horizontalLayout_4->addWidget(button);
    }
    mainLayout->addWidget(mainHeader);
}

// Stacks the rows from top to bottom between two vertical stretches, with the status and tutorial
// bars below the second one and so at the bottom. Spacers kept in members can be resized later
// with changeSize, after which the layout has to be invalidated to take notice.
void Ui_ControlFormWidget::setupLauncherPage()
{
    page = make<QWidget>(nullptr, "page");
    verticalLayout_2 = new QVBoxLayout(page);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2->addItem(vSpacer());

    horizontalLayout = row("horizontalLayout");
    labelRowLeftSpacer = hSpacer();
    horizontalLayout->addItem(labelRowLeftSpacer);
    connectTL = make<QLabel>(page, "connectTL");
    connectTL->setMinimumWidth(40);
    connectTL->setMaximumHeight(20);
    horizontalLayout->addWidget(connectTL);
    remoteComputerToolTip = make<QPushButton>(page, "remoteComputerToolTip");
    remoteComputerToolTip->setMaximumSize(QSize(20, 20));
    remoteComputerToolTip->setFocusPolicy(Qt::NoFocus);
    remoteComputerToolTip->setCheckable(false);
    horizontalLayout->addWidget(remoteComputerToolTip);
    horizontalLayout->addItem(hSpacer());
    verticalLayout_2->addLayout(horizontalLayout);

    horizontalLayout_3 = row("horizontalLayout_3");
    hostRowLeftSpacer = hSpacer();
    horizontalLayout_3->addItem(hostRowLeftSpacer);
    inputComboBox = make<QComboBox>(page, "inputComboBox");
    inputComboBox->setMinimumSize(QSize(150, 40));
    inputComboBox->setMaximumHeight(40);
    // Lets the user type a host name that is not in the list.
    inputComboBox->setEditable(true);
    inputComboBox->setFocusPolicy(Qt::StrongFocus);
    horizontalLayout_3->addWidget(inputComboBox);
    connectPB = make<QPushButton>(page, "connectPB");
    connectPB->setFixedSize(QSize(130, 40));
    connectPB->setEnabled(true);
    horizontalLayout_3->addWidget(connectPB);
    hostRowRightSpacer = hSpacer();
    horizontalLayout_3->addItem(hostRowRightSpacer);
    verticalLayout_2->addLayout(horizontalLayout_3);

    // A widget instead of a bare layout, so the whole directory row can be shown or hidden with
    // one call.
    directoryWidget = make<QWidget>(page, "directoryWidget");
    DirectoryModeLayout = new QHBoxLayout(directoryWidget);
    DirectoryModeLayout->setObjectName(QStringLiteral("DirectoryModeLayout"));
    const QMargins margins = DirectoryModeLayout->contentsMargins();
    // The sides are 0 so that the spacers at both ends alone set the distance from the edges.
    DirectoryModeLayout->setContentsMargins(0, 10, 0, margins.bottom());
    directoryRowLeftSpacer = hSpacer();
    DirectoryModeLayout->addItem(directoryRowLeftSpacer);
    changePB = make<QPushButton>(directoryWidget, "changePB");
    changePB->setFixedSize(QSize(95, 40));
    DirectoryModeLayout->addWidget(changePB);
    DirectoryModeLayout->addItem(hSpacer());
    connectAllPB = make<QPushButton>(directoryWidget, "connectAllPB");
    connectAllPB->setFixedSize(QSize(130, 40));
    DirectoryModeLayout->addWidget(connectAllPB);
    disconnectPB = make<QPushButton>(directoryWidget, "disconnectPB");
    disconnectPB->setFixedSize(QSize(130, 40));
    // Disabled from the start; whoever tracks the connections has to enable it.
    disconnectPB->setEnabled(false);
    DirectoryModeLayout->addWidget(disconnectPB);
    directoryRowRightSpacer = hSpacer();
    DirectoryModeLayout->addItem(directoryRowRightSpacer);
    verticalLayout_2->addWidget(directoryWidget);
    verticalLayout_2->addItem(vSpacer());

    statusWidget = make<QWidget>(page, "statusWidget");
    statusWidget->setFixedHeight(30);
    horizontalLayout_6 = new QHBoxLayout(statusWidget);
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    horizontalLayout_6->setContentsMargins(20, 0, 10, 0);
    footerMessage = make<QLabel>(statusWidget, "footerMessage");
    // The label grows to fill the bar, which leaves the 23 pixel wide preloader at the right end.
    footerMessage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    horizontalLayout_6->addWidget(footerMessage);
    preloader = make<QLabel>(statusWidget, "preloader");
    preloader->setFixedSize(QSize(23, 24));
    horizontalLayout_6->addWidget(preloader);
    verticalLayout_2->addWidget(statusWidget);

    tutorialContainer = make<QWidget>(page, "tutorialContainer");
    tutorialContainer->setFixedHeight(50);
    horizontalLayout_5 = new QHBoxLayout(tutorialContainer);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    TutorialHorizontalLayout = row("TutorialHorizontalLayout");
    TutorialHorizontalLayout->setContentsMargins(14, 0, 0, 0);
    tutorialArrow = make<QLabel>(tutorialContainer, "tutorialArrow");
    tutorialArrow->setFixedSize(QSize(10, 10));
    TutorialHorizontalLayout->addWidget(tutorialArrow);
    launchTutorialPB = make<QPushButton>(tutorialContainer, "launchTutorialPB");
    TutorialHorizontalLayout->addWidget(launchTutorialPB);
    launchTutorialBoldPB = make<QPushButton>(tutorialContainer, "launchTutorialBoldPB");
    TutorialHorizontalLayout->addWidget(launchTutorialBoldPB);
    TutorialHorizontalLayout->addItem(hSpacer());
    horizontalLayout_5->addLayout(TutorialHorizontalLayout);
    verticalLayout_2->addWidget(tutorialContainer);

    ButtonTemplateLayout = row("ButtonTemplateLayout");
    // These two carry complete looks, with images for the normal, hover, pressed and disabled
    // states, in style sheets of their own. The loop below limits them to one pixel and takes them
    // out of the Tab order, so they exist in the form without taking visible room.
    connect_ph = make<QPushButton>(page, "connect_ph");
    disconnect_ph = make<QPushButton>(page, "disconnect_ph");
    connect_ph->setStyleSheet(QStringLiteral(
        "QPushButton{border-image:url(:buttons/primary-button) 10 10 10 10;border-width:10px;padding-left:15px;"
        "padding-right:15px;}"
        "QPushButton:hover,QPushButton:focus{border-image:url(:buttons/primary-button-hover) 10 10 10 10;}"
        "QPushButton:pressed{border-image:url(:buttons/primary-button-pressed) 10 10 10 10;}"
        "QPushButton:disabled{border-image:url(:buttons/primary-button-disabled) 10 10 10 10;}"));
    disconnect_ph->setStyleSheet(
        QStringLiteral("QPushButton{color:#FFF;border-image:url(:buttons/disconnect) 10 10 10 10;border-width:10px;"
                       "padding-left:15px;padding-right:15px;}"
                       "QPushButton:hover,QPushButton:focus{border-image:url(:buttons/disconnect-hover) 10 10 10 10;}"
                       "QPushButton:pressed{border-image:url(:buttons/disconnect-pressed) 10 10 10 10;}"
                       "QPushButton:disabled{border-image:url(:buttons/primary-button-disabled) 10 10 10 10;}"));
    for (QPushButton* button : {connect_ph, disconnect_ph}) {
        button->setMaximumSize(QSize(1, 1));
        button->setFocusPolicy(Qt::NoFocus);
        ButtonTemplateLayout->addWidget(button);
    }
    verticalLayout_2->addLayout(ButtonTemplateLayout);
    // The stack takes ownership here, and the page becomes index 0 because it is the first one
    // added.
    stackedWidget->addWidget(page);
}

// May be called again when the language changes. That also empties the labels cleared here, so a
// message standing in footerMessage is gone afterwards and has to be set again.
void Ui_ControlFormWidget::retranslateUi(QWidget* ControlFormWidget)
{
    ControlFormWidget->setWindowTitle(tr("Arvenic Farlume Software"));
    homePB->setText(tr("Connection"));
    connectionToolTip->setToolTip(tr("Text"));
    connectionToolTip->setText(QString());
    breadcrumbLabel->setText(tr("Settings"));
    optionsPB->setToolTip(tr("Displays advanced options"));
    optionsPB->setText(QString());
    aboutPB->setToolTip(tr("Displays version and product information"));
    aboutPB->setText(QString());
    helpPB->setToolTip(tr("Displays User Guide"));
    helpPB->setText(QString());
    feedbackPB->setToolTip(tr("Opens a Farlume feedback webpage"));
    feedbackPB->setText(QString());
    connectTL->setText(tr("Remote Computer"));
    remoteComputerToolTip->setToolTip(tr("Text"));
    remoteComputerToolTip->setText(QString());
    connectPB->setToolTip(tr("Connects to hostname"));
    connectPB->setText(tr("Connect"));
    changePB->setToolTip(tr("Choose another directory file"));
    changePB->setText(tr("Change..."));
    connectAllPB->setToolTip(tr("Connects to all hostnames listed on the Directory File"));
    connectAllPB->setText(tr("Connect All"));
    disconnectPB->setToolTip(tr("Disconnects from all hostnames"));
    disconnectPB->setText(tr("Disconnect All"));
    footerMessage->setText(QString());
    preloader->setText(QString());
    tutorialArrow->setText(QString());
    launchTutorialPB->setText(tr("Verson 7.0 is ready for Windows 8 touch devices."));
    launchTutorialBoldPB->setText(tr("See what's new."));
    connect_ph->setText(tr("PushButton"));
    disconnect_ph->setText(tr("PushButton"));
}
