// What the setting handlers reach of the running system through the UI director.
#include "UIDirector.h"

#include "receiver/input/InputSystemFacade.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/shell/Error.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"

namespace Receiver {

std::vector<IDisplayViewWindow*> UIDirector::getDisplayViewWindows() const
{
    std::vector<IDisplayViewWindow*> windows;
    for (const auto& entry : m_displayViewWindows) {
        if (entry.second != nullptr) {
            windows.push_back(entry.second);
        }
    }
    return windows;
}

// Views are keyed by session id here, so each is looked up in m_sessions under its own key. A view
// counts only while its session exists and is connected.
std::vector<DisplayView*> UIDirector::getActiveDisplayViews() const
{
    std::vector<DisplayView*> views;
    for (const auto& entry : m_displayViews) {
        const auto session = m_sessions.find(entry.first);
        if (entry.second != nullptr && session != m_sessions.end() && session->second != nullptr &&
            session->second->isConnected()) {
            views.push_back(entry.second);
        }
    }
    return views;
}

// The pointers are borrowed from the shared pointers in m_inputFacades and keep nothing alive, so
// a caller should use them at once and not store them.
std::vector<SpecialKeySequenceControl*> UIDirector::getInputSystems() const
{
    std::vector<SpecialKeySequenceControl*> systems;
    for (const auto& entry : m_inputFacades) {
        if (entry.second) {
            systems.push_back(entry.second.get());
        }
    }
    return systems;
}

// Finds the active widget among the known windows by address. With no active widget the result is
// null, since null entries are skipped before the comparison.
IDisplayViewWindow* UIDirector::getActiveDisplayWindow()
{
    QWidget* active = getActiveDisplayViewWindow();
    for (const auto& entry : m_displayViewWindows) {
        if (entry.second != nullptr && static_cast<QWidget*>(entry.second) == active) {
            return entry.second;
        }
    }
    return nullptr;
}

// Returns -1 for a window that belongs to no session, null included unless it was registered.
int UIDirector::getSessionIdOf(IDisplayViewWindow* window) const
{
    const auto found = m_windowSessions.find(window);
    return found != m_windowSessions.end() ? found->second : -1;
}

// Passes true as the last argument, as refreshDirectoryModeHostNames does for the box it posts,
// where reportFailure passes false and a connect thread waits for the box.
void UIDirector::raiseUserError(int id)
{
    Error::error(static_cast<Error::ErrorId>(id), m_controlPanel.data(), true);
}

} // namespace Receiver
