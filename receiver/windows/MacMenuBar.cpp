/*
 * Builds the application's menu bar once, in the constructor, and turns its actions into the
 * signals of IMenuBar. It does not follow window changes: the Connection, View and Image Quality
 * menus ask for the active display window when they are about to open and set their items from it.
 * Handlers that depend on the window ask again when their action fires. What the user may change
 * is read through m_flag at the same moments. Check marks set by code go through
 * setCheckedSilently(), so that bringing a menu up to date is not taken for a user's choice.
 */
#include "MacMenuBar.h"

#include "receiver/windows/contract/IDisplayViewWindow.h"

#include "Properties/IPropertyAdapter.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

namespace Receiver {

const char* const MacMenuBar::CONNECTION_MENU = "&Connection";
// One action carries either text, naming what the next click will do; updateConnectionMenu()
// chooses between them.
const char* const MacMenuBar::SETUP_MODE_ENABLED_ACTION = "&Enable Setup Mode";
const char* const MacMenuBar::SETUP_MODE_DISABLED_ACTION = "&Disable Setup Mode";
// The zero-width non-joiner keeps the target's window system from adding its own View items.
const char* const MacMenuBar::VIEW_MENU = "&View\u200c";

namespace {

const char* const SEND_CTRL_ALT_DEL_ACTION = "&Send Ctrl-Alt-Del";
const char* const DISCONNECT_ACTION = "&Disconnect";
const char* const SCALING_ACTION = "&Scaling";
const char* const WINDOWED_ACTION = "&Windowed Mode";
const char* const BORDERLESS_ACTION = "&Borderless Mode";
const char* const FULLSCREEN_ACTION = "&Full Screen Mode";
const char* const IMAGE_QUALITY_MENU = "&Image Quality";
const char* const CHANGE_IMAGE_QUALITY_ACTION = "&Change...";
const char* const HELP_MENU = "&Help";
const char* const HELP_ACTION = "&Help";
const char* const ABOUT_ACTION = "&about";
const char* const PREFERENCES_ACTION = "&preferences";
const char* const FEEDBACK_MENU = "&Feedback";
const char* const FEEDBACK_ACTION = "&Suggest Features for New Product";

// The cast gives null both when no window of the application is active and when the active one is
// something else, such as a dialog. Callers treat the two alike.
IDisplayViewWindow* applicationActiveWindow()
{
    return qobject_cast<IDisplayViewWindow*>(QApplication::activeWindow());
}

// Asks the property adapter on each call and keeps nothing, so callers get the setting as it
// stands at that moment.
bool settingsFlag(const char* name)
{
    bool value = false;
    Cxx::Internal::fromString<bool>()(value, Utilities::PropertyAdapterFactory::createPropertyAdapter()->get(name));
    return value;
}

} // namespace

// Both callables may be empty; the application's active window and the stored settings then serve
// as defaults. Passing others lets the menu bar run without either.
MacMenuBar::MacMenuBar(QObject* parent, ActiveWindow activeWindow, Flag flag)
    : IMenuBar(parent), m_activeWindow(activeWindow ? std::move(activeWindow) : ActiveWindow(applicationActiveWindow)),
      m_flag(flag ? std::move(flag) : Flag(settingsFlag)), m_menuBar(new QMenuBar(nullptr))
{
    // The menus appear in the order in which they are built.
    buildConnectionMenu();
    buildViewMenu();
    buildImageQualityMenu();
    buildHelpMenu();
    // This flag is asked only here, so a later change of the setting neither adds nor removes the
    // Feedback menu.
    if (m_flag("EnableSurvey")) {
        buildFeedbackMenu();
    }
}

MacMenuBar::~MacMenuBar()
{
    // The native bar has no parent; it goes with the menu bar that made it.
    delete m_menuBar.data();
}

void MacMenuBar::buildConnectionMenu()
{
    m_connectionMenu = m_menuBar->addMenu(QString::fromUtf8(CONNECTION_MENU));
    m_setupModeAction = m_connectionMenu->addAction(QString::fromUtf8(SETUP_MODE_ENABLED_ACTION));
    connect(m_setupModeAction, &QAction::triggered, this, &MacMenuBar::onEnableSetupModeClicked);
    m_sendCtrlAltDelAction = m_connectionMenu->addAction(QString::fromUtf8(SEND_CTRL_ALT_DEL_ACTION));
    connect(m_sendCtrlAltDelAction, &QAction::triggered, this, &IMenuBar::sendCtrlAltDelClicked);
    m_connectionMenu->addSeparator();
    m_disconnectAction = m_connectionMenu->addAction(QString::fromUtf8(DISCONNECT_ACTION));
    connect(m_disconnectAction, &QAction::triggered, this, &IMenuBar::disconnectClicked);
    // Enabled states and the setup-mode text are set each time the menu opens; those given above
    // are only the starting ones.
    connect(m_connectionMenu, &QMenu::aboutToShow, this, &MacMenuBar::updateConnectionMenu);
}

void MacMenuBar::buildViewMenu()
{
    m_viewMenu = m_menuBar->addMenu(QString::fromUtf8(VIEW_MENU));
    m_scalingAction = m_viewMenu->addAction(QString::fromUtf8(SCALING_ACTION));
    m_scalingAction->setCheckable(true);
    // toggled also fires when code calls setChecked(), unlike triggered. Code that only brings the
    // check mark up to date must therefore use setCheckedSilently().
    connect(m_scalingAction, &QAction::toggled, this, &MacMenuBar::onScalingToggled);
    m_viewMenu->addSeparator();
    // Each row holds the address of a member, so that the loop can store the action it creates
    // there along with giving it a title and a mode.
    const std::pair<QAction**, std::pair<const char*, WindowMode>> modes[] = {
        {&m_windowedAction, {WINDOWED_ACTION, WindowMode::bordered}},
        {&m_borderlessAction, {BORDERLESS_ACTION, WindowMode::borderless}},
        {&m_fullscreenAction, {FULLSCREEN_ACTION, WindowMode::fullscreen}},
    };
    for (const auto& mode : modes) {
        QAction* action = m_viewMenu->addAction(QString::fromUtf8(mode.second.first));
        action->setCheckable(true);
        // The handler runs long after this table is gone, so it captures copies of the mode and
        // the action pointer, not a reference to the row.
        const WindowMode value = mode.second.second;
        connect(action, &QAction::toggled, this,
                [this, action, value](bool checked) { onWindowModeToggled(action, value, checked); });
        *mode.first = action;
    }
    connect(m_viewMenu, &QMenu::aboutToShow, this, &MacMenuBar::updateViewMenu);
}

void MacMenuBar::buildImageQualityMenu()
{
    m_imageQualityMenu = m_menuBar->addMenu(QString::fromUtf8(IMAGE_QUALITY_MENU));
    m_changeImageQualityAction = m_imageQualityMenu->addAction(QString::fromUtf8(CHANGE_IMAGE_QUALITY_ACTION));
    // The condition is checked again on the click, since the item's enabled state dates from the
    // last time the menu opened.
    connect(m_changeImageQualityAction, &QAction::triggered, this, [this] {
        if (mayOpenQualityMenu(m_activeWindow())) {
            emit openPerformanceSettings();
        }
    });
    connect(m_imageQualityMenu, &QMenu::aboutToShow, this, &MacMenuBar::updateImageQualityMenu);
}

void MacMenuBar::buildHelpMenu()
{
    m_helpMenu = m_menuBar->addMenu(QString::fromUtf8(HELP_MENU));
    connect(m_helpMenu->addAction(QString::fromUtf8(HELP_ACTION)), &QAction::triggered, this, &IMenuBar::helpClicked);
    QAction* about = m_helpMenu->addAction(QString::fromUtf8(ABOUT_ACTION));
    // On macOS, Qt moves items with the about and preferences roles from this menu into the
    // application menu.
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &IMenuBar::aboutClicked);
    QAction* preferences = m_helpMenu->addAction(QString::fromUtf8(PREFERENCES_ACTION));
    preferences->setMenuRole(QAction::PreferencesRole);
    connect(preferences, &QAction::triggered, this, &IMenuBar::preferencesClicked);
}

