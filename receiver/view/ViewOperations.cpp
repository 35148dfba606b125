#include "receiver/inputsystem/ViewOperations.h"

#include "DisplayView.h"

namespace Receiver {

bool viewHasFocus(DisplayView& view)
{
    return view.hasFocus();
}

QObject* viewObject(DisplayView& view)
{
    return &view;
}

void viewToggleGameMode(DisplayView& view)
{
    view.toggleGameMode();
}

void viewCenterCursor(DisplayView& view)
{
    view.centerCursor();
}

void viewHandleVirtualMouseMove(DisplayView& view)
{
    view.handleVirtualMouseMove();
}

void viewRepaintAll(DisplayView& view)
{
    view.repaintAll();
}

void viewUpdateViewPort(DisplayView& view)
{
    view.updateViewPort();
}

void viewBeginZoomSequence(DisplayView& view)
{
    view.beginZoomSequence();
}

void viewMultiplyZoomAtPosition(DisplayView& view, double factor, Utilities::Pixel::Point position)
{
    view.multiplyZoomAtPosition(factor, position);
}

void viewEndZoomSquence(DisplayView& view)
{
    view.endZoomSquence();
}

void viewUpdateRenderingOffset(DisplayView& view, int dx, int dy)
{
    view.updateRenderingOffset(dx, dy);
}

Utilities::Pixel::Point viewTranslateToViewPort(DisplayView& view, Utilities::Pixel::Point point)
{
    return view.translateToViewPort(point);
}

float viewGetCurrentScaleFactor(DisplayView& view)
{
    return view.getCurrentScaleFactor();
}

} // namespace Receiver
