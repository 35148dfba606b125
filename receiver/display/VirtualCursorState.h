#pragma once

#include <memory>

class QEvent;
class QWidget;

namespace Receiver {

class DisplayModel;

// Decides whether the sender's cursor is drawn as the virtual cursor (in the remote picture) or
// shown as the local pointer, and tells the local cursor. On while another receiver owns the
// floor, in game mode, when requested, or while the pen is in use. Owned by one display view; UI
// thread only, no locks.
class VirtualCursorState {
public:
    // The view is not owned.
    VirtualCursorState(std::shared_ptr<DisplayModel> model, QWidget* view);

    QWidget* view() const { return m_view; }
    void setSessionId(int id) { m_sessionId = id; }
    int sessionId() const { return m_sessionId; }
    // The request or the pen; floor and game mode are the local cursor's concern.
    bool isVirtualCursorActive() const { return m_requested || m_pen; }
    void toggleVirtualCursor(bool on);
    void toggleGameMode(bool on);
    void updateCursorState();
    // Follows the pointer's source: a pen event makes the pen active and marks the next mouse move
    // as its echo; a later mouse move makes the mouse active again. True when the pen flag changed.
    bool updateState(QEvent* event);
    bool handlePenEvent(QEvent* event);
    bool handleMouseEvent(QEvent* event);

private:
    std::shared_ptr<DisplayModel> m_model;
    QWidget* m_view;
    int m_sessionId = 0;
    bool m_requested = false;
    bool m_pen = false;
    bool m_gameMode = false;
    bool m_echo = false;
};

} // namespace Receiver
