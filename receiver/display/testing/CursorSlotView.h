#pragma once

#include "receiver/input/DisplayView.h"

#include <atomic>

namespace Receiver {
namespace Testing {

// A display view for render-state tests: a plain widget that counts the calls of the slot the
// local cursor's position signal is connected to, and does nothing else.
class CursorSlotView : public DisplayView {
    Q_OBJECT

public:
    using DisplayView::DisplayView;

    std::atomic<int> cursorPositionCalls{0};

    void toggleGameMode() override {}
    void centerCursor() override {}
    void handleVirtualMouseMove() override {}
    void repaintAll() override {}
    void updateViewPort() override {}
    float getCurrentScaleFactor() override { return 1.0f; }
    void beginZoomSequence() override {}
    void multiplyZoomAtPosition(double, Utilities::Pixel::Point) override {}
    void endZoomSquence() override {}
    void updateRenderingOffset(int, int) override {}
    Utilities::Pixel::Point translateToViewPort(Utilities::Pixel::Point point) override { return point; }
    bool processNativeEvent(void*) override { return false; }

public slots:
    void slotSetCursorPosition() { ++cursorPositionCalls; }
};

} // namespace Testing
} // namespace Receiver
