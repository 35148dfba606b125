/*
 * Builds and ties together the receiver's user interface: main window, control panel, menu bar,
 * splash screen, sessions, and the questions put to the user. Sessions, display windows, views and
 * input facades sit in separate maps joined by the session id, so an action on a window first
 * finds its id and then looks up the rest. Menu, setup keys and close events arrive as slots on
 * the UI thread; sign-in questions go on to the credential broker and settings to the handlers.
 * Construction and destruction follow a strict order, because the parts hold plain pointers or
 * references to one another.
 */
#include "UIDirector.h"

#include "CredentialBroker.h"
#include "SenderConnector.h"
#include "SetupModeKeys.h"
#include "UICertificatePrompt.h"
#include "ZqStatusHandler.h"

#include "receiver/security/CertificatePrompt.h"
#include "receiver/security/CertificateStore.h"
#include "receiver/security/ReceiverSecurityContext.h"
#include "utilities/Exception.h"
#include "utilities/HandlerScope.h"

#include "crestal/CrestalRegistry.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/globals/Globals.h"
#include "receiver/input/InputSystemFacade.h"
#include "receiver/inputsystem/InputSystemToIceTransportAdapter.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/shell/Directory.h"
#include "receiver/shell/DirectoryFactory.h"
#include "receiver/shell/Error.h"
#include "receiver/shell/IReceiverApplication.h"
#include "receiver/shell/ReceiverProgramInfo.h"
#include "receiver/ui/controlpanel/ControlForm.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/dialogs/AboutDialogManager.h"
#include "receiver/ui/handlers/ReceiverHandlers.h"
#include "receiver/ui/handlers/SettingHandlers.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/kit/Theme.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/view/DisplayView.h"
#include "receiver/windows/IDisplayViewWindowDirector.h"
#include "receiver/windows/IDisplayViewWindowPanel.h"
#include "receiver/windows/MacMenuBar.h"
#include "receiver/windows/MenuBarFactory.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/HelpViewer/NativeNotifications.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Statistics/StatisticsAccessor.h"
#include "utilities/Statistics/VessaUdpStatisticsProvider.h"
#include "utilities/ThreadChecker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScrollArea>
#include <QSplashScreen>
#include <QTimer>

#include <cstdint>
#include <sstream>
#include <typeinfo>

namespace Receiver {

namespace {

// Three seconds is the longest the splash screen stays; the main window's onShow signal can end it
// earlier.
constexpr int kSplashMilliseconds = 3000;
// One second passes before the first timeout of the statistics timer.
constexpr int kStatsMilliseconds = 1000;

UserProperties* receiverSettings()
{
    // A property system that is not the receiver's settings table is a start-up fault: the cast
    // throws std::bad_cast and nothing is registered.
    return &dynamic_cast<UserProperties&>(*PropertiesGlobalAccessor::Properties());
}

// A key that has no property gives an empty string, which parseConnectionWarningColor in turn
// reads as colour 0. The lookup may also throw, so initSessions wraps its call in a try block.
std::string settingText(const char* key)
{
    const Utilities::QProperty* property = UserProperties::getPropertyObjectConst(key);
    return property != nullptr ? property->slotGetValue() : std::string();
}

} // namespace

// The setup-mode keys' actions on the director's display windows and control panel.
class UIDirector::SetupModeActions : public SetupModeKeys::Actions {
public:
    // The director owns this object through m_setupModeActions, so the plain reference lasts as
    // long as it is needed.
    explicit SetupModeActions(UIDirector& director) : m_director(director) {}

