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
    CursorSlotView() : CursorSlotView(std::make_unique<FakeViewParts>()) {}

    std::atomic<int> cursorPositionCalls{0};

public slots:
    void slotSetCursorPosition() { ++cursorPositionCalls; }

private:
    // The parts are made before the view that uses them and kept as long as it lives.
    explicit CursorSlotView(std::unique_ptr<FakeViewParts> parts)
        : DisplayView(parts->session, nullptr, "CursorSlotView", parts->model), m_parts(std::move(parts))
    {
    }

    std::unique_ptr<FakeViewParts> m_parts;
};

} // namespace Testing
} // namespace Receiver
