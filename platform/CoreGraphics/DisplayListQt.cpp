#include "platform/CoreGraphics/DisplayList.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

namespace Platform {
namespace CoreGraphics {

namespace {

// A plain QCoreApplication has no windowing system; only a GUI application lists screens.
bool haveGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Ids are positions in Qt's screen list plus one, so 0 stays free for "no display". Qt lists the
// primary screen first, as the main display comes first here.
QScreen* screenFor(DisplayId display)
{
    if (display == 0 || !haveGuiApplication()) {
        return nullptr;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (display > static_cast<DisplayId>(screens.size())) {
        return nullptr;
    }
    return screens.at(static_cast<int>(display - 1));
}

} // namespace

DisplayError getActiveDisplayList(uint32_t maxDisplays, std::vector<DisplayId>& displays)
{
    displays.clear();
    if (!haveGuiApplication()) {
        return DisplayError::NoDisplayServer;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size() && displays.size() < maxDisplays; ++i) {
        displays.push_back(static_cast<DisplayId>(i + 1));
    }
    return DisplayError::Success;
}

DisplayRect getDisplayBounds(DisplayId display)
{
    const QScreen* screen = screenFor(display);
    if (screen == nullptr) {
        return DisplayRect{};
    }
    const QRect geometry = screen->geometry();
    return DisplayRect{static_cast<double>(geometry.x()), static_cast<double>(geometry.y()),
                       static_cast<double>(geometry.width()), static_cast<double>(geometry.height())};
}

double getDisplayRotation(DisplayId display)
{
    const QScreen* screen = screenFor(display);
    if (screen == nullptr) {
        return 0.0;
    }
    // Relative to the panel's own orientation, as a rotated monitor reports it; a screen whose
    // native orientation is unknown reads 0.
    return static_cast<double>(screen->angleBetween(screen->nativeOrientation(), screen->orientation()));
}

} // namespace CoreGraphics
} // namespace Platform