void MacMenuBar::buildFeedbackMenu()
{
    m_feedbackMenu = m_menuBar->addMenu(QString::fromUtf8(FEEDBACK_MENU));
    connect(m_feedbackMenu->addAction(QString::fromUtf8(FEEDBACK_ACTION)), &QAction::triggered, this,
            &IMenuBar::feedbackClicked);
}

void MacMenuBar::onEnableSetupModeClicked()
{
    // The state is read from the window at the click, not from the action's text: with setup mode
    // on, the signal carries false. Without a display window nothing is emitted.
    if (IDisplayViewWindow* window = m_activeWindow()) {
        emit enableSetupModeClicked(!window->isSetupModeActive());
    }
}

void MacMenuBar::onScalingToggled(bool checked)
{
    IDisplayViewWindow* window = m_activeWindow();
    // This also covers a null window, so the call on it below needs no check of its own.
    if (!isScalingPossible(window)) {
        return;
    }
    window->slotEnableScaling(checked);
    emit activateScaling(checked);
}

void MacMenuBar::onWindowModeToggled(QAction* action, WindowMode mode, bool checked)
{
    if (!checked) {
        // The checked mode stays checked: one mode is always in force.
        setCheckedSilently(action, true);
        return;
    }
    emit changeWindowMode(mode);
    // The others are unchecked by hand and silently. Going from windowed to full screen, a plain
    // setChecked(false) on the windowed action would call this handler with checked false, and the
    // branch above would check it again, leaving two modes checked.
    for (QAction* other : {m_windowedAction, m_borderlessAction, m_fullscreenAction}) {
        if (other != action) {
            setCheckedSilently(other, false);
        }
    }
}

