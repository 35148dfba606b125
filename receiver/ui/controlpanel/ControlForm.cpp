#include "ControlForm.h"

#include "IDebugPanelPages.h"
#include "QuasiLineEditReceiver.h"
#include "Ui_AboutWindow.h"
#include "Ui_OptionsWidget.h"

#include "receiver/globals/Globals.h"
#include "receiver/shell/DebugControlPanel.h"
#include "receiver/shell/LoggingManager.h"
#include "receiver/shell/ReceiverProgramInfo.h"
#include "receiver/ui/kit/CustomLineEdit.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/kit/Theme.h"
#include "receiver/ui/logviewer/LogfileViewer.h"

#include "utilities/Log/LogStream.h"

#include <QAbstractTransition>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMovie>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QSignalMapper>
#include <QSignalTransition>
#include <QState>

QSize ControlForm::LAUNCHER_SIZE(689, 250);
const QSize ControlForm::SETTINGS_SIZE(689, 450);
const QString ControlForm::BUTTON_PREFIX = QStringLiteral("settingsButton");
const QString ControlForm::PRELOADER_STRING = QStringLiteral(":/icons/preloader");

namespace {

constexpr int MAX_SIZE = 16777215;
constexpr int SIZE_ANIMATION_MS = 200;

// The number a button's object name carries: its digits read as one decimal number, 0 for none.
int buttonNumber(const QObject* button)
{
    QString digits = button->objectName();
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]*")));
    return digits.toInt();
}

QList<QPushButton*> numberedButtons(const QWidget* root, const QString& prefix)
{
    const QRegularExpression pattern(prefix + QStringLiteral("[0-9]*"));
    QList<QPushButton*> buttons;
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (pattern.match(button->objectName()).hasMatch()) {
            buttons << button;
        }
    }
    return buttons;
}

QIcon programIcon()
{
    QPixmap* icon = Receiver::ReceiverProgramInfo::Instance()->getIcon();
    return icon != nullptr ? QIcon(*icon) : QIcon();
}

} // namespace

ControlForm::ControlForm(TavixMainWindow* hostWindow, Qt::WindowFlags flags)
    : QWidget(hostWindow, flags), m_hostWindow(hostWindow)
{
    m_host = hostWindow != nullptr ? static_cast<QWidget*>(hostWindow) : this;
    setupUi(this);
    fixLauncherSize();
    setWindowIcon(programIcon());
    aboutSetup();
    settingsSetup();
    setupFooter();
    setupStateMachine();
    setTooltipText();
    hookDebugPanel();
}

ControlForm::~ControlForm()
{
    releaseDebugPanel();
    // While the settings are detached their two transitions belong to no state, so no state
    // deletes them.
    for (QAbstractTransition* edge :
         {static_cast<QAbstractTransition*>(m_homeToSettings), static_cast<QAbstractTransition*>(m_infoToSettings)}) {
        if (edge != nullptr && edge->sourceState() == nullptr) {
            delete edge;
        }
    }
    if (m_detachedDialog) {
        // The dialog is not ours to keep, but the pages in it are.
        disconnect(m_detachedDialog.data(), nullptr, this, nullptr);
        m_optionsWidget->setParent(nullptr);
        delete m_detachedDialog.data();
    }
    if (m_optionsWidget->parent() == nullptr) {
        delete m_optionsWidget;
    }
    delete m_optionsForm;
    delete m_aboutForm;
}

void ControlForm::aboutSetup()
{
    m_aboutWidget = new QWidget;
    m_aboutForm = new Ui_AboutWindow;
    m_aboutForm->setupUi(m_aboutWidget);
    stackedWidget->addWidget(m_aboutWidget);
    mapTabsToPages(numberedButtons(m_aboutWidget, QStringLiteral("aboutButton")), m_aboutForm->aboutPages);

    Receiver::ReceiverProgramInfo* info = Receiver::ReceiverProgramInfo::Instance();
    m_aboutForm->aboutTextEdit->setText(info->getProductName() + QLatin1Char('\n') + info->getReceiverVersion() +
                                        QLatin1Char('\n') + QCoreApplication::translate("ControlForm", "Build Date:") +
                                        QLatin1Char(' ') + info->getDateCode() + QStringLiteral("\n\n") +
                                        info->getCopyright());
    m_aboutForm->licenseTextEdit->setText(info->getLicense());
    m_aboutForm->privacyTextEdit->setHtml(info->getPrivacyStatement());
    m_aboutForm->privacyTextEdit->setOpenExternalLinks(true);
}

