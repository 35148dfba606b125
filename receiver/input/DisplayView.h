#pragma once

#include "utilities/Bitmap/PixelPoint.h"

#include <QWidget>

namespace Receiver {

// Stand-in for the session's display view (the display component builds the real one): the
// operations the input system calls on it. A widget of the UI thread; the windows own it.
class DisplayView : public QWidget {
public:
    using QWidget::QWidget;
    ~DisplayView() override = default;

    virtual void toggleGameMode() = 0;
    virtual void centerCursor() = 0;
    virtual void handleVirtualMouseMove() = 0;
    virtual void repaintAll() = 0;
    virtual void updateViewPort() = 0;
    virtual float getCurrentScaleFactor() = 0;
    virtual void beginZoomSequence() = 0;
    virtual void multiplyZoomAtPosition(double factor, Utilities::Pixel::Point position) = 0;
    virtual void endZoomSquence() = 0;
    virtual void updateRenderingOffset(int dx, int dy) = 0;
    virtual Utilities::Pixel::Point translateToViewPort(Utilities::Pixel::Point point) = 0;
    // Translates the native event and routes it; true when the router used it.
    virtual bool processNativeEvent(void* message) = 0;
};

} // namespace Receiver
