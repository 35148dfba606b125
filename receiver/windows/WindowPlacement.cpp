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

QRect WindowPlacement::keepInside(const QRect& frame, const QList<QRect>& availableGeometries)
{
    const QRect* best = nullptr;
    long long bestShared = -1;
    for (const QRect& screen : availableGeometries) {
        if (screen.isEmpty()) {
            continue;
        }
        if (screen.contains(frame)) {
            return frame;
        }
        const QRect shared = screen.intersected(frame);
        const long long area = shared.isEmpty() ? 0 : static_cast<long long>(shared.width()) * shared.height();
        if (area > bestShared) {
            best = &screen;
            bestShared = area;
        }
    }
    if (best == nullptr) {
        return frame;
    }
    const QSize size = frame.size().boundedTo(best->size());
    const int x = std::clamp(frame.x(), best->left(), best->left() + best->width() - size.width());
    const int y = std::clamp(frame.y(), best->top(), best->top() + best->height() - size.height());
    return QRect(QPoint(x, y), size);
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
