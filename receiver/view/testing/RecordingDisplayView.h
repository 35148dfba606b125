#pragma once

#include "receiver/input/UpdateToggleStateEvent.h"
#include "receiver/view/DisplayView.h"
#include "receiver/view/testing/FakeViewParts.h"

#include <QEvent>

#include <string>
#include <vector>

namespace Receiver {
namespace Testing {

// A display view that writes down the view operations called on it and counts the toggle-state
// events it receives. translateToViewPort doubles the point; the scale is 3. A real view over
// fake display parts, made a child of its parent as the display window makes its view.
class RecordingDisplayView : private FakeViewParts, public DisplayView {
public:
    explicit RecordingDisplayView(QWidget* parent = nullptr)
        : FakeViewParts(), DisplayView(session, parent, "RecordingDisplayView", model)
    {
        // The view is made a window of its own; as a child it is hidden until shown again.
        setParent(parent, Qt::Widget);
        if (parent)
            show();
    }

    void toggleGameMode() override { calls.push_back("toggleGameMode"); }
    void centerCursor() override { calls.push_back("centerCursor"); }
    void handleVirtualMouseMove() override { calls.push_back("handleVirtualMouseMove"); }
    void repaintAll() override { calls.push_back("repaintAll"); }
    void updateViewPort() override { calls.push_back("updateViewPort"); }
    float getCurrentScaleFactor() override { return 3.0f; }
    void beginZoomSequence() override { calls.push_back("beginZoomSequence"); }
    void multiplyZoomAtPosition(double factor, Utilities::Pixel::Point p) override
    {
        calls.push_back("multiplyZoomAtPosition " + std::to_string(factor) + " " + std::to_string(p.x) + " " +
                        std::to_string(p.y));
    }
    void endZoomSquence() override { calls.push_back("endZoomSquence"); }
    void updateRenderingOffset(int dx, int dy) override
    {
        calls.push_back("updateRenderingOffset " + std::to_string(dx) + " " + std::to_string(dy));
    }
    Utilities::Pixel::Point translateToViewPort(Utilities::Pixel::Point p) override { return p * 2.0; }
    bool processNativeEvent(void*) override { return false; }

    bool event(QEvent* e) override
    {
        if (e->type() == static_cast<QEvent::Type>(UpdateToggleStateEvent::eventId())) {
            ++toggleStateEvents;
            return true;
        }
        return DisplayView::event(e);
    }

    std::vector<std::string> calls;
    int toggleStateEvents = 0;
};

} // namespace Testing
} // namespace Receiver
