#include "WindowPlacement.h"

#include <algorithm>

namespace Receiver {

bool WindowPlacement::isVisible(const QRect& rect, const QList<QRect>& availableGeometries)
{
    for (const QRect& screen : availableGeometries) {
        const QRect shared = screen.intersected(rect);
        if (!shared.isEmpty() && shared.width() >= kMinimumVisible && shared.height() >= kMinimumVisible) {
            return true;
        }
    }
    return false;
}

bool WindowPlacement::isPositionUsable(const QPoint& point, const QList<QRect>& availableGeometries)
{
    for (const QRect& screen : availableGeometries) {
        if (screen.adjusted(0, 0, -kMinimumVisible, -kMinimumVisible).contains(point)) {
            return true;
        }
    }
    return false;
}

QSize WindowPlacement::borderlessSize(const QSize& remote, const QSize& desktop, int scrollRoom, bool limitToLocalSpace)
{
    const int w = remote.width();
    const int h = remote.height();
    if (!limitToLocalSpace) {
        return remote;
    }
    const int dw = desktop.width();
    const int dh = desktop.height();
    if (dw < w && dh > h) {
        return QSize(dw, std::min(h + scrollRoom, dh));
    }
    if (dw > w && dh < h) {
        return QSize(std::min(w + scrollRoom, dw), dh);
    }
    return QSize(std::min(w, dw), std::min(h, dh));
}

QSize WindowPlacement::fitSize(const QSize& remote, const QSize& area, const QSize& frameExtra, int scrollRoom)
{
    const int fw = frameExtra.width();
    const int fh = frameExtra.height();
    const bool widthCut = remote.width() + fw > area.width();
    const bool heightCut = remote.height() + fh > area.height();
    int tw = widthCut ? area.width() - fw : remote.width();
    int th = heightCut ? area.height() - fh : remote.height();
    // The side that stays whole makes room for the scroll bar the cut side brings.
    if (heightCut && !widthCut) {
        tw = std::min(tw + scrollRoom, area.width() - fw);
    } else if (widthCut && !heightCut) {
        th = std::min(th + scrollRoom, area.height() - fh);
    }
    return QSize(tw, th);
}

QRect WindowPlacement::unite(const QList<QRect>& rects)
{
    QRect all;
    for (const QRect& rect : rects) {
        all = all.united(rect);
    }
    return all;
}

} // namespace Receiver