    // Only a window that has the focus is asked about, since the focus test comes first and
    // short-circuits the question. After a disconnect the method returns at once instead of going
    // on through a window list that the disconnect may have outdated. If the user declines,
    // nothing is closed and the search simply runs on.
    void closeFocusedWindow() override
    {
        for (IDisplayViewWindow* window : m_director.getDisplayViewWindows()) {
            if (window->hasFocus() && window->promptForDisconnectAndGetResponse()) {
                m_director.disconnect(window);
                return;
            }
        }
    }
    // The settings have to be on display before their hotkeys page can be chosen, so the order is
    // show, select, leave.
    void showHotkeySettings() override
    {
        m_director.slotShowSettings();
        if (ControlForm* panel = m_director.getControlPanel()) {
            panel->setHotkeysSettings();
        }
        // Setup mode ends even when there is no control panel to show the page in.
        m_director.slotQuasiMode(false);
    }
    // Minimising can move the focus to another display window, so the loop stops at the first
    // match; going on could minimise that one too.
    void minimizeFocusedWindow() override
    {
        for (IDisplayViewWindow* window : m_director.getDisplayViewWindows()) {
            if (window->hasFocus()) {
                window->showMinimized();
                return;
            }
        }
    }
    // Unlike closing and minimising, this and fitWindows ignore the focus and go through the whole
    // list.
    void toggleToolbars() override
    {
        for (IDisplayViewWindow* window : m_director.getDisplayViewWindows()) {
            window->toggleToolbar();
        }
    }
    void fitWindows() override
    {
        for (IDisplayViewWindow* window : m_director.getDisplayViewWindows()) {
            window->fitWindowToDisplayViewSize();
        }
    }
    // A digit names the session at that place in the picker, not a session id.
    void focusSession(int position) override { m_director.focusConnectedSession(m_director.sessionIdAt(position)); }

private:
    // Not owned; it is the owner of this object.
    UIDirector& m_director;
};

// Members that call back into the director receive lambdas or references here, while it is still
// being built, so they must not use them before the body has run. The control panel, for one, does
// not exist yet: the broker's second lambda therefore reads m_controlPanel at the time of each
// call instead of taking its value now.
UIDirector::UIDirector(int sessionCount, QObject* parent, IReceiverApplication* application, bool splashScreen,
                       std::shared_ptr<Security::CertificateStore> store)
    : QObject(parent), m_aboutDialog(new AboutDialogManager(nullptr, QString(), false, Qt::WindowStaysOnTopHint)),
      m_nativeNotifications(Utilities::NativeNotificationsFactory::create(this)), m_application(application),
      m_userProperties(receiverSettings()), m_globalCredentialsTimer(new QTimer(this)),
      m_credentials(
          std::make_unique<CredentialBroker>([this](IReceiverSession& session, std::string& user, std::string& password,
                                                    bool& ok) { getCredentialsFromUser(session, user, password, ok); },
                                             [this] { return static_cast<QWidget*>(m_controlPanel.data()); })),
      m_statusHandler(std::make_unique<ZqStatusHandler>()),
      m_statisticsRoot(Utilities::StatisticsAccessor::instance("Root")->root()), m_certificateStore(std::move(store)),
      m_transportStatistics(std::make_shared<Utilities::VessaUdpStatisticsProvider>()),
      m_setupModeActions(std::make_unique<SetupModeActions>(*this)),
      m_setupModeKeys(std::make_unique<SetupModeKeys>(*m_setupModeActions))
{
    // The shared pointer is the owner, so the connector gets no QObject parent, which would delete
    // it a second time.
    m_senderConnector = std::make_shared<SenderConnector>(nullptr);
    // The slot answers through a bool reference that lives in the emitter's frame. A direct
    // connection makes the slot write it before the emit returns; a queued one would be too late
    // and would find the reference dead.
    connect(m_senderConnector.get(), &SenderConnector::signalConnectToSender, this, &UIDirector::slotConnectToSender,
            Qt::DirectConnection);
    // Handlers and menu bar are made ahead of initUI, which wires both of them to the new windows
    // through connectSettingsPages and connectMenuBar.
    m_handlers = std::make_unique<SettingHandlers>(*this);
    // The menu bar is given a function, not a window, because the display window that a menu
    // action concerns changes while the program runs.
    m_menuBar = MenuBarFactory::create(this, [this] { return menuDisplayWindow(); });
    // An embedded receiver shows no splash screen whatever the argument says, and a program
    // without a splash picture goes straight on.
    if (!Globals::isEmbeddedReceiver && splashScreen) {
        if (QPixmap* splash = ReceiverProgramInfo::Instance()->getSplash()) {
            displaySplashScreen(*splash);
        }
    }
    initUI();
    initSessions(sessionCount);
    initStats();
    const QPixmap* programIcon = ReceiverProgramInfo::Instance()->getIcon();
    // The second argument is a function too, so the prompt can ask for the dial time when it needs
    // it and does not keep the value from start-up.
    m_certificatePromptDialog = std::make_unique<Security::CertificatePrompt>(
        programIcon != nullptr ? QIcon(*programIcon) : QIcon(), [] { return IceFacade::dialTimeMs(); });
    connect(m_certificatePromptDialog.get(), &Security::CertificatePrompt::signalOpenUserGuide, this,
            &UIDirector::slotOpenHelp);
    // The prompt is registered with the store last. From then on a TLS handshake on another thread
    // may ask its question, which runs through promptForCertificate into
    // m_certificatePromptDialog, so that dialog must already exist.
    m_uiCertificatePrompt = std::make_shared<UICertificatePrompt>(this);
    if (m_certificateStore) {
        m_certificateStore->setUIPrompt(m_uiCertificatePrompt);
    }
}

// Connects the menu's signals to the director's slots and, where a setting stands behind the
// entry, to its handler as well. It needs the main window and the control panel, so initUI calls
// it at its end.
void UIDirector::connectMenuBar()
{
    IMenuBar* bar = m_menuBar;
    connect(bar, &IMenuBar::helpClicked, this, &UIDirector::slotOpenHelp);
    connect(bar, &IMenuBar::feedbackClicked, this, &UIDirector::slotOpenFeedback);
    connect(bar, &IMenuBar::aboutClicked, this, &UIDirector::slotShowAboutWindow);
    connect(bar, &IMenuBar::disconnectClicked, this, &UIDirector::slotDisconnect);
    connect(bar, &IMenuBar::preferencesClicked, this, &UIDirector::slotShowSettings);
    connect(bar, &IMenuBar::sendCtrlAltDelClicked, this, &UIDirector::slotSendCtrlAltDel);
    connect(bar, &IMenuBar::enableSetupModeClicked, this, &UIDirector::slotQuasiMode);
    connect(bar, &IMenuBar::openPerformanceSettings, this, &UIDirector::slotOpenPerformanceSettings);
    connect(bar, &IMenuBar::changeWindowMode, this, &UIDirector::slotChangeWindowMode);
    // A handler getter gives null when the table has no such handler or one of another type; the
    // menu entry then stays without that receiver.
    if (UIDirectorHandlerBool* scaling = getScalingHandler()) {
        connect(bar, &IMenuBar::activateScaling, scaling, &UIDirectorHandlerBool::slotUiHandler);
    }
    // changeWindowMode now has two receivers. Qt calls them in the order of connection, so the
    // director's slot switches the display window first and the setting's handler hears of the new
    // mode after it.
    if (UIDirectorHandlerWindowMode* mode = getWindowModeHandler()) {
        connect(bar, &IMenuBar::changeWindowMode, mode, &UIDirectorHandlerWindowMode::slotUiHandler);
    }
    if (UIDirectorHandlerInt* quality = getImageCodecQualityHandler()) {
        connect(bar, &IMenuBar::imageQualityChanged, quality, &UIDirectorHandlerInt::slotUiHandler);
    }
    // Leaving the program mutes the focused session's audio while audio follows the focus, and
    // coming back brings it back.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, &UIDirector::slotApplicationStateChanged);
    }
    // The target shows a parentless menu bar as the application's; X11 shows it only inside a
    // window, so there it sits in the main window.
    auto* native = qobject_cast<MacMenuBar*>(bar);
    // A menu bar of another type, or one without a host widget, is left alone, and so the launcher
    // keeps its size.
    if (native != nullptr && native->hostWidget() != nullptr && m_mainWindow) {
        m_mainWindow->setMenuBar(native->hostWidget());
        // The launcher's size is its content's: a menu bar inside the window adds its own height.
        if (m_controlPanel) {
            m_controlPanel->fixLauncherSize();
        }
    }
}

