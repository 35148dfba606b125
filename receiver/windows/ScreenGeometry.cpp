#include "ScreenGeometry.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

namespace Receiver {

namespace {

QRect screenRect(int index)
{
    const auto screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size() || screens.at(index) == nullptr) {
        return QRect(0, 0, 0, 0);
    }
    return screens.at(index)->geometry();
}

} // namespace

int ScreenGeometry::getNumScreens() const
{
    return QGuiApplication::screens().size();
}

int ScreenGeometry::getScreenCoordinateX(int index) const
{
    return screenRect(index).x();
}

int ScreenGeometry::getScreenCoordinateY(int index) const
{
    return screenRect(index).y();
}

int ScreenGeometry::getScreenWidth(int index) const
{
    return screenRect(index).width();
}

int ScreenGeometry::getScreenHeight(int index) const
{
    return screenRect(index).height();
}

} // namespace Receiver
