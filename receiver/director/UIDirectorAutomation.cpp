// The UI director's part in the automation: showing and hiding the control panel on request from
// any thread, and detaching a session that an automation controller ends.
#include "UIDirector.h"

#include "receiver/session/IReceiverSession.h"
#include "receiver/shell/Globals.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/windows/IDisplayViewWindow.h"
#include "utilities/Log/LogStream.h"

#include <QMetaObject>

namespace Receiver {

void UIDirector::showControlPanel()
{
    // Posted, so that requests from another thread reach the window in the order they were made.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Globals::isGuiEnabled = true;
            if (m_mainWindow) {
                m_mainWindow->showNormal();
                m_mainWindow->raise();
                m_mainWindow->activateWindow();
            }
        },
        Qt::QueuedConnection);
}

void UIDirector::hideControlPanel()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            Globals::isGuiEnabled = false;
            if (m_mainWindow) {
                m_mainWindow->lower();
                m_mainWindow->hide();
            }
        },
        Qt::QueuedConnection);
}

void UIDirector::deactivateSession(IReceiverSession& session)
{
    const int id = session.getId();
    LOG_DEBUG("UIDirector::deactivateSession - session " << id);
    const auto entry = m_sessions.find(id);
    if (entry != m_sessions.end() && entry->second == &session) {
        m_sessions.erase(entry);
    }
    m_inputFacades.erase(id);
    const auto window = m_displayViewWindows.find(id);
    if (window != m_displayViewWindows.end()) {
        IDisplayViewWindow* displayWindow = window->second;
        m_displayViewWindows.erase(window);
        m_windowSessions.erase(displayWindow);
        for (auto view = m_viewWindows.begin(); view != m_viewWindows.end();) {
            view = view->second == displayWindow ? m_viewWindows.erase(view) : std::next(view);
        }
        m_displayViews.erase(id);
        if (m_focusedWindow == displayWindow) {
            m_focusedWindow = nullptr;
        }
        emit signalDeleteDisplayViewWindow(displayWindow);
    }
}

} // namespace Receiver
