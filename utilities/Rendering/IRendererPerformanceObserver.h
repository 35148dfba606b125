#pragma once

namespace Utilities {
namespace Rendering {

// Told how long each rendered frame took; called on the UI thread.
class IRendererPerformanceObserver {
public:
    virtual ~IRendererPerformanceObserver() = default;
    virtual void frameRendered(int milliseconds) = 0;
};

} // namespace Rendering
} // namespace Utilities