void ControlForm::settingsSetup()
{
    m_optionsWidget = new QWidget;
    m_optionsForm = new Ui_OptionsWidget;
    m_optionsForm->setupUi(m_optionsWidget);
    stackedWidget->addWidget(m_optionsWidget);
    m_settingsMapper = mapTabsToPages(numberedButtons(m_optionsWidget, BUTTON_PREFIX), m_optionsForm->settingsStack);
    m_optionsWidget->setWindowIcon(programIcon());
    connect(m_optionsForm->createQuasiSequencePushButton, &QPushButton::clicked, m_optionsForm->quasiModeLineEdit,
            &QuasiLineEditReceiver::slotCreateQuasiSequence);
    connect(m_optionsForm->viewLogPushButton, &QPushButton::clicked, this, &ControlForm::slotViewLogFile);
    connect(m_optionsForm->clearLogPushButton, &QPushButton::clicked, this, &ControlForm::slotClearLogFile);
    // A log file named on the Logging page is taken up once the person leaves the field.
    connect(m_optionsForm->logFileLineEdit, &QLineEdit::editingFinished, this,
            [] { Receiver::LoggingManager::Instance()->slotReinitializeLogging(); });
}

void ControlForm::slotViewLogFile()
{
    if (!Receiver::Globals::isShowGuiDialogs) {
        return;
    }
    Receiver::LogfileViewer* viewer = Receiver::LogfileViewer::Instance();
    // Before the first View Log the viewer has no file, so reloading can wait for it.
    static const QMetaObject::Connection reload =
        connect(Receiver::LoggingManager::Instance(), &Receiver::LoggingManager::signalLogSettingsChanged, viewer,
                &Receiver::LogfileViewer::slotReloadLogfile);
    viewer->slotSetLogfilePath(m_optionsForm->logFileLineEdit->text());
    viewer->slotShowLogfileViewer();
}

void ControlForm::slotClearLogFile()
{
    Receiver::LogfileViewer::clearLogFile();
}

QSignalMapper* ControlForm::mapTabsToPages(const QList<QPushButton*>& buttons, QStackedWidget* stack)
{
    auto* mapper = new QSignalMapper(this);
    for (QPushButton* button : buttons) {
        connect(button, SIGNAL(clicked()), mapper, SLOT(map()));
        mapper->setMapping(button, buttonNumber(button));
    }
    connect(mapper, SIGNAL(mapped(int)), stack, SLOT(setCurrentIndex(int)));
    return mapper;
}

void ControlForm::setupFooter()
{
    m_preloader = new QMovie(PRELOADER_STRING, QByteArray(), this);
    preloader->setMovie(m_preloader);
    tutorialContainer->hide();
}