// Takes things down in the reverse of their dependence: first whatever may still call in from
// other threads, then the sessions, their windows, the handlers and finally the main window.
UIDirector::~UIDirector()
{
    // Sign-in questions and connector walks end before a session is touched. SenderConnector
    // demands this, since its walks use plain session pointers and stop returns only when their
    // threads have ended.
    m_credentials->stop();
    m_senderConnector->stop();
    // The store can outlive the director because its pointer is shared. Its prompt holds a plain
    // pointer to the director, so it is taken away here.
    if (m_certificateStore) {
        m_certificateStore->setUIPrompt(nullptr);
    }
    for (auto& entry : m_sessions) {
        // A null entry in the map stands for no session and has nothing to release.
        if (entry.second == nullptr) {
            continue;
        }
        // The session's last signals must not reach a director half gone.
        QObject::disconnect(entry.second, nullptr, this, nullptr);
        // The input facade is let go while its session still exists, and the registry entry, whose
        // name is made from the same session id, is removed after the session is deleted.
        releaseInputFacade(entry.first);
        delete entry.second;
        Crestal::CrestalRegistry::instance()->remove(
            Crestal::CrestalRegistry::getIdName(entry.first, InputSystemToIceTransportAdapter::m_crestalName));
    }
    m_sessions.clear();
    m_inputFacades.clear();
    // The signal leads to deleteDisplayViewWindow, which may have to bring settings pages back to
    // the control panel. The windows must therefore go while the main window and its panel are
    // still there.
    for (auto& entry : m_displayViewWindows) {
        emit signalDeleteDisplayViewWindow(entry.second);
    }
    m_displayViewWindows.clear();
    m_windowSessions.clear();
    m_viewWindows.clear();
    m_displayViews.clear();
    // The splash screen may still be up if the director ends within its three seconds.
    destroySplashScreen();
    // The handlers go before the control panel whose controls they drive; the main window takes the
    // panel with it. Both windows are top-level and were made here, so they are freed here.
    m_handlers.reset();
    if (m_mainWindow) {
        // Cutting the signals first keeps the main window's own destruction from calling
        // slotClosed or another slot of this half-destroyed object.
        m_mainWindow->disconnect(this);
        delete m_mainWindow.data();
    }
    delete m_aboutDialog.data();
}

// The new director is passed to IUiDirector::create, which returns it as the shared base pointer.
// Casting that pointer keeps one common reference count; a second shared pointer made from the raw
// one would delete the object twice. The result is null if the returned object is not a
// UIDirector.
std::shared_ptr<UIDirector> UIDirector::create(int sessionCount, QObject* parent, IReceiverApplication* application,
                                               bool splashScreen, std::shared_ptr<Security::CertificateStore> store)
{
    auto registered =
        IUiDirector::create(new UIDirector(sessionCount, parent, application, splashScreen, std::move(store)));
    return std::dynamic_pointer_cast<UIDirector>(registered);
}

// Lets a caller that knows only IUiDirector make this class. No QObject parent is passed, as the
// shared pointer is the owner.
IUiDirector::Factory UIDirector::factory()
{
    return [](int sessionCount, IReceiverApplication& application, bool splashScreen,
              std::shared_ptr<Security::CertificateStore> store) -> std::shared_ptr<IUiDirector> {
        return create(sessionCount, nullptr, &application, splashScreen, std::move(store));
    };
}

// Creates the two long-lived windows and connects them. The panel is built with the main window as
// its parent, and the handlers are connected only once the panel can supply its options widget.
void UIDirector::initUI()
{
    LOG_DEBUG("UIDirector::initUI");
    m_mainWindow = new TavixMainWindow();
    m_controlPanel = new ZqMainUI(this, m_mainWindow, Qt::WindowFlags());
    m_mainWindow->setObjectName("MainWindow");
    // The maximum is the panel's minimum size, so the user cannot drag the window larger than its
    // content.
    m_mainWindow->setMaximumSize(m_controlPanel->minimumSize());
    // Untitled, as every kit window starts: the menu bar and the Dock already name the program.
    m_mainWindow->setTitle(Information::SOFTWARE_NAME);
    // QScrollArea takes ownership of the widget it is given, which is why deleting the main window
    // deletes the panel as well.
    m_mainWindow->scrollArea->setWidget(m_controlPanel);
    m_mainWindow->showMinimizeAndCloseButtons();
    m_mainWindow->setDragAllowed(false);

    connect(m_mainWindow, &TavixMainWindow::windowClosed, this, &UIDirector::slotClosed);
    connect(m_controlPanel, &ZqMainUI::gestureMappingUpdated, this, &UIDirector::onGestureMappingUpdated);
    // Whichever comes first, this signal or the splash timer, removes the splash screen; the later
    // one finds nothing to delete.
    connect(m_mainWindow, &TavixMainWindow::onShow, this, &UIDirector::destroySplashScreen);
    connect(this, &UIDirector::signalDeleteDisplayViewWindow, this, &UIDirector::deleteDisplayViewWindow);
    connect(this, &UIDirector::hideOptionWindow, m_controlPanel, &ControlForm::resetToHome);

    // The settings pages' controls reach their handlers; the handlers' guards keep the values that
    // the handlers themselves show from coming back.
    m_handlers->connectSettingsPages(m_controlPanel->optionsWidget());
    m_statusHandler->addReceiver(m_controlPanel);
    connectMenuBar();
}

// Reads the warning colour, creates the given number of sessions and then lets the handlers apply
// what waits for sessions to exist. With a count of 0 the loop is skipped, but the reapply still
// takes place.
void UIDirector::initSessions(int sessionCount)
{
    LOG_DEBUG("UIDirector::initSessions - Number of sessions: " << sessionCount);
    std::string text;
    // A setting that cannot be read must not stop the start-up: the text becomes empty, and empty
    // text is a valid way to say colour 0.
    try {
        text = settingText("ConnectionWarningColor");
    } catch (const std::exception&) {
        text.clear();
    }
    if (!parseConnectionWarningColor(text, m_connectionWarningColor)) {
        LOG_DEBUG("UIDirector::initSessions - ConnectionWarningColor conversion failed for string: " << text);
    }
    for (int i = 0; i < sessionCount; ++i) {
        createSession();
    }
    // Run once after the loop, so that the handlers meet the complete set of sessions.
    m_handlers->reapply(HandlerOccasion::SessionsSetUp);
}

// The timer is single-shot, so this start yields one timeout; a further one needs another start.
// The clock is started alongside to measure the time that has really passed.
void UIDirector::initStats()
{
    m_statsTimer = new QTimer(this);
    connect(m_statsTimer, &QTimer::timeout, this, &UIDirector::slotUpdateStats);
    m_statsTimer->setSingleShot(true);
    m_statsTimer->start(kStatsMilliseconds);
    m_statsClock.start();
}

// Reads hexadecimal text into colour and tells whether that worked. For example, "ff8000" gives
// 0xff8000, or 16744448, and a leading 0x is accepted. Reading stops at the first character that
// is no hex digit, so "ffzz" still succeeds with 0xff, or 255. Empty text counts as success with
// 0.
bool UIDirector::parseConnectionWarningColor(const std::string& text, unsigned& colour)
{
    if (text.empty()) {
        colour = 0;
        return true;
    }
    std::istringstream stream(text);
    std::uint32_t value = 0;
    stream >> std::hex >> value;
    // The value is stored even when the conversion failed. Text such as "xyz" leaves 0, and a
    // number too large for 32 bits leaves the largest one, 4294967295, so callers learn of the
    // failure from the result alone.
    colour = value;
    return !stream.fail();
}

