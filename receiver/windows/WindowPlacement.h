#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace Receiver {

// The geometry rules of display windows, over the screen rectangles they are given (so that tables
// can state them without screens). Pure functions; any thread.
class WindowPlacement {
public:
    // How much of a window must lie on one screen, and how far a position must be from a screen's
    // right and bottom edges, to count.
    static constexpr int kMinimumVisible = 100;

    // True when some screen's available area shares at least 100 x 100 px with rect.
    static bool isVisible(const QRect& rect, const QList<QRect>& availableGeometries);
    // True when some screen's available area, less 100 px at its right and bottom, holds point.
    static bool isPositionUsable(const QPoint& point, const QList<QRect>& availableGeometries);
    // The fixed size of a borderless window over a remote display of remote on a desktop of
    // desktop; scrollRoom is the scroll bar's extent plus its margin. Without limitToLocalSpace
    // the remote size itself.
    static QSize borderlessSize(const QSize& remote, const QSize& desktop, int scrollRoom, bool limitToLocalSpace);
    // The client size that fits a remote display of remote in area with a frame of frameExtra,
    // growing the side that was not cut by scrollRoom (capped) when exactly one side was cut.
    static QSize fitSize(const QSize& remote, const QSize& area, const QSize& frameExtra, int scrollRoom);
    // The union of the rectangles (the empty rectangle for none).
    static QRect unite(const QList<QRect>& rects);
};

} // namespace Receiver