void ControlForm::setupStateMachine()
{
    auto* settings = new QState(&m_machine);
    m_homeState = new QState(&m_machine);
    m_infoState = new QState(&m_machine);
    const QSize launcher = LAUNCHER_SIZE;
    const QSize wide = SETTINGS_SIZE;

    const auto common = [&](QState* state, bool home, int index, bool options, bool about) {
        state->assignProperty(breadcrumbLabel, "visible", !home);
        state->assignProperty(connectionToolTip, "visible", home);
        state->assignProperty(stackedWidget, "currentIndex", index);
        state->assignProperty(homePB, "checked", home);
        state->assignProperty(optionsPB, "checked", options);
        state->assignProperty(aboutPB, "checked", about);
        state->assignProperty(helpPB, "checked", false);
    };
    const auto resizable = [&](QState* state) {
        for (QWidget* target : {m_host, static_cast<QWidget*>(this)}) {
            state->assignProperty(target, "minimumHeight", launcher.height());
            state->assignProperty(target, "maximumHeight", MAX_SIZE);
            state->assignProperty(target, "minimumWidth", launcher.width());
            state->assignProperty(target, "maximumWidth", MAX_SIZE);
        }
        state->assignProperty(this, "size", wide);
        state->assignProperty(m_host, "size", wide);
    };
    common(m_homeState, true, 0, false, false);
    m_homeState->assignProperty(m_host, "size", launcher);
    common(settings, false, 2, true, false);
    settings->assignProperty(breadcrumbLabel, "text", QCoreApplication::translate("ControlForm", "Settings"));
    resizable(settings);
    common(m_infoState, false, 1, false, true);
    m_infoState->assignProperty(breadcrumbLabel, "text", QCoreApplication::translate("ControlForm", "Info"));
    resizable(m_infoState);

    connect(m_homeState, &QState::propertiesAssigned, this, [this] {
        homePB->setFocus(Qt::OtherFocusReason);
        fixLauncherSize();
    });
    connect(settings, &QState::propertiesAssigned, this, &ControlForm::allowTabScroll);
    connect(optionsPB, &QPushButton::clicked, this, &ControlForm::disableTabScroll);

    const auto transition = [this](QState* from, QObject* sender, const char* signal, QState* to) {
        QSignalTransition* edge = from->addTransition(sender, signal, to);
        auto* animation = new QPropertyAnimation(m_host, "size", this);
        animation->setDuration(SIZE_ANIMATION_MS);
        animation->setEasingCurve(QEasingCurve::Linear);
        edge->addAnimation(animation);
        return edge;
    };
    m_homeToSettings = transition(m_homeState, optionsPB, SIGNAL(clicked()), settings);
    transition(m_homeState, this, SIGNAL(reactiveSettings()), settings);
    transition(m_homeState, aboutPB, SIGNAL(clicked()), m_infoState);
    transition(settings, optionsPB, SIGNAL(clicked()), m_homeState);
    transition(settings, aboutPB, SIGNAL(clicked()), m_infoState);
    transition(settings, homePB, SIGNAL(clicked()), m_homeState);
    transition(settings, this, SIGNAL(resetToHome()), m_homeState);
    m_infoToSettings = transition(m_infoState, optionsPB, SIGNAL(clicked()), settings);
    transition(m_infoState, aboutPB, SIGNAL(clicked()), m_homeState);
    transition(m_infoState, homePB, SIGNAL(clicked()), m_homeState);
    transition(m_infoState, this, SIGNAL(resetToHome()), m_homeState);
    transition(m_infoState, this, SIGNAL(reactiveSettings()), settings);

    m_machine.setInitialState(m_homeState);
    m_machine.start();
}

void ControlForm::setTooltipText()
{
    const QString paragraph =
        QStringLiteral("<p style=\"font-family:'%1';\">%2</p>").arg(Theme::StyleSheet::fontFamily());
    const auto tr = [](const char* text) { return QCoreApplication::translate("ControlForm", text); };
    connectionToolTip->setToolTip(paragraph.arg(
        QStringLiteral("<b>%1</b> %2<br><br><b>%3</b> %4<br><br>%5")
            .arg(tr("User permissions to Access Computer:"),
                 tr("Rights to access a remote computer are required; your IT administrator may grant them."),
                 tr("Same Network Requirement:"),
                 tr("The local (Receiver) device must be on the same network as the remote computer (Sender device). "
                    "Personal devices must be configured for your organization's network by your IT administrator."),
                 tr("You may need to log in through your enterprise VPN before connecting."))));
    remoteComputerToolTip->setToolTip(paragraph.arg(
        QStringLiteral("%1<br><br><b>%2</b> %3<br><br><b>%4</b> %5<br><br>%6")
            .arg(tr("You need the IP address or the host name of the remote computer to use the Farlume software."),
                 tr("IP Address:"), tr("The address is found in the network properties of the remote computer."),
                 tr("Hostname:"),
                 tr("An IT administrator can create host names that describe a remote computer and its use."),
                 tr("Consult your organization's IT administrator or the Farlume User Guide."))));
}