// Runs when the setting changes while the director is active, and passes the new colour to the
// display views already open.
void UIDirector::slotConnectionWarningColorProp(const Utilities::QProperty& property)
{
    TELVANE_ASSERT_UI_THREAD();
    const std::string text = property.slotGetValue();
    // The conversion is the left operand on purpose: it must run at every change, whereas the log
    // level only decides about the message. Swapping the two would leave the colour unchanged
    // whenever debug logging is off.
    if (!parseConnectionWarningColor(text, m_connectionWarningColor) && g_logger.isEnabled(Utilities::Log::DEBUG)) {
        LOG_DEBUG("UIDirector::slotConnectionWarningColorProp - ConnectionWarningColor conversion failed for string: "
                  << text);
    }
    for (auto& entry : m_displayViews) {
        if (entry.second != nullptr) {
            entry.second->slotSetConnectionWarningColor(m_connectionWarningColor);
        }
    }
}

// Connects the director to the settings and then brings the control panel into line with them.
// Each connection made here is kept in m_bindings, so that doDeactivate can undo exactly these.
void UIDirector::doActivate()
{
    // Slots are passed by name, in the SIGNAL and SLOT string form, because the helper receives
    // them as plain text. A misspelt name would show up only at run time. A missing setting is
    // logged and passed over, and the remaining bindings are still made.
    const auto bind = [this](const char* key, const char* slot) {
        Utilities::QProperty* property = UserProperties::getPropertyObject(key);
        if (property == nullptr) {
            LOG_ERROR("UIDirector::doActivate - no setting \"" << key << "\"; not bound");
            return;
        }
        m_bindings.push_back(
            QObject::connect(property, SIGNAL(signalModified(const Utilities::QProperty&)), this, slot));
    };
    bind("ConnectionWarningColor", SLOT(slotConnectionWarningColorProp(const Utilities::QProperty&)));
    // The expiry of the shared sign-in data is bound here as well, so the timer has no effect on
    // them while the director is not active.
    m_bindings.push_back(QObject::connect(m_globalCredentialsTimer, &QTimer::timeout, this,
                                          &UIDirector::slotDisableGlobalUsernamePassword));
    m_handlers->connectProperties();
    initControlPanelProperties();
}

// The counterpart of doActivate. Emptying the list keeps a later activation from piling new
// connections on top of old handles, and makes a second call find nothing of the director's to
// undo.
void UIDirector::doDeactivate()
{
    for (const auto& binding : m_bindings) {
        QObject::disconnect(binding);
    }
    m_bindings.clear();
    m_handlers->disconnectAllProperties();
}

// Runs the handlers one at a time in the order of the list, which makes the order of the tables
// below part of their meaning. An entry pairs a handler's number with a bool: true becomes
// HandlerStep::P and false HandlerStep::M.
void UIDirector::applySteps(std::initializer_list<std::pair<int, bool>> steps)
{
    for (const auto& step : steps) {
        m_handlers->apply({step.first, step.second ? HandlerStep::P : HandlerStep::M});
    }
}

namespace {
// Short names for the bools that applySteps translates, so the tables below read like the steps
// they select.
constexpr bool P = true;
constexpr bool M = false;
} // namespace

// Applies the settings to the whole control panel, page by page. Where a handler is listed with
// both steps, P comes directly before M; the handlers with IsMutable in their names have M alone
// and stand ahead of the values of their group. Keep to both patterns when adding a row.
void UIDirector::initControlPanelProperties()
{
    // Connection and display, then the performance page in the order its controls depend on one
    // another (mutability before the values it governs), then audio, USB and the network time-outs.
    applySteps({{SenderVerficiationEnabledhandler::NUMBER, P},
                {SenderVerficiationEnabledhandler::NUMBER, M},
                {IsAlwaysPromptCredentialsEnabledHandler::NUMBER, P},
                {IsAlwaysPromptCredentialsEnabledHandler::NUMBER, M},
                {IsGlobalImageUpdateEnabledHandler::NUMBER, P},
                {IsMatchReceiverResolutionEnabledHandler::NUMBER, P},
                {IsMatchReceiverResolutionEnabledHandler::NUMBER, M},
                {IsDisplayPropertiesEnabledHandler::NUMBER, P},
                {IsDisplayPropertiesEnabledHandler::NUMBER, M},
                {AutoHideMenuAndDockHandler::NUMBER, P},
                {AutoHideMenuAndDockHandler::NUMBER, M},
                {ExperienceIsMutableHandler::NUMBER, M},
                {ImageCodecIsMutableHandler::NUMBER, M},
                {ImageCodecQualityHandler::NUMBER, P},
                {ImageCodecQualityHandler::NUMBER, M},
                {ImageCodecIsBoostEnabledHandler::NUMBER, P},
                {ImageCodecIsBoostEnabledHandler::NUMBER, M},
                {IsReduceBandwidthHandler::NUMBER, P},
                {IsReduceBandwidthHandler::NUMBER, M},
                {IsTavixSwiftlaneHandler::NUMBER, P},
                {IsTavixSwiftlaneHandler::NUMBER, M},
                {ExperienceMinImageQualityHandler::NUMBER, P},
                {ExperienceMinImageQualityHandler::NUMBER, M},
                {ExperienceMinUpdateRateHandler::NUMBER, P},
                {ExperienceMinUpdateRateHandler::NUMBER, M},
                {ExperienceModeHandler::NUMBER, P},
                {ExperienceModeHandler::NUMBER, M},
                {MicIsMutableHandler::NUMBER, M},
                {MicIsEnabledHandler::NUMBER, P},
                {AudioIsMutableHandler::NUMBER, M},
                {AudioIsEnabledHandler::NUMBER, P},
                {AudioIsEnabledHandler::NUMBER, M},
                {AudioIsInStereoHandler::NUMBER, P},
                {AudioIsInStereoHandler::NUMBER, M},
                {AudioIsFollowsFocusEnabledHandler::NUMBER, P},
                {AudioIsFollowsFocusEnabledHandler::NUMBER, M},
                {AudioQualityHandler::NUMBER, P},
                {AudioQualityHandler::NUMBER, M},
                {UsbIsMutableHandler::NUMBER, M},
                {UsbIsEnabledHandler::NUMBER, P},
                {UsbIsEnabledHandler::NUMBER, M},
                {UsbActiveSessionHandler::NUMBER, P},
                {UsbActiveSessionHandler::NUMBER, M},
                {NetworkTimeoutIsMutableHandler::NUMBER, M},
                // The disconnect-warning switch enables its own control.
                {NetworkDisconnectWarningGuiHandler::NUMBER, M},
                {NetworkTimeoutErrorHandler::NUMBER, P},
                {NetworkTimeoutErrorHandler::NUMBER, M},
                {NetworkTimeoutWarningHandler::NUMBER, P},
                {NetworkTimeoutWarningHandler::NUMBER, M},
                {NetworkTimeoutDialogHandler::NUMBER, P},
                {NetworkTimeoutDialogHandler::NUMBER, M},
                {NetworkProxyEnabledHandler::NUMBER, P},
                {NetworkProxyEnabledHandler::NUMBER, M},
                {NetworkProxyPortHandler::NUMBER, P},
                {NetworkProxyPortHandler::NUMBER, M},
                {NetworkProxyAddressHandler::NUMBER, P},
                {NetworkProxyAddressHandler::NUMBER, M}});
    // These four pages have lists of their own, each starting with its mutability handler. The
    // last few settings belong to none of them and follow afterwards.
    initHotkeysTabProperties();
    initClipboardTabProperties();
    initLoggingTabProperties();
    initStatsTabProperties();
    applySteps({{MaxImageUpdateRequestsHandler::NUMBER, P},
                {ParentProcessIdHandler::NUMBER, P},
                {AuthenticatorIdHandler::NUMBER, P},
                {AuthenticatorIdHandler::NUMBER, M}});
}

