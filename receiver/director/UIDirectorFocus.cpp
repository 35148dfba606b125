// The UI director's focus: whose audio is heard, the window picker, auto-hide and the input
// system's window requests. UI thread.
#include "UIDirector.h"

#include "platform/AppServices/AppServices.h"
#include "receiver/session/AudioSession.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/view/DisplayView.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"
#include "receiver/windows/picker/ReceiverUiFactory.h"
#include "receiver/windows/picker/WindowSelectWidget.h"

#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <QApplication>

#include <algorithm>

namespace Receiver {

namespace {

// Audio follows focus only when both properties read true. A property that cannot be read throws,
// and that counts as false, so setAudioFocus then leaves every channel as it is instead of passing
// the exception on to a Qt slot.
bool audioFollowsFocus()
{
    try {
        return UserProperties::get<bool>("Audio.IsFollowsFocusEnabled") && UserProperties::get<bool>("Audio.IsEnabled");
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Maps the view to its window and the window to its session id, and gives up quietly where either
// link is missing. Focus returning to the window already recorded is dropped at the first test, so
// audio is not switched off and on again for it.
void UIDirector::slotFocusIn(DisplayView* view)
{
    TELVANE_ASSERT_UI_THREAD();
    const auto window = m_viewWindows.find(view);
    if (window == m_viewWindows.end() || window->second == m_focusedWindow) {
        return;
    }
    const auto id = m_windowSessions.find(window->second);
    if (id == m_windowSessions.end()) {
        return;
    }
    LOG_DEBUG("UIDirector::slotFocusIn - the window of session " << id->second << " is in front");
    const auto session = m_sessions.find(id->second);
    setAudioFocus(id->second, session != m_sessions.end() ? session->second : nullptr, true);
    // Recorded only after setAudioFocus, which reads m_focusedWindow to find the session to
    // silence. Set earlier, it would name the new window and the previous session would stay
    // audible.
    m_focusedWindow = window->second;
}

// Prefers the session window that is active in the application. When some other widget is active,
// such as a dialog, or none is, it falls back on the last focused window, which may be null, so
// callers must test the result.
IDisplayViewWindow* UIDirector::menuDisplayWindow() const
{
    const QWidget* active = QApplication::activeWindow();
    for (const auto& entry : m_windowSessions) {
        if (static_cast<const QWidget*>(entry.first) == active) {
            return entry.first;
        }
    }
    return m_focusedWindow;
}

// Leaving the active state silences the focused session, and coming back enables it again.
// m_focusedWindow is kept throughout, which is how the return knows whose audio to restore.
void UIDirector::slotApplicationStateChanged(Qt::ApplicationState state)
{
    TELVANE_ASSERT_UI_THREAD();
    if (m_focusedWindow == nullptr) {
        return;
    }
    const auto id = m_windowSessions.find(m_focusedWindow);
    if (id == m_windowSessions.end()) {
        return;
    }
    const auto session = m_sessions.find(id->second);
    setAudioFocus(id->second, session != m_sessions.end() ? session->second : nullptr, state == Qt::ApplicationActive);
}

// Moves audio in two steps: the session of m_focusedWindow goes off, then the given one goes on if
// there is a session and active is true. With session 1 focused and a window of session 2 coming
// to the front, 1 is disabled and 2 enabled. When both are the same session, off then on leaves it
// audible, so the order of the steps matters. With the preference off, nothing is touched.
void UIDirector::setAudioFocus(int sessionId, const IReceiverSession* session, bool active)
{
    if (!audioFollowsFocus()) {
        return;
    }
    // The wrappers are reached through their sessions, which answer false once a tear-down has
    // taken them, so a channel that is going away is never touched.
    const auto setEnable = [this](int id, bool on) {
        const auto entry = m_sessions.find(id);
        if (entry == m_sessions.end() || entry->second == nullptr || !entry->second->isConnected() ||
            m_audioSessions.count(id) == 0) {
            return;
        }
        entry->second->withAudioSession([on](AudioSession& audio) { audio.setEnable(on); });
    };
    if (m_focusedWindow != nullptr) {
        const auto focused = m_windowSessions.find(m_focusedWindow);
        if (focused != m_windowSessions.end()) {
            setEnable(focused->second, false);
        }
    }
    if (session != nullptr && active) {
        setEnable(sessionId, true);
    }
}

// Opens the picker over the views of listActiveDisplayViews. It needs more than one session and at
// least one connected view; otherwise the request ends without any window.
void UIDirector::slotCycleSessionWindows()
{
    TELVANE_ASSERT_UI_THREAD();
    if (m_sessionCount <= 1) {
        return;
    }
    // Every session has its place in the picker, so that each number names the session of that
    // position; one that is not connected shows as such and cannot be chosen. With none connected
    // there would be nothing to choose.
    const std::vector<DisplayView*> views = listActiveDisplayViews();
    const bool anyConnected =
        std::any_of(views.begin(), views.end(), [this](DisplayView* view) { return isConnected(view); });
    if (!anyConnected) {
        LOG_DEBUG("UIDirector::slotCycleSessionWindows - no connected session to choose");
        return;
    }
    static ReceiverUiFactory factory;
    WindowSelectWidget* picker = nullptr;
    try {
        picker = factory.createWindowSelectWidget(this, views, nullptr, nullptr);
    } catch (const std::exception& failure) {
        LOG_ERROR("UIDirector::slotCycleSessionWindows - no window picker: " << failure.what());
        return;
    }
    if (picker == nullptr) {
        return;
    }
    // The open picker is given up only once its replacement exists, so a factory that throws or
    // returns null leaves the old one in place.
    if (m_windowPicker) {
        // Only one picker is open at a time: the newer request wins.
        m_windowPicker->deleteLater();
    }
    m_windowPicker = picker;
    picker->activateWindow();
    picker->show();
    connect(picker, &WindowSelectWidget::signalWindowSelected, this, &UIDirector::slotSelectWindow);
}

void UIDirector::slotSelectWindow(DisplayView* view)
{
    TELVANE_ASSERT_UI_THREAD();
    // The picker is usually the sender of the signal being handled, so it is deleted later, from
    // the event loop, and not while its own emission is still running. The pointer is cleared at
    // once so that nothing uses the picker in between. This happens before the null test, so a
    // null view still closes the picker.
    if (m_windowPicker) {
        m_windowPicker->deleteLater();
        m_windowPicker = nullptr;
    }
    if (view == nullptr) {
        LOG_WARN("UIDirector::slotSelectWindow - no DisplayView specified");
        return;
    }
    const auto window = m_viewWindows.find(view);
    if (window != m_viewWindows.end()) {
        focusWindow(window->second);
    }
}

void UIDirector::updateAutoHide(bool enable)
{
    // qobject_cast gives null both for no active window and for a widget of another type, so
    // either case changes nothing. The first argument is true only for a borderless window.
    if (auto* window = qobject_cast<IDisplayViewWindow*>(getActiveDisplayViewWindow())) {
        Utilities::autoHideMenuAndDock(window->getWindowMode() == WindowMode::borderless, enable);
    }
}

void UIDirector::handleVirtualMouseActivated(bool on)
{
    TELVANE_ASSERT_UI_THREAD();
    // Applied to every display window and not just the active one, unlike the toolbar calls below.
    for (const auto& entry : m_displayViewWindows) {
        if (entry.second != nullptr) {
            entry.second->setVirtualMouseEnabled(on);
        }
    }
}

void UIDirector::showToolbar()
{
    TELVANE_ASSERT_UI_THREAD();
    if (auto* window = qobject_cast<IDisplayViewWindow*>(getActiveDisplayViewWindow())) {
        window->showToolbar(true);
    }
}

void UIDirector::hideToolbar()
{
    TELVANE_ASSERT_UI_THREAD();
    if (auto* window = qobject_cast<IDisplayViewWindow*>(getActiveDisplayViewWindow())) {
        window->showToolbar(false);
    }
}

} // namespace Receiver