void ControlForm::fixLauncherSize()
{
    if (m_hostWindow != nullptr) {
        m_hostWindow->setFixedSize(LAUNCHER_SIZE);
    } else {
        m_host->setFixedSize(LAUNCHER_SIZE);
    }
    setFixedSize(LAUNCHER_SIZE);
}

void ControlForm::setHotkeysSettings()
{
    m_optionsForm->settingsButton4->click();
}

void ControlForm::setPerformanceSettings()
{
    m_optionsForm->settingsButton1->click();
}

void ControlForm::raiseOptionsWidget()
{
    if (m_optionsWidget->isVisible()) {
        m_optionsWidget->activateWindow();
    } else {
        m_optionsWidget->show();
    }
    m_optionsWidget->raise();
}

void ControlForm::showDetachedSettings(QWidget* window)
{
    if (m_optionsWidget->parent() == stackedWidget) {
        homePB->click();
        m_homeState->removeTransition(m_homeToSettings);
        m_infoState->removeTransition(m_infoToSettings);
        connect(optionsPB, &QPushButton::clicked, this, &ControlForm::slotDetachedOptionsClicked);
        detachOptionsWidget(window);
    }
    raiseOptionsWidget();
}

void ControlForm::detachOptionsWidget(QWidget* window)
{
    stackedWidget->removeWidget(m_optionsWidget);
    auto* dialog = new QDialog(window);
    m_detachedDialog = dialog;
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    dialog->setMinimumSize(LAUNCHER_SIZE);
    dialog->resize(SETTINGS_SIZE);
    layout->addWidget(m_optionsWidget);
    connect(dialog, &QDialog::finished, this, &ControlForm::slotSettingsDialogClosed);
    dialog->show();
}

void ControlForm::reparentOptionsWidget()
{
    if (m_detachedDialog && m_detachedDialog->isVisible()) {
        // Closing finishes the dialog, which comes back here; the parent test below makes that
        // second pass harmless.
        m_detachedDialog->close();
    }
    if (m_optionsWidget->parent() == stackedWidget) {
        return;
    }
    stackedWidget->addWidget(m_optionsWidget);
    m_homeState->addTransition(m_homeToSettings);
    m_infoState->addTransition(m_infoToSettings);
    disconnect(optionsPB, &QPushButton::clicked, this, &ControlForm::slotDetachedOptionsClicked);
}

void ControlForm::slotDetachedOptionsClicked()
{
    reparentOptionsWidget();
    emit reactiveSettings();
}

void ControlForm::slotSettingsDialogClosed(int)
{
    reparentOptionsWidget();
    if (m_detachedDialog) {
        m_detachedDialog->deleteLater();
    }
    m_detachedDialog.clear();
}

