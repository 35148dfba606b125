#pragma once

#include "DoubleMaskImage.h"
#include "PaintTypes.h"
#include "SingleMaskImage.h"
#include "VideoFrameFwd.h"

#include "utilities/Geometry/Geometry.h"

// Draws into one target frame for a Painter. Each operation maps and locks the frames it touches
// for its whole length (source before target; target before back buffer) and clips every area to
// the frames, so no pixel outside a frame is read or written. Failures throw
// Utilities::Exception before any pixel is written. The frames are not owned.
class IPainterBackend {
public:
    using Rectangle = Utilities::Geometry::Rectangle;
    using Point = Utilities::Geometry::Point;

    virtual ~IPainterBackend() = default;
    // Within the target; overlapping areas copy as memmove would.
    virtual void copyRect(const Rectangle& area, const Point& destination) = 0;
    // Colours are 32-bit values stored unchanged, lowest byte first (the frame's own byte order).
    virtual void fillRect(const Rectangle& area, unsigned int colour) = 0;
    virtual void clearRect(const Rectangle& area, unsigned char value) = 0;
    virtual void drawRect(const Rectangle& area, unsigned int colour) = 0;
    virtual void blendRect(const Rectangle& area, unsigned int colour, float alpha) = 0;
    // Source of the target's layout and component bits; the area is in the source.
    virtual void drawFrame(IVideoFrame* source, PaintOperation operation, const Rectangle& area,
                           const Point& destination) = 0;
    // Source of another layout, converted while drawn.
    virtual void convertFrame(IVideoFrame* source, PaintOperation operation, const Rectangle& area,
                              const Point& destination) = 0;
    virtual void drawFullColorImage(const SingleMaskImage& image, const Point& point) = 0;
    // The back buffer holds the screen under the cursor at the back-buffer position.
    virtual void drawMonochromeImage(IVideoFrame* backBuffer, const DoubleMaskImage& image,
                                     const Point& backBufferPosition, const Point& target) = 0;
    virtual void drawMaskedColorImage(IVideoFrame* backBuffer, const DoubleMaskImage& image,
                                      const Point& backBufferPosition, const Point& target) = 0;
    virtual bool isGPUOptimized(PaintCommand command) const = 0;
};
