#pragma once

#include "IInputState.h"

#include <QPoint>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class InputEventTranslator;
class QMouseEvent;

namespace Receiver {

class IRenderState;

// The display view's Qt pointer input on its way to the input router: each event is tested
// against the part of the view that shows the remote picture (the viewport quad, both edges
// inside), clipped or dropped, mapped to sender coordinates and routed. A release or move after a
// press that started on the picture still reaches the sender, at the nearest edge.
//
// Mouse synchronisation: the moves sent last (at most kSentMovesLimit, oldest first) are matched
// against the cursor position the sender reports; a report that matches none of them moves the
// local cursor there, and the next local move is replaced by a synchronisation to that position.
// A press or release the router accepted is kept with the moves: the sender's cursor goes to its
// position too, and the report of it is an echo, not the sender moving its cursor by itself.
//
// Threads: the event handlers and findMousePosition run on the UI thread. The move history, the
// pending synchronisation and the current position are guarded by one recursive mutex, and the
// synchronisation switch is atomic, as the view sets it from the connection's status reports.
class InputState : public IInputState {
    Q_OBJECT

public:
    static constexpr std::size_t kSentMovesLimit = 20;

    explicit InputState(IDisplayModel* parent);
    ~InputState() override;

    bool inDisplayArea(int x, int y) override;
    bool mousePressEvent(QMouseEvent* event) override;
    bool mouseReleaseEvent(QMouseEvent* event) override;
    bool mouseMoveEvent(QMouseEvent* event) override;
    void mouseWheelEvent(QWheelEvent* event) override;
    bool tabletEvent(QTabletEvent* event) override;
    std::shared_ptr<InputRouter> getInputRouter() override;
    bool mouseMoveMatchFound(QPoint expected, QPoint actual) override;
    bool findMousePosition(QPoint& position) override;
    bool needToSyncMouseMoves(QPoint& position, QPoint current) override;
    QPoint getMouseCurrentPos() override;
    void setMouseCurrentPos(QPoint position) override;
    bool isMouseSyncEnabled() override;
    void setMouseSyncEnabled(bool enabled) override;

    bool viewportContainsPoint(int x, int y);
    void getPointClippedToDisplayView(int& x, int& y);

    // The sender positions of the moves kept for matching, oldest first.
    std::vector<QPoint> sentMoves() const;
    bool isPressInside() const { return m_pressInside; }

private:
    IRenderState* renderState();
    // Keeps a position sent to the sender for matching its reports (mouse sync on only).
    void rememberSentPosition(QPoint position);

    std::shared_ptr<::InputEventTranslator> m_translator;
    std::shared_ptr<InputRouter> m_router;
    std::atomic<bool> m_mouseSyncEnabled{false};
    std::deque<QPoint> m_sentMoves;
    bool m_syncPending = false;
    QPoint m_pendingPosition;
    QPoint m_currentPosition;
    bool m_pressInside = false;
    bool m_cursorOverridden = false;
    mutable std::recursive_mutex m_mutex;
};

} // namespace Receiver