void UIDirector::initHotkeysTabProperties()
{
    applySteps({{HotkeysIsMutableHandler::NUMBER, M},
                {HotkeysIsSendCtrlAltEndAsCtrlAltDeleteEnabledHandler::NUMBER, P},
                {HotkeysIsSendCtrlAltEndAsCtrlAltDeleteEnabledHandler::NUMBER, M},
                {HotkeysIsSendFirstKeyInSequenceEnabledHandler::NUMBER, P},
                {HotkeysIsSendFirstKeyInSequenceEnabledHandler::NUMBER, M},
                {HotkeysIsKeyRepeatEnabledHandler::NUMBER, P},
                {HotkeysIsKeyRepeatEnabledHandler::NUMBER, M},
                {HotkeysSetupModeSequenceHandler::NUMBER, P},
                {HotkeysSetupModeSequenceHandler::NUMBER, M}});
}

void UIDirector::initClipboardTabProperties()
{
    applySteps({{ClipboardIsMutableHandler::NUMBER, M},
                {ClipboardIsEnabledHandler::NUMBER, P},
                {ClipboardIsEnabledHandler::NUMBER, M},
                {ClipboardFilterStringHandler::NUMBER, P},
                {ClipboardFilterStringHandler::NUMBER, M}});
}

void UIDirector::initLoggingTabProperties()
{
    applySteps({{LogIsMutableHandler::NUMBER, M},
                {LogIsFileLoggerEnabledHandler::NUMBER, P},
                {LogIsFileLoggerEnabledHandler::NUMBER, M},
                {LogFilenameHandler::NUMBER, P},
                {LogFilenameHandler::NUMBER, M},
                {LogMaxFileSizeHandler::NUMBER, P},
                {LogMaxFileSizeHandler::NUMBER, M},
                {LogLevelHandler::NUMBER, P},
                {LogLevelHandler::NUMBER, M}});
}

void UIDirector::initStatsTabProperties()
{
    applySteps({{StatsIsMutableHandler::NUMBER, M},
                {StatsIsColorizerEnabledHandler::NUMBER, P},
                {StatsIsColorizerEnabledHandler::NUMBER, M}});
}

// Registers the settings that exist once for each session. The # in a name is the place for the
// session, whose id is passed separately. Clipboard use defaults to 1 and connecting on start-up
// to 0.
void UIDirector::createPerSessionProperties(int sessionId)
{
    static const std::pair<const char*, const char*> settings[] = {
        {"Session.#.RemoteDisplayWindow.Caption", ""},
        {"Session.#.Clipboard.IsEnabled", "1"},
        {"Session.#.IsConnectOnStartup", "0"},
        {"Session.#.Hostname", ""},
        {"Session.#.Username", ""},
        {"Session.#.Password", ""},
        {"Session.#.PasswordFormat", ""},
    };
    for (const auto& setting : settings) {
        m_userProperties->addPerSessionProperty(setting.first, setting.second, sessionId, PropertyState(),
                                                Utilities::IProperty::DEFAULT);
    }
}

// Prefers the window that is active now. When another window, say the control panel, is active,
// the last non-null entry in the map's order is taken, so with windows A, B and C and none of them
// active the result is C. Null means there is no display window. slotShowSettings uses the result
// as the host for the detached settings.
QWidget* UIDirector::getActiveDisplayViewWindow()
{
    QWidget* last = nullptr;
    for (const auto& entry : m_displayViewWindows) {
        QWidget* window = entry.second;
        if (window == nullptr) {
            continue;
        }
        if (window->isActiveWindow()) {
            return window;
        }
        last = window;
    }
    return last;
}

// Sends the key sequence to the session behind a display window and then returns the keyboard
// focus to its view. A null window, or one that belongs to no session, is ignored, so the menu may
// call this with nothing open.
void UIDirector::sendCtrlAltDel(IDisplayViewWindow* window)
{
    TELVANE_ASSERT_UI_THREAD();
    const auto session = window != nullptr ? m_windowSessions.find(window) : m_windowSessions.end();
    if (session == m_windowSessions.end()) {
        return;
    }
    // The id is copied out because the map entry may disappear if the session ends during the
    // send.
    const int id = session->second;
    LOG_DEBUG("UIDirector::sendCtrlAltDel - session " << id);
    const auto facadeEntry = m_inputFacades.find(id);
    // A copy: the session may end, and its facade be released, while the keys are being sent.
    const std::shared_ptr<InputSystemFacade> facade =
        facadeEntry != m_inputFacades.end() ? facadeEntry->second : nullptr;
    if (!facade) {
        LOG_WARN("UIDirector::sendCtrlAltDel - no keys sent to session " << id << ": it has no input system");
    } else {
        try {
            facade->sendCtrlAltDel();
        } catch (const std::exception& e) {
            // A sender that refused the keyboard channel leaves the transport without one.
            LOG_WARN("UIDirector::sendCtrlAltDel - no keys sent to session " << id << ": " << e.what());
        }
    }
    // The menu or the toolbar had the keyboard: the remote display gets it back.
    const auto view = m_displayViews.find(id);
    // The view is looked up only now, after the send, so a session that ended in the meantime is
    // noticed. A failed send does not skip this step: the focus goes back either way.
    if (view != m_displayViews.end() && view->second != nullptr) {
        view->second->activateWindow();
    }
}