void ControlForm::allowTabScroll()
{
    m_optionsForm->menu->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ControlForm::disableTabScroll()
{
    m_optionsForm->menu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ControlForm::setFooterMessage(const QString& message)
{
    footerMessage->setText(message);
}

void ControlForm::removeTutorial()
{
    tutorialContainer->hide();
}

void ControlForm::show()
{
    QWidget::show();
    activateWindow();
    emit onShow();
}

void ControlForm::closeEvent(QCloseEvent* event)
{
    emit windowClosed(event);
}

void ControlForm::addPage(const QString& caption, QWidget* page)
{
    if (page == nullptr) {
        LOG_ERROR("ControlForm::addPage - settings page \"" << caption << "\" has no widget; not added");
        return;
    }
    QPushButton* model = m_optionsForm->settingsButton0;
    auto* button = new QPushButton(caption, m_optionsWidget);
    // Named after the index its page gets, so that the name and the page agree even after pages
    // that were not the last were removed.
    const int number = m_optionsForm->settingsStack->count();
    button->setObjectName(BUTTON_PREFIX + QString::number(number));
    button->setSizePolicy(model->sizePolicy());
    button->setMinimumSize(model->minimumSize());
    button->setMaximumSize(model->maximumSize());
    button->setFocusPolicy(model->focusPolicy());
    button->setIconSize(model->iconSize());
    button->setCheckable(model->isCheckable());
    button->setAutoExclusive(model->autoExclusive());
    button->setChecked(false);
    QVBoxLayout* menu = m_optionsForm->verticalLayout_6;
    menu->insertWidget(menu->count() - 1, button);
    m_optionsForm->settingsStack->addWidget(page);
    connect(button, SIGNAL(clicked()), m_settingsMapper, SLOT(map()));
    m_settingsMapper->setMapping(button, buttonNumber(button));
    auto previous = m_pages.find(caption);
    if (previous != m_pages.end()) {
        m_replaced.emplace_back(caption, previous->second);
    }
    m_pages[caption] = DynamicPage{button, page};
}

void ControlForm::removePage(const QString& caption, QWidget* page)
{
    auto found = m_pages.find(caption);
    if (found != m_pages.end() && (page == nullptr || found->second.page.data() == page)) {
        const DynamicPage entry = found->second;
        m_pages.erase(found);
        dropPage(entry);
        renumberPages();
        return;
    }
    if (page == nullptr) {
        return;
    }
    for (auto it = m_replaced.begin(); it != m_replaced.end(); ++it) {
        if (it->first == caption && it->second.page.data() == page) {
            const DynamicPage entry = it->second;
            m_replaced.erase(it);
            dropPage(entry);
            renumberPages();
            return;
        }
    }
}

void ControlForm::dropPage(const DynamicPage& entry)
{
    if (QPushButton* button = entry.button.data()) {
        m_settingsMapper->removeMappings(button);
        delete button;
    }
    delete entry.page.data();
}

void ControlForm::renumberPages()
{
    const auto renumber = [this](const DynamicPage& entry) {
        if (!entry.button || !entry.page) {
            return;
        }
        const int index = m_optionsForm->settingsStack->indexOf(entry.page.data());
        if (index < 0) {
            return;
        }
        entry.button->setObjectName(BUTTON_PREFIX + QString::number(index));
        m_settingsMapper->removeMappings(entry.button.data());
        m_settingsMapper->setMapping(entry.button.data(), index);
    };
    for (const auto& entry : m_pages) {
        renumber(entry.second);
    }
    for (const auto& entry : m_replaced) {
        renumber(entry.second);
    }
}

QPushButton* ControlForm::menuButton(const QString& caption) const
{
    auto found = m_pages.find(caption);
    return found != m_pages.end() ? found->second.button.data() : nullptr;
}

void ControlForm::hookDebugPanel()
{
    auto* pages = dynamic_cast<IDebugPanelPages*>(Receiver::g_controlPanel.get());
    if (pages == nullptr) {
        return;
    }
    QPointer<ControlForm> self(this);
    pages->setPageAdder([self](const std::string& caption, QObject* page) {
        auto* widget = qobject_cast<QWidget*>(page);
        if (!self || widget == nullptr) {
            LOG_ERROR("ControlForm - the debug panel's page \""
                      << caption << "\" is not a widget or the window is gone; not added");
            return;
        }
        self->addPage(QString::fromUtf8(caption.c_str()), widget);
    });
}

void ControlForm::releaseDebugPanel()
{
    auto* pages = dynamic_cast<IDebugPanelPages*>(Receiver::g_controlPanel.get());
    if (pages == nullptr) {
        return;
    }
    QPointer<QStackedWidget> stack(m_optionsForm->settingsStack);
    pages->setPageReleaser([stack](QObject* page) {
        auto* widget = qobject_cast<QWidget*>(page);
        if (stack && widget != nullptr && stack->indexOf(widget) >= 0) {
            stack->removeWidget(widget);
            widget->setParent(nullptr);
        }
    });
    // The window is going: later pages have nowhere to go.
    pages->setPageAdder([](const std::string&, QObject*) {});
}
