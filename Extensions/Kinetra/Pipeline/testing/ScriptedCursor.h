#pragma once

#include "Extensions/Kinetra/VideoComponents/ICursor.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace SenderTesting {

// The desktop's cursor as a host's cursor reports it: it moves to (30, 40) and shows a 2 x 2 colour
// shape, each reported a few cycles running. Any thread.
class ScriptedCursor : public ICursor {
public:
    void update(const std::vector<std::shared_ptr<ICursorInfo>>&) override { ++m_cycles; }
    bool isModified() const override { return m_cycles <= 3; }
    bool hasMoved() const override { return m_cycles <= 3; }
    Utilities::Geometry::PointT<int> getPosition() const override { return {30, 40}; }
    Receiver::CursorShapeData getShapeData() const override
    {
        Receiver::CursorShapeData shape;
        shape.hotSpot = {1, 1};
        shape.width = 2;
        shape.height = 2;
        shape.xorBitsPerPixel = 32;
        shape.xorPixels = std::vector<std::uint8_t>(16, 0x7F);
        return shape;
    }

private:
    std::atomic<int> m_cycles{0};
};

} // namespace SenderTesting
