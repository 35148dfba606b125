#include "SnapHelper.h"

#include <QApplication>
#include <QDesktopWidget>

#include <algorithm>
#include <cstdlib>

namespace Receiver {

namespace {

void sortUnique(std::vector<int>& edges)
{
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
}

} // namespace

SnapHelper::SnapHelper(std::shared_ptr<IScreenGeometry> geometry, int snapDistance)
    : m_snapDistance(snapDistance), m_geometry(std::move(geometry))
{
    setupScreenDimensions();
    if (qApp != nullptr && QApplication::desktop() != nullptr) {
        connect(QApplication::desktop(), SIGNAL(resized(int)), this, SLOT(slotScreenResized(int)));
    }
}

void SnapHelper::setupScreenDimensions()
{
    m_xEdges.clear();
    m_yEdges.clear();
    const int count = m_geometry ? m_geometry->getNumScreens() : 0;
    for (int i = 0; i < count; ++i) {
        m_xEdges.push_back(m_geometry->getScreenCoordinateX(i));
        m_yEdges.push_back(m_geometry->getScreenCoordinateY(i));
    }
    if (count == 0) {
        return;
    }
    sortUnique(m_xEdges);
    sortUnique(m_yEdges);
    // The far edge uses screen 0's size whichever screen lies furthest out.
    m_xEdges.push_back(m_xEdges.back() + m_geometry->getScreenWidth(0));
    m_yEdges.push_back(m_yEdges.back() + m_geometry->getScreenHeight(0));
}

void SnapHelper::slotScreenResized(int screen)
{
    if (screen == 0) {
        setupScreenDimensions();
    }
}

int SnapHelper::snap(const std::vector<int>& edges, int distance, int start, int end)
{
    for (int edge : edges) {
        if (std::abs(edge - start) < distance) {
            return edge;
        }
    }
    // The smallest edge is a left (top) edge only; a window's far side never snaps to it.
    for (std::size_t i = 1; i < edges.size(); ++i) {
        if (std::abs(edges[i] - end) < distance) {
            return start + (edges[i] - end);
        }
    }
    return start;
}

int SnapHelper::getLeft(int left, int right) const
{
    return snap(m_xEdges, m_snapDistance, left, right);
}

int SnapHelper::getTop(int top, int bottom) const
{
    return snap(m_yEdges, m_snapDistance, top, bottom);
}

} // namespace Receiver
