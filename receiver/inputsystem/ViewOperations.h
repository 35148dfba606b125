#pragma once

#include "utilities/Bitmap/PixelPoint.h"

class QObject;

namespace Receiver {

class DisplayView;

// The display view as the input system's UI adapter acts on it (InputSystemToQtAdapter). The input
// system knows the view by name only: these are defined with the view
// (receiver/view/ViewOperations.cpp), the folder above, which the input system's library links for
// it. Each is the view's operation of the same name. UI thread.

bool viewHasFocus(DisplayView& view);
// The view as the object events are posted to.
QObject* viewObject(DisplayView& view);
void viewToggleGameMode(DisplayView& view);
void viewCenterCursor(DisplayView& view);
void viewHandleVirtualMouseMove(DisplayView& view);
void viewRepaintAll(DisplayView& view);
void viewUpdateViewPort(DisplayView& view);
void viewBeginZoomSequence(DisplayView& view);
void viewMultiplyZoomAtPosition(DisplayView& view, double factor, Utilities::Pixel::Point position);
void viewEndZoomSquence(DisplayView& view);
void viewUpdateRenderingOffset(DisplayView& view, int dx, int dy);
Utilities::Pixel::Point viewTranslateToViewPort(DisplayView& view, Utilities::Pixel::Point point);
float viewGetCurrentScaleFactor(DisplayView& view);

} // namespace Receiver
