// The display window's pointer, key, cursor, scrolling, setup-mode, virtual-mouse and gesture
// behaviour.
#include "DisplayViewWindow.h"

#include "DisplayViewWindowHandlers.h"
#include "IToolbar.h"
#include "MappedGestureNotification.h"
#include "SnapHelper.h"
#include "ViewportScroller.h"

#include "receiver/ui/dialogs/VirtualMouseTutorial.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/view/DisplayView.h"

#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QtMath>

namespace Receiver {

// The activation strip is half-open: with a height of 5, rounded rows 0 to 4 show the toolbar and
// row 5 does not. Rounding comes first, so -0.4 counts as row 0. A pointer over the toolbar itself
// keeps it shown, however far below the strip the toolbar reaches.
void DisplayViewWindow::applyToolbarActivation(qreal y)
{
    const int rounded = qRound(y);
    showToolbar((rounded >= 0 && rounded < m_toolbarActivationHeight) || m_toolbar->isMouseOver());
}

// A request to hide is dropped while the toolbar is pinned, so callers such as leaveEvent() need
// not check the pin themselves.
void DisplayViewWindow::showToolbar(bool show)
{
    TELVANE_ASSERT_UI_THREAD();
    if (show) {
        m_toolbar->show();
    } else if (!m_toolbar->isPinned()) {
        m_toolbar->hide();
    }
}

void DisplayViewWindow::toggleToolbar()
{
    TELVANE_ASSERT_UI_THREAD();
    const bool pinned = m_toolbar->isPinned();
    // The pin button changes before showToolbar(), because showToolbar(false) asks isPinned()
    // again before it hides.
    m_toolbar->setPinButtonIsChecked(!pinned);
    showToolbar(!pinned);
}

void DisplayViewWindow::leaveEvent(QEvent* event)
{
    showToolbar(false);
    IDisplayViewWindow::leaveEvent(event);
}

// ---- what the menus ask of the session in this window -----------------------------------------

int DisplayViewWindow::getScaleMode() const
{
    return m_view != nullptr ? m_view->getScaleMode() : 0;
}

bool DisplayViewWindow::isCodecLossless() const
{
    return m_view != nullptr && m_view->isCodecLossless();
}

// ---- dragging ---------------------------------------------------------------------------------

void DisplayViewWindow::mousePressEvent(QMouseEvent* event)
{
    // Only setup mode makes a press drag the window. Other presses are ignored explicitly, so that
    // Qt offers them to the parent widget.
    if (m_view != nullptr && m_view->isSetupModeActive() && canStartDragging()) {
        startDragging(event);
        return;
    }
    event->ignore();
}

bool DisplayViewWindow::canStartDragging()
{
    // A full-screen window can be dragged only when it is frameless; in the ordinary full-screen
    // state it stays where it is.
    if (windowState().testFlag(Qt::WindowFullScreen)) {
        return isFramelessWindow();
    }
    return true;
}

void DisplayViewWindow::startDragging(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        beginMoveWindow(event);
    } else {
        event->ignore();
    }
}

void DisplayViewWindow::beginMoveWindow(QMouseEvent*)
{
    m_moving = true;
    setDisplayViewCursor(Qt::SizeAllCursor);
    // Both anchors are kept for the whole drag. The cursor is taken in global coordinates because
    // positions local to the window would shift as the window itself moves.
    m_dragStartCursor = QCursor::pos();
    m_dragStartWindow = geometry().topLeft();
}

void DisplayViewWindow::mouseMoveEvent(QMouseEvent* event)
{
    applyToolbarActivation(event->localPos().y());
    if (m_moving) {
        moveWindow(event);
    }
}

void DisplayViewWindow::moveWindow(QMouseEvent*)
{
    // The target is worked out from the anchors, not from the last step, so snapping never adds
    // up. With the window at (100, 50) and the press at (400, 300), a cursor at (430, 290) gives
    // (130, 40).
    QPoint target = m_dragStartWindow + (QCursor::pos() - m_dragStartCursor);
    if (m_snapEnabled && isFramelessWindow()) {
        // The snap helper gets both edges of each axis but returns only the left or top one, so
        // snapping moves the window and never resizes it.
        target.setX(m_snapHelper->getLeft(target.x(), target.x() + width()));
        target.setY(m_snapHelper->getTop(target.y(), target.y() + height()));
    }
    setGeometry(QRect(target, size()));
}

void DisplayViewWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_moving) {
        endMoveWindow(event);
    } else {
        event->ignore();
    }
}

void DisplayViewWindow::endMoveWindow(QMouseEvent*)
{
    // The release of whichever button ends the move, since mouseReleaseEvent() looks only at
    // m_moving.
    m_moving = false;
    restoreCursor();
}

void DisplayViewWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Maximizing makes sense only for a framed window on the desktop; the other modes pass the
    // double click on.
    if (windowState().testFlag(Qt::WindowFullScreen) || isFramelessWindow()) {
        event->ignore();
        return;
    }
    if (isMaximized()) {
        showNormal();
    } else {
        showMaximized();
    }
}

