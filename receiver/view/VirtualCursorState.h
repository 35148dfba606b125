#pragma once

#include <memory>

class QEvent;
class QWidget;

namespace Receiver {

class DisplayModel;
class IDisplayModel;

// Decides whether the sender's cursor is drawn as the virtual cursor (an overlay in the picture)
// or shown as the local pointer, from floor ownership, game mode, an explicit request and whether
// the pen was the last pointer used, and tells the local cursor. Owned by its display view; UI
// thread only, no lock (the local cursor locks itself).
class VirtualCursorState {
public:
    // The model must outlive this object's last call; the view is not owned.
    VirtualCursorState(std::shared_ptr<IDisplayModel> model, QWidget* view);
    virtual ~VirtualCursorState() = default;

    void setSessionId(int id) { m_sessionId = id; }
    int sessionId() const { return m_sessionId; }
    QWidget* view() const { return m_view; }
    // The request or the pen; game mode and floor ownership do not count here.
    virtual bool isVirtualCursorActive() const;
    virtual void toggleVirtualCursor(bool on);
    virtual void toggleGameMode(bool on);
    // Applies the rule to the local cursor; nothing happens while there is no local cursor.
    virtual void updateCursorState();
    // Pen events and mouse moves; true when the pen flag changed. Other events change nothing.
    virtual bool updateState(QEvent* event);
    bool handlePenEvent(QEvent* event);
    bool handleMouseEvent(QEvent* event);

private:
    std::shared_ptr<IDisplayModel> m_model;
    QWidget* m_view;
    int m_sessionId = 0;
    bool m_requested = false;
    bool m_pen = false;
    bool m_gameMode = false;
    // A pen event was seen; the next mouse move is the pen's own echo.
    bool m_echo = false;
};

} // namespace Receiver
