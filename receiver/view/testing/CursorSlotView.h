#pragma once

#include "receiver/view/DisplayView.h"
#include "receiver/view/testing/FakeViewParts.h"

#include <atomic>
#include <memory>

namespace Receiver {
namespace Testing {

// A display view for render-state tests: a real view over fake parts that counts the calls of the
// slot the local cursor's position signal is connected to.
class CursorSlotView : public DisplayView {
    Q_OBJECT

public:
    CursorSlotView() : DisplayView(parts().session, nullptr, "CursorSlotView", parts().model) {}

    std::atomic<int> cursorPositionCalls{0};

public slots:
    void slotSetCursorPosition() { ++cursorPositionCalls; }

private:
    // The view's own parts: they must outlive every view (a view's model records into them while it
    // goes), so one set lives as long as the test program.
    static FakeViewParts& parts()
    {
        static FakeViewParts& shared = *new FakeViewParts();
        return shared;
    }
};

} // namespace Testing
} // namespace Receiver
