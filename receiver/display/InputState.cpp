/*
 * Carries pointer events from the view to the router. Press, release, wheel and tablet events are
 * translated first and then have their coordinates rewritten in place, so each area test must come
 * before the mapping; a move is mapped first and translated last. The accepted press leaves a flag
 * that the release and move handlers consult when the pointer is outside the picture. The sync
 * methods share a history of sender positions: the handlers fill it, findMousePosition searches it
 * and may leave a pending position, and the next move consumes that.
 */
#include "InputState.h"

#include "IDisplayModel.h"
#include "IRenderState.h"
#include "LocalCursor.h"
#include "receiver/input/InputEvent.h"
#include "receiver/input/InputEventTranslator.h"
#include "receiver/input/InputEventTranslatorFactory.h"
#include "receiver/input/InputRouter.h"

#include <QMouseEvent>
#include <QTabletEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

namespace Receiver {

InputState::InputState(IDisplayModel* parent)
    : IInputState(parent), m_translator(InputEventTranslatorFactory::create()), m_router(InputRouter::create())
{
}

InputState::~InputState() = default;

// Looked up afresh on each call and never cached. A failed lookup becomes null, so callers must
// check the result before use.
IRenderState* InputState::renderState()
{
    try {
        return &getParent()->getComponent<IRenderState>();
    } catch (const Utilities::Exception&) {
        return nullptr;
    }
}

// Takes view coordinates, before any mapping to the sender's. Without a render state no point is
// inside.
bool InputState::viewportContainsPoint(int x, int y)
{
    IRenderState* render = renderState();
    if (!render)
        return false;
    const Utilities::Rendering::Quad quad = render->getViewportQuad();
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    return quad.x0 <= fx && fx <= quad.x1 && quad.y0 <= fy && fy <= quad.y1;
}

bool InputState::inDisplayArea(int x, int y)
{
    return viewportContainsPoint(x, y);
}

// The far edge is exclusive here, although viewportContainsPoint includes it. With a quad from 0
// to 800, x = 800 counts as inside but is clipped to 799, and a drag to x = 950 also ends at 799.
// Without a render state the point stays as it was.
void InputState::getPointClippedToDisplayView(int& x, int& y)
{
    IRenderState* render = renderState();
    if (!render)
        return;
    const Utilities::Rendering::Quad quad = render->getViewportQuad();
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (fx < quad.x0)
        x = static_cast<int>(quad.x0);
    else if (fx >= quad.x1)
        x = static_cast<int>(quad.x1 - 1.0f);
    if (fy < quad.y0)
        y = static_cast<int>(quad.y0);
    else if (fy >= quad.y1)
        y = static_cast<int>(quad.y1 - 1.0f);
}

bool InputState::mousePressEvent(QMouseEvent* event)
{
    InputEventPtr input = m_translator->translate(event);
    IRenderState* render = renderState();
    if (!input || !render || !viewportContainsPoint(input->x, input->y))
        return false;
    // A viewport without area (no renderer yet) maps nothing: such input is dropped.
    if (!render->transformInputCoords<int>(input->x, input->y))
        return false;
    const bool accepted = m_router->mouseEvent(input);
    if (accepted)
        rememberSentPosition(QPoint(input->x, input->y));
    // A refused press clears the flag, so later moves outside the picture are not treated as part
    // of a drag.
    m_pressInside = accepted;
    event->setAccepted(accepted);
    return accepted;
}

bool InputState::mouseReleaseEvent(QMouseEvent* event)
{
    InputEventPtr input = m_translator->translate(event);
    IRenderState* render = renderState();
    // A release outside the picture passes only if the flag from the press is set; the clipping
    // below then brings it to the nearest edge before it is mapped.
    if (!input || !render || !(viewportContainsPoint(input->x, input->y) || m_pressInside))
        return false;
    getPointClippedToDisplayView(input->x, input->y);
    if (!render->transformInputCoords<int>(input->x, input->y))
        return false;
    const bool accepted = m_router->mouseEvent(input);
    if (accepted)
        rememberSentPosition(QPoint(input->x, input->y));
    m_pressInside = !accepted;
    event->setAccepted(accepted);
    return accepted;
}

bool InputState::mouseMoveEvent(QMouseEvent* event)
{
    IRenderState* render = renderState();
    if (!render)
        return false;
    // Halves go up, as std::floor(v + 0.5).
    int x = static_cast<int>(std::floor(event->localPos().x() + 0.5));
    int y = static_cast<int>(std::floor(event->localPos().y() + 0.5));
    const auto cursor = render->localCursor();
    if (!viewportContainsPoint(x, y) && !m_pressInside) {
        if (cursor) {
            cursor->setCursor(Qt::ForbiddenCursor);
            // Set only when a cursor was really changed, so that the first move back inside
            // restores it once instead of on every move.
            m_cursorOverridden = true;
        }
        return false;
    }
    if (m_cursorOverridden) {
        if (cursor)
            cursor->restoreCursor();
        m_cursorOverridden = false;
    }
    getPointClippedToDisplayView(x, y);
    if (!render->transformInputCoords<int>(x, y))
        return false;
    // Carries sender coordinates, so the translated result goes to the router without another
    // transformInputCoords; mapping it twice would misplace it.
    QMouseEvent mapped(event->type(), QPointF(x, y), event->button(), event->buttons(), event->modifiers());
    QPoint syncPosition(0, 0);
    // Both points are in sender coordinates. When a synchronisation is due, it replaces this move,
    // which is neither routed nor remembered.
    if (needToSyncMouseMoves(syncPosition, QPoint(x, y))) {
        m_router->syncMouse(syncPosition.x(), syncPosition.y());
    } else {
        InputEventPtr input = m_translator->translate(&mapped);
        event->setAccepted(input && m_router->mouseEvent(input));
    }
    // True means the move was handled here, even if the router refused it; the router's answer is
    // found only in the event's accepted flag.
    return true;
}

void InputState::mouseWheelEvent(QWheelEvent* event)
{
    InputEventPtr input = m_translator->translate(event);
    IRenderState* render = renderState();
    if (input && render) {
        // Tested before the next line overwrites the coordinates with sender ones.
        const bool inside = inDisplayArea(input->x, input->y);
        const bool mapped = render->transformInputCoords<int>(input->x, input->y);
        if (inside && mapped)
            m_router->wheelEvent(input);
    }
    // Accepted even when the input was dropped, so Qt does not pass the wheel event on to the
    // parent widget.
    event->accept();
}

bool InputState::tabletEvent(QTabletEvent* event)
{
    InputEventPtr input = m_translator->translate(event);
    IRenderState* render = renderState();
    if (!input || !render)
        return false;
    const bool proximity =
        event->type() == QEvent::TabletEnterProximity || event->type() == QEvent::TabletLeaveProximity;
    // Proximity events skip the area test, so the pen entering or leaving is reported wherever it
    // happens, provided both coordinate pairs can be mapped.
    if (!proximity && !viewportContainsPoint(input->x, input->y))
        return false;
    if (!render->transformInputCoords<int>(input->x, input->y) ||
        !render->transformInputCoords<float>(input->hiResX, input->hiResY))
        return false;
    const bool accepted = m_router->tabletEvent(input);
    event->setAccepted(accepted);
    return accepted;
}

std::shared_ptr<InputRouter> InputState::getInputRouter()
{
    return m_router;
}

// Allows one pixel of difference per axis: for a sent (100, 50), a report of (101, 49) matches and
// (102, 50) does not.
bool InputState::mouseMoveMatchFound(QPoint expected, QPoint actual)
{
    return std::abs(expected.x() - actual.x()) <= 1 && std::abs(expected.y() - actual.y()) <= 1;
}

// Takes the reported position in sender coordinates. On true, it has been converted to view
// coordinates for moving the local cursor; on false it is unchanged.
bool InputState::findMousePosition(QPoint& position)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto move = m_sentMoves.begin(); move != m_sentMoves.end(); ++move) {
        if (mouseMoveMatchFound(*move, position)) {
            // Drops the moves older than the match but keeps the match itself, so a repeated
            // report of the same position is still recognised.
            m_sentMoves.erase(m_sentMoves.begin(), move);
            return false;
        }
    }
    if (m_sentMoves.size() >= kSentMovesLimit)
        return false;
    m_syncPending = true;
    // Saved before the conversion below, because syncMouse is given sender coordinates.
    m_pendingPosition = position;
    int x = position.x(), y = position.y();
    if (IRenderState* render = renderState())
        render->transformFromSenderCoords<int>(x, y);
    position = QPoint(x, y);
    return true;
}

