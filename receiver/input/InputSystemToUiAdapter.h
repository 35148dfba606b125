#pragma once

#include "GestureId.h"

#include "utilities/Bitmap/PixelPoint.h"

namespace Receiver {

// Where the input systems of every session reach the user interface: the focused display view,
// the UI director and the gesture notifications. UI thread. Never throws.
class InputSystemToUiAdapter {
public:
    virtual ~InputSystemToUiAdapter() = default;

    virtual void handleSetupModeKeyPress(unsigned short keyCode) = 0;
    virtual void handleSetupModeActivation() = 0;
    virtual void handleSetupModeDeactivation() = 0;
    // Asks every active view to refresh the lock states at the sender once the current event is
    // handled.
    virtual void generateUpdateToggleStateEvent() = 0;
    virtual void enableGameMode() = 0;
    virtual void disableGameMode() = 0;
    virtual void centerCursor() = 0;
    virtual void handleVirtualMouseActivated(bool on) = 0;
    virtual void handleShowToolbar() = 0;
    virtual void handleHideToolbar() = 0;
    virtual void handleVirtualMouseMove() = 0;
    virtual void requestDisplayRedraw() = 0;
    virtual void gestureTriggered(GestureId id) = 0;
    virtual void resetGestureNotifications() = 0;
    virtual void updateZoomFactor() = 0;
    virtual void beginZoomSequence() = 0;
    virtual void multiplyZoomAtPosition(const double& factor, const Utilities::Pixel::Point& position) = 0;
    virtual void endZoomSquence() = 0;
    virtual void updateRenderingOffset(const int& dx, const int& dy) = 0;
    virtual Utilities::Pixel::Point translateToViewPort(const Utilities::Pixel::Point& point) = 0;
    virtual float getCurrentScaleFactor() = 0;
};

} // namespace Receiver