// Removes a display window on behalf of signalDeleteDisplayViewWindow. It touches none of the
// director's maps, so the emitter has to drop the entries itself, as the destructor does.
void UIDirector::deleteDisplayViewWindow(IDisplayViewWindow* window)
{
    if (window == nullptr) {
        return;
    }
    // Settings pages shown beside this window go back to the control panel first: they are the
    // panel's, and would otherwise go with the window.
    if (m_controlPanel) {
        // The settings dialog may be nested at some depth inside the window, so the search climbs
        // from the dialog through its parents. If it reaches this window, the pages are closed
        // back into the panel; if it runs out of parents, the dialog is shown elsewhere and stays.
        for (QObject* owner = m_controlPanel->detachedDialog(); owner != nullptr; owner = owner->parent()) {
            if (owner == window) {
                m_controlPanel->slotSettingsDialogClosed(0);
                break;
            }
        }
    }
    // A window whose close asks its question is deleted once the answer has been taken: the
    // question's loop runs this, and the answer is written into the window.
    if (Utilities::HandlerScope::isRunning(window)) {
        // Deletion has to wait in this case, so hiding makes the window vanish for the user right
        // away.
        window->hide();
    }
    Utilities::HandlerScope::deleteWhenIdle(window);
}

void UIDirector::showMainUI()
{
    TELVANE_ASSERT_UI_THREAD();
    if (m_mainWindow) {
        m_mainWindow->show();
        LOG_INFO("The main window is shown");
    }
}

// Sign-in questions are ended before the application is told to stop. The destructor stops the
// broker again, so its stop has to bear being called twice.
void UIDirector::stopReceiver()
{
    TELVANE_ASSERT_UI_THREAD();
    m_credentials->stop();
    if (m_application != nullptr) {
        m_application->stop();
    }
}

void UIDirector::hideSettingsWindow()
{
    TELVANE_ASSERT_UI_THREAD();
    if (m_controlPanel) {
        m_controlPanel->hideDetachedSettings();
    }
}

// The flag is global: it affects whatever reads it and not just this director's own dialogs.
void UIDirector::showErrorDialogs()
{
    Globals::isShowGuiDialogs = true;
}

void UIDirector::hideErrorDialogs()
{
    Globals::isShowGuiDialogs = false;
}

// Stores or replaces the session's facade. The map gives up its share of the earlier one, which is
// why sendCtrlAltDel and enableQuasiMode work on a copy of the pointer. A null facade is treated
// by both as no input system.
void UIDirector::setInputFacade(int sessionId, std::shared_ptr<InputSystemFacade> facade)
{
    m_inputFacades[sessionId] = std::move(facade);
}

// Switches setup mode for the connected sessions, going through input facade, view and window in
// turn, and finally announces the new state. A session may lack any of the three, so each is
// tested by itself.
void UIDirector::enableQuasiMode(bool on)
{
    TELVANE_ASSERT_UI_THREAD();
    if (on == m_quasiMode) {
        return;
    }
    LOG_DEBUG("UIDirector::enableQuasiMode - setup mode " << (on ? "on" : "off"));
    // The state is set before anything is told about it. If one of the calls below asks for the
    // same mode again, the comparison at the top ends that inner call instead of starting a second
    // round.
    m_quasiMode = on;
    for (const auto& entry : m_sessions) {
        IReceiverSession* session = entry.second;
        if (session == nullptr || !session->isConnected()) {
            continue;
        }
        const int id = entry.first;
        const auto facadeEntry = m_inputFacades.find(id);
        // A copy: a facade may be replaced while it handles the switch.
        const std::shared_ptr<InputSystemFacade> facade =
            facadeEntry != m_inputFacades.end() ? facadeEntry->second : nullptr;
        const auto viewEntry = m_displayViews.find(id);
        DisplayView* view = viewEntry != m_displayViews.end() ? viewEntry->second : nullptr;
        if (on) {
            if (facade) {
                facade->handleSetupModeActivation();
            }
            if (view != nullptr) {
                view->handleSetupModeActivation();
            }
        } else {
            if (facade) {
                facade->handleSetupModeDeactivation();
            }
            if (view != nullptr) {
                view->handleSetupModeDeactivation();
            }
        }
        const auto windowEntry = m_displayViewWindows.find(id);
        if (windowEntry != m_displayViewWindows.end() && windowEntry->second != nullptr) {
            windowEntry->second->slotQuasiMode(on);
        }
    }
    // Sent once, after the sessions have been switched, and also when no session is connected.
    emit signalSetupModeStateChanged(m_quasiMode);
}

void UIDirector::slotQuasiMode(bool on)
{
    if (on != m_quasiMode) {
        enableQuasiMode(on);
    }
}

// The mode is only logged here and does not decide whether the key runs. The result of run is
// dropped, because a key without a command needs no further handling.
void UIDirector::slotQuasiKey(int keyCode)
{
    TELVANE_ASSERT_UI_THREAD();
    LOG_DEBUG("UIDirector::slotQuasiKey - " << keyCode << " (setup mode " << m_quasiMode << ")");
    m_setupModeKeys->run(keyCode);
}

int UIDirector::numericKeySessionId(int keyCode)
{
    return SetupModeKeys::numericKeySessionId(keyCode);
}

bool UIDirector::isNumericKey(int keyCode)
{
    return SetupModeKeys::isNumericKey(keyCode);
}

// Turns a digit key into a place in the picker and that place into a session id. The digit 3 of
// the upper row has key code 20, which gives place 2, the third session. The zero keys, 29 and 82,
// are numeric but give -1 and are ignored.
void UIDirector::handleNumericQuasiKey(int keyCode)
{
    const int position = numericKeySessionId(keyCode);
    if (position >= 0) {
        focusConnectedSession(sessionIdAt(position));
    }
}

// An id without a session, a session that is not connected and one without a window all end here
// quietly, so callers may pass the result of sessionIdAt unchecked.
void UIDirector::focusConnectedSession(int id)
{
    const auto session = m_sessions.find(id);
    if (session == m_sessions.end() || session->second == nullptr || !session->second->isConnected()) {
        return;
    }
    const auto window = m_displayViewWindows.find(id);
    if (window != m_displayViewWindows.end()) {
        focusWindow(window->second);
    }
}

// The three calls build on one another: a minimised window must be restored before it can come to
// the front, and raising alone changes the stacking order but not the keyboard focus.
void UIDirector::focusWindow(QWidget* window)
{
    if (window == nullptr) {
        return;
    }
    window->showNormal();
    window->raise();
    window->activateWindow();
}

TavixMainWindow* UIDirector::mainWindow() const
{
    return m_mainWindow.data();
}