bool MacMenuBar::isScalingPossible(IDisplayViewWindow* window) const
{
    return window != nullptr && m_flag("IsScalingEnabled.IsMutable");
}

bool MacMenuBar::mayOpenQualityMenu(IDisplayViewWindow* window) const
{
    // The null test must come first, because the last condition calls the window. A lossless codec
    // keeps the item closed even when the setting may be changed.
    return window != nullptr && m_flag("ImageCodec.IsMutable") && !window->isCodecLossless();
}

// A menu's own title stays enabled: a disabled title never opens, so the menu could not bring
// its items up to date once a display window comes to the front. Its items carry the state.
void MacMenuBar::updateConnectionMenu()
{
    IDisplayViewWindow* window = m_activeWindow();
    const bool enabled = window != nullptr;
    LOG_DEBUG("MacMenuBar - the Connection menu opens "
              << (enabled ? "for a display window" : "without a display window"));
    for (QAction* action : {m_setupModeAction, m_sendCtrlAltDelAction, m_disconnectAction}) {
        action->setEnabled(enabled);
    }
    // Without a window the text stays as it was, on an action that is now disabled.
    if (window != nullptr) {
        m_setupModeAction->setText(
            QString::fromUtf8(window->isSetupModeActive() ? SETUP_MODE_DISABLED_ACTION : SETUP_MODE_ENABLED_ACTION));
    }
}

void MacMenuBar::updateViewMenu()
{
    IDisplayViewWindow* window = m_activeWindow();
    LOG_DEBUG("MacMenuBar - the View menu opens "
              << (window != nullptr ? "for a display window" : "without a display window"));
    // Only the enabled states change here; the check marks keep their last values until the menu
    // opens for a display window.
    if (window == nullptr) {
        for (QAction* action : {m_scalingAction, m_windowedAction, m_borderlessAction, m_fullscreenAction}) {
            action->setEnabled(false);
        }
        return;
    }
    m_scalingAction->setEnabled(isScalingPossible(window));
    // Every scale mode but 0 counts as scaled. Were this not silent, merely opening the menu could
    // call slotEnableScaling() on the window.
    setCheckedSilently(m_scalingAction, window->getScaleMode() != 0);
    // One setting governs the three modes together, so they are enabled or disabled as a group.
    const bool modesMutable = m_flag("WindowMode.IsMutable");
    for (QAction* action : {m_windowedAction, m_borderlessAction, m_fullscreenAction}) {
        action->setEnabled(modesMutable);
    }
    updateWindowModeMenuState(window->getWindowMode());
}

void MacMenuBar::updateImageQualityMenu()
{
    IDisplayViewWindow* window = m_activeWindow();
    LOG_DEBUG("MacMenuBar - the Image Quality menu opens "
              << (window != nullptr ? "for a display window" : "without a display window"));
    m_changeImageQualityAction->setEnabled(mayOpenQualityMenu(window));
}

void MacMenuBar::updateWindowModeMenuState(WindowMode mode)
{
    // Whatever is neither borderless nor full screen counts as windowed, WindowMode::unknown
    // included, so exactly one of the three actions ends up checked.
    setCheckedSilently(m_windowedAction, mode != WindowMode::borderless && mode != WindowMode::fullscreen);
    setCheckedSilently(m_borderlessAction, mode == WindowMode::borderless);
    setCheckedSilently(m_fullscreenAction, mode == WindowMode::fullscreen);
}

void MacMenuBar::setCheckedSilently(QAction* action, bool checked)
{
    // The blocker puts the action's former signal state back when the function returns, so the
    // user's next click is heard again.
    const QSignalBlocker blocker(action);
    action->setChecked(checked);
}

} // namespace Receiver
