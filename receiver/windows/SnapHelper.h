#pragma once

#include "receiver/windows/IScreenGeometry.h"

#include <QObject>

#include <memory>
#include <vector>

namespace Receiver {

// Snaps a dragged frameless window to the screens' edges. The edges are every screen's left (top)
// coordinate, ascending and without duplicates, plus the largest of them plus the width (height)
// of screen 0. A side snaps to an edge less than the snap distance away; the first matching edge
// wins and the left (top) side wins over the right (bottom) side. UI thread.
class SnapHelper : public QObject {
    Q_OBJECT
public:
    // Builds the edges now and rebuilds them when the desktop reports screen 0 resized.
    SnapHelper(std::shared_ptr<IScreenGeometry> geometry, int snapDistance);

    // right is one past the window's last column (left + width); the snapped left.
    int getLeft(int left, int right) const;
    int getTop(int top, int bottom) const;
    void setupScreenDimensions();

    const std::vector<int>& xEdges() const { return m_xEdges; }
    const std::vector<int>& yEdges() const { return m_yEdges; }

public slots:
    void slotScreenResized(int screen);

private:
    static int snap(const std::vector<int>& edges, int distance, int start, int end);

    std::vector<int> m_xEdges;
    std::vector<int> m_yEdges;
    int m_snapDistance;
    std::shared_ptr<IScreenGeometry> m_geometry;
};

} // namespace Receiver