ZqMainUI* UIDirector::controlPanel() const
{
    return m_controlPanel.data();
}

AboutDialogManager* UIDirector::aboutDialog() const
{
    return m_aboutDialog.data();
}

ControlForm* UIDirector::getControlPanel()
{
    return m_controlPanel.data();
}

// Gives the name of a message id for the log. An id that the parser's map does not hold is written
// as its number, so an unknown value 99 appears as "99".
std::string UIDirector::messageIdText(Messages::Id::Value id)
{
    const auto& map = Cxx::getParser<Messages::Id::Value>().getMap();
    const auto found = map.find(static_cast<std::int32_t>(id));
    return found != map.end() ? found->second : std::to_string(static_cast<int>(id));
}

// This form gives the caller no word of when the box is closed; the next one does, through its
// callback.
void UIDirector::show(Messages::Id::Value id, const std::string& text)
{
    LOG_DEBUG("UIDirector::show - (" << messageIdText(id) << ") " << text);
    Error::showCustomError(id, QString::fromStdString(text), m_controlPanel.data());
}

void UIDirector::show(int reason, const std::string& text, std::function<void()> closed)
{
    // The caller learns that the box is gone only when the user has answered it: the media
    // stream's notifications keep a sender's messages to one box at a time by it.
    const auto id = static_cast<Messages::Id::Value>(reason);
    LOG_DEBUG("UIDirector::show - (" << messageIdText(id) << ") " << text);
    // The callback is moved on to the dialog code and must not be used here any more.
    Error::showCustomError(id, QString::fromStdString(text), m_controlPanel.data(), std::move(closed));
}

// A splash screen still on display is deleted first, so there is at most one. The lock covers the
// pointer, which destroySplashScreen changes too.
void UIDirector::displaySplashScreen(const QPixmap& pixmap)
{
    LOG_DEBUG("UIDirector::displaySplashScreen");
    std::lock_guard<std::mutex> lock(m_splashLock);
    delete m_splashScreen;
    m_splashScreen = new QSplashScreen(pixmap);
    m_splashScreen->show();
    // With the director as context object, Qt drops the call if the director is destroyed before
    // the time is up.
    QTimer::singleShot(kSplashMilliseconds, this, &UIDirector::destroySplashScreen);
}

// May be called repeatedly, as the timer, the main window's onShow and the destructor all lead
// here. Setting the pointer to null turns the later calls into no-ops.
void UIDirector::destroySplashScreen()
{
    LOG_DEBUG("UIDirector::destroySplashScreen");
    std::lock_guard<std::mutex> lock(m_splashLock);
    delete m_splashScreen;
    m_splashScreen = nullptr;
}

void UIDirector::slotShowSettings()
{
    TELVANE_ASSERT_UI_THREAD();
    LOG_DEBUG("UIDirector::slotShowSettings");
    if (m_controlPanel) {
        m_controlPanel->showDetachedSettings(getActiveDisplayViewWindow());
    }
}

// The page is selected after the settings are shown, in the same order as for the hotkeys page.
void UIDirector::slotOpenPerformanceSettings()
{
    slotShowSettings();
    if (m_controlPanel) {
        m_controlPanel->setPerformanceSettings();
    }
}

// Acts on the display window that the menu currently refers to; without one the choice changes no
// window.
void UIDirector::slotChangeWindowMode(WindowMode mode)
{
    TELVANE_ASSERT_UI_THREAD();
    if (IDisplayViewWindow* window = menuDisplayWindow()) {
        LOG_DEBUG("UIDirector::slotChangeWindowMode - " << static_cast<int>(mode) << " for session "
                                                        << getSessionIdOf(window));
        window->slotChangeWindowMode(mode);
    }
}

// The About dialog is made once in the constructor and shown again at each request.
void UIDirector::slotShowAboutWindow()
{
    LOG_DEBUG("UIDirector::slotShowAboutWindow");
    if (m_aboutDialog) {
        m_aboutDialog->show();
    }
}

void UIDirector::slotSendCtrlAltDel()
{
    sendCtrlAltDel(menuDisplayWindow());
}

void UIDirector::slotDisconnect()
{
    disconnect(menuDisplayWindow());
}

void UIDirector::slotOpenHelp()
{
    if (m_controlPanel) {
        m_controlPanel->slotHelp();
    }
}

void UIDirector::slotOpenFeedback()
{
    if (m_controlPanel) {
        m_controlPanel->slotFeedback();
    }
}

// Ends the life of the sign-in data shared between sessions when their timer fires.
void UIDirector::slotDisableGlobalUsernamePassword()
{
    // A connect under way may still be answering its PAM prompts from them: they expire only
    // once no session is connecting, and the next connect asks again.
    if (countConnectingSessions() != 0) {
        return;
    }
    SecurityNS::ReceiverSecurityContext::disableGlobalUsernamePassword();
    // Reached only when the data really expire. After the early return above the timer is left as
    // it was, and the broker still keeps what it shares.
    m_globalCredentialsTimer->stop();
    // The security context and the broker are cleared together, so that neither carries on with
    // data the other has given up.
    m_credentials->forgetShared();
}

// Builds the question shown before closing with sessions open. One session and several have their
// own complete sentences, because translations cannot in general be assembled from a singular and
// an ending. For 3 sessions the text begins "There are 3 active sessions."
QString UIDirector::closeConfirmationText(int activeSessions)
{
    // Translations are found by context and source text together, so a change to either loses the
    // translated wording.
    const char* const context = "Receiver::UIDirector";
    const QString paragraph = QStringLiteral("\n\n");
    const QString programs = QCoreApplication::translate(
        context, "Your programs will continue to run even though you will be disconnected.");
    if (activeSessions == 1) {
        return QCoreApplication::translate(context, "There is one active session.") + paragraph + programs + paragraph +
               QCoreApplication::translate(context, "Do you want to disconnect the session?");
    }
    return QCoreApplication::translate(context, "There are %1 active sessions.").arg(activeSessions) + paragraph +
           programs + paragraph + QCoreApplication::translate(context, "Do you want to disconnect the sessions?");
}