void DisplayViewWindow::keyReleaseEvent(QKeyEvent* event)
{
    // Qt reports Shift+Tab as Key_Backtab. Both keys emit the same signal, which carries no
    // direction.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        emit signalCycleSessionWindows();
        return;
    }
    event->ignore();
}

// ---- cursors ----------------------------------------------------------------------------------

void DisplayViewWindow::setDisplayViewCursor(Qt::CursorShape shape)
{
    // View and window may have different cursors, so each is saved separately. There is one saved
    // value for each, so a call must be paired with restoreCursor() before the next one; otherwise
    // the temporary shape would be saved as the original.
    if (m_view != nullptr) {
        m_savedViewCursor = m_view->cursor();
        m_view->setCursor(QCursor(shape));
    }
    m_savedWindowCursor = cursor();
    setCursor(QCursor(shape));
}

void DisplayViewWindow::restoreCursor()
{
    if (m_view != nullptr) {
        m_view->setCursor(m_savedViewCursor);
    }
    setCursor(m_savedWindowCursor);
}

// ---- scrolling --------------------------------------------------------------------------------

void DisplayViewWindow::setScrollX(int)
{
    // The argument is unused: scrollFromSettings() reads both settings again.
    scrollFromSettings();
}

void DisplayViewWindow::setScrollY(int)
{
    scrollFromSettings();
}

void DisplayViewWindow::scrollFromSettings()
{
    if (m_view == nullptr) {
        return;
    }
    // Both settings together place the view, whichever of them changed.
    const int x = sessionInt(ScrollXHandler::KEY);
    const int y = sessionInt(ScrollYHandler::KEY);
    // scroll() takes a distance, not a position, so the view's present place is subtracted. A view
    // at x = -100 with a setting of -150 moves by -50; one already in place moves by 0.
    viewport()->scroll(x - m_view->x(), y - m_view->y());
    m_view->displayViewScrollChange();
}

void DisplayViewWindow::slotScrollChanged()
{
    if (m_view != nullptr) {
        m_view->displayViewScrollChange();
    }
}

// ---- setup mode and the virtual mouse -------------------------------------------------------

void DisplayViewWindow::slotQuasiMode(bool on)
{
    TELVANE_ASSERT_UI_THREAD();
    m_toolbar->setSetupModeButtonIsChecked(on);
    // The old scroller is released first in either case, so switching on twice leaves one scroller
    // and switching off leaves none.
    m_viewportScroller.reset();
    if (on) {
        if (UserProperties::get<bool>("Hotkeys.IsViewportScrollerEnabled")) {
            m_viewportScroller = std::make_shared<ViewportScroller>(this);
        }
    } else if (m_moving) {
        // Setup mode can end in the middle of a drag. The move stops here, or later mouse moves
        // would go on shifting the window and the drag cursor would stay. The release that follows
        // then finds no move and is ignored.
        m_moving = false;
        restoreCursor();
    }
}

void DisplayViewWindow::slotVirtualMouseRequested(bool on)
{
    if (on && UserProperties::get<bool>("Gestures.VirtualMouse.IsTutorialEnabled")) {
        // Centres the tutorial: in a window 800 wide, a tutorial 300 wide gets x = 400 - 150 =
        // 250.
        m_tutorial->move(width() / 2 - m_tutorial->width() / 2, height() / 2 - m_tutorial->height() / 2);
        m_tutorial->show();
        m_tutorial->activateWindow();
        m_tutorial->raise();
    } else {
        if (m_view != nullptr) {
            m_view->repaintAll();
        }
        m_tutorial->hide();
    }
    // The view hears of the change in both cases, whether or not the tutorial was shown.
    if (m_view != nullptr) {
        m_view->handleVirtualMouseActivated(on);
    }
}

void DisplayViewWindow::slotVirtualMouseActivated()
{
    if (m_view != nullptr) {
        m_view->repaintAll();
    }
}

void DisplayViewWindow::slotVirtualMouseClosed()
{
    m_toolbar->setVirtualMouseButtonIsChecked(false);
    if (m_view != nullptr) {
        m_view->repaintAll();
    }
}

// ---- gesture icons ----------------------------------------------------------------------------

void DisplayViewWindow::showGestureNotification(GestureId id)
{
    TELVANE_ASSERT_UI_THREAD();
    LOG_DEBUG("DisplayViewWindow::::showGestureNotification:" << static_cast<int>(id));
    m_gestureNotification->showGestureNotification(id);
}

void DisplayViewWindow::showStickyNotification(GestureId id)
{
    LOG_DEBUG("DisplayViewWindow::::showStickyGestureNotification:" << static_cast<int>(id));
    m_gestureNotification->showStickyNotification(id);
}

void DisplayViewWindow::hideStickyNotification(GestureId id)
{
    LOG_DEBUG("DisplayViewWindow::::hideStickyGestureNotification:" << static_cast<int>(id));
    m_gestureNotification->hideStickyNotification(id);
}

} // namespace Receiver