bool InputState::needToSyncMouseMoves(QPoint& position, QPoint current)
{
    if (!m_mouseSyncEnabled)
        return false;
    // rememberSentPosition locks the same mutex again further down, which is why it has to be
    // recursive.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_syncPending) {
        position = m_pendingPosition;
        m_syncPending = false;
        // Positions sent before the jump must not match reports that come after it.
        m_sentMoves.clear();
        return true;
    }
    rememberSentPosition(current);
    return false;
}

void InputState::rememberSentPosition(QPoint position)
{
    if (!m_mouseSyncEnabled)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Makes room before adding: with 20 entries held, the oldest goes and the count stays at 20.
    if (m_sentMoves.size() >= kSentMovesLimit)
        m_sentMoves.pop_front();
    m_sentMoves.push_back(position);
}

// Returns a copy made under the lock, so the caller can walk it while new moves arrive.
std::vector<QPoint> InputState::sentMoves() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return {m_sentMoves.begin(), m_sentMoves.end()};
}

QPoint InputState::getMouseCurrentPos()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_currentPosition;
}

void InputState::setMouseCurrentPos(QPoint position)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_currentPosition = position;
}

bool InputState::isMouseSyncEnabled()
{
    return m_mouseSyncEnabled;
}

// Changes the switch alone; the history and a pending synchronisation stay as they are.
void InputState::setMouseSyncEnabled(bool enabled)
{
    m_mouseSyncEnabled = enabled;
}

} // namespace Receiver
