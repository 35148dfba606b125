#pragma once

namespace Utilities {
namespace Rendering {

// A rectangle in view pixels: top-left corner (x0, y0), bottom-right corner (x1, y1).
struct Quad {
    float x0{};
    float y0{};
    float x1{};
    float y1{};

    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }

    bool operator==(const Quad& other) const
    {
        return x0 == other.x0 && y0 == other.y0 && x1 == other.x1 && y1 == other.y1;
    }
    bool operator!=(const Quad& other) const { return !(*this == other); }
};

} // namespace Rendering
} // namespace Utilities