// Decides whether the main window may close. Without active sessions it stops at once; otherwise
// the user is asked. With two sessions and a yes, the box runs acceptClose, closeAndStop accepts
// the event, and the application exits below. A no runs rejectClose, the event is ignored and the
// program goes on.
void UIDirector::slotClosed(QCloseEvent* event)
{
    // The answer slots take no argument, so the event reaches them through this member. It belongs
    // to Qt and is valid only during this call.
    m_pendingCloseEvent = event;
    const int active = countActiveSessions();
    if (active < 1) {
        closeAndStop();
    } else {
        // The box deletes itself once answered; show() returns after the answer has run acceptClose
        // or rejectClose.
        auto* box = new TavixMessageBox(nullptr, QCoreApplication::translate("QObject", "The Receiver"),
                                        closeConfirmationText(active), QMessageBox::Information);
        box->setConfirmationModal(true);
        // Direct connections make the answer take effect while show() is still running, so the
        // event already carries the decision when it is read below.
        connect(box, &TavixMessageBox::signalReject, this, &UIDirector::rejectClose, Qt::DirectConnection);
        connect(box, &TavixMessageBox::signalAccept, this, &UIDirector::acceptClose, Qt::DirectConnection);
        box->show();
    }
    // The null test matters because another close handled during the box's own event loop ends by
    // clearing this member.
    const bool accepted = m_pendingCloseEvent != nullptr && m_pendingCloseEvent->isAccepted();
    m_pendingCloseEvent = nullptr;
    if (accepted && m_application != nullptr) {
        m_application->exit();
    }
}

// The shared way out for a close without sessions and for a confirmed one. Sessions are
// disconnected through the panel before the receiver is stopped, and the event is accepted last,
// which is the sign for slotClosed to call exit.
void UIDirector::closeAndStop()
{
    LOG_INFO("The main window was closed; stopping");
    if (m_controlPanel) {
        m_controlPanel->onCloseButton();
        // The close question, when there were sessions, was this path's one question: a second
        // one here could only be answered by quitting anyway.
        m_controlPanel->disconnectAllWithoutAsking();
    }
    stopReceiver();
    if (m_pendingCloseEvent != nullptr) {
        m_pendingCloseEvent->accept();
    }
}

void UIDirector::acceptClose()
{
    closeAndStop();
}

void UIDirector::rejectClose()
{
    if (m_pendingCloseEvent != nullptr) {
        m_pendingCloseEvent->ignore();
    }
}

// Finds a handler by the name of its getter. The cast gives null when the handler found is not of
// the requested type, so callers test the result, as connectMenuBar does.
template <typename Face> Face* UIDirector::handlerNamed(const char* getter) const
{
    return dynamic_cast<Face*>(m_handlers->handler(QString::fromLatin1(getter)));
}

// Each getter is the handler whose row in the handler table names that getter.
#define TELVANE_DEFINE_HANDLER_GETTER(Face, getter)                                                                    \
    UIDirectorHandler##Face* UIDirector::getter() const                                                                \
    {                                                                                                                  \
        return handlerNamed<UIDirectorHandler##Face>(#getter);                                                         \
    }
// Expands to one getter for each row of the list. The row for Bool and getScalingHandler, for
// instance, defines a function returning UIDirectorHandlerBool* that looks up the text
// "getScalingHandler". Since the function's name is also the key, renaming a getter means renaming
// it in the handler table as well.
TELVANE_DIRECTOR_HANDLER_GETTERS(TELVANE_DEFINE_HANDLER_GETTER)
#undef TELVANE_DEFINE_HANDLER_GETTER
} // namespace Receiver

namespace Receiver {

// This and the next two methods need no broker object and use its static functions, so they do not
// depend on m_credentials.
bool UIDirector::isAutoLaunchEnabled(IReceiverSession& session)
{
    return CredentialBroker::isAutoLaunchEnabled(session);
}

void UIDirector::getDecryptedPassword(const std::wstring& method, const std::string& stored, std::string& password)
{
    CredentialBroker::decodePassword(method, stored, password);
}

void UIDirector::getCredentialsFromProperties(int sessionId, std::string& user, std::string& password, bool& ok)
{
    CredentialBroker::savedCredentials(sessionId, user, password, ok);
}

// Tells the broker that the session is on its way out. Only the id is passed, so the broker gets
// no reference that could outlive the session.
void UIDirector::slotSessionDisconnecting(IReceiverSession& session)
{
    m_credentials->sessionEnding(session.getId());
}

// Reports only whether sign-in data are available; the data themselves are not returned. The
// overload below hands user and password back to the caller.
void UIDirector::slotGetUsernamePassword(IReceiverSession& session, bool& ok)
{
    // The same line as the other form's: a log reader counts the sign-in questions by it.
    LOG_DEBUG("UIDirector::slotGetUsernamePassword");
    m_credentials->sharedUsernamePassword(session, ok);
}

void UIDirector::slotGetUsernamePassword(IReceiverSession& session, bool& ok, std::string& user, std::string& password)
{
    LOG_DEBUG("UIDirector::slotGetUsernamePassword");
    m_credentials->usernamePassword(session, ok, user, password);
}

// Closes a loop: the callback given to the broker in the constructor comes here, and askUser takes
// the question back to the broker. The questions it raises by that callback thus pass through the
// director.
void UIDirector::getCredentialsFromUser(IReceiverSession& session, std::string& user, std::string& password, bool& ok)
{
    m_credentials->askUser(session, user, password, ok);
}

// The answer is returned through response, so the caller has to wait for this call to finish, and
// the same holds for the new password below.
void UIDirector::slotGetPamResponse(IReceiverSession& session, const LegacyProtocol::PamMessage& message,
                                    std::string& response)
{
    m_credentials->pamResponse(session, message, response);
}

void UIDirector::slotGetNewPassword(IReceiverSession& session, std::string title, bool& ok, std::string& user,
                                    std::string& oldPassword, std::string& newPassword)
{
    m_credentials->newPassword(session, title, ok, user, oldPassword, newPassword);
}

// The message does not say which session it concerns, as the argument is unused. The three slots
// after this one work alike and differ only in the message number.
void UIDirector::slotPasswordChangeRequired(IReceiverSession&)
{
    Error::error(29, m_controlPanel.data(), false);
}

void UIDirector::slotPasswordChangeFailure(IReceiverSession&)
{
    Error::error(31, m_controlPanel.data(), false);
}

void UIDirector::slotOldPasswordInvalid(IReceiverSession&)
{
    Error::error(30, m_controlPanel.data(), false);
}

void UIDirector::slotNewPasswordTooShort(IReceiverSession&)
{
    Error::error(28, m_controlPanel.data(), false);
}

// Reached through UICertificatePrompt on the thread that judges the certificate, not necessarily
// the UI thread. Nothing here may therefore touch widgets directly; the question is left entirely
// to the prompt object.
std::pair<bool, bool> UIDirector::promptForCertificate(const Security::CertificateChain& chain)
{
    return m_certificatePromptDialog->promptForResponse(chain);
}

} // namespace Receiver
