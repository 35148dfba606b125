#pragma once

#include "SurfaceAttributes.h"
#include "SurfaceTypes.h"
#include "video/Frames/VideoFrameFwd.h"

#include <memory>

namespace Utilities {
class Bitmap;

namespace Rendering {

// A drawable picture of the display side (primary surface, composite buffer, overlay and cursor
// pictures). Any thread: every operation of the implementation holds the surface's own
// recursive mutex. Drawing operations do nothing while the frame is unmapped; operations on a
// surface without a frame throw Utilities::Exception "No valid frame created".
class IRenderResource {
public:
    virtual ~IRenderResource() = default;

    virtual void fill(const Color& color) = 0;
    // Moves (srcX, srcY, width, height) to (dstX, dstY) of the same surface; overlap is safe.
    virtual void copyRect(int dstX, int dstY, unsigned int width, unsigned int height, int srcX, int srcY) = 0;
    virtual SurfaceAttributes getAttributes() = 0;
    // Recreates the frame when there is none or its size differs, then installs a fresh change
    // tracker and painter.
    virtual void setAttributes(const SurfaceAttributes& attributes) = 0;
    virtual void notifyOfUpdate(int x, int y, unsigned int width, unsigned int height) = 0;
    // Writes the source at (x, y), clipped to the surface; throws "Source data is invalid" for
    // null bits.
    virtual void update(int x, int y, unsigned int width, unsigned int height, const RawBitmapData& data,
                        BLEND_OP op) = 0;
    virtual void fillRect(const ColorRect& rect) = 0;
    virtual void drawRect(const ColorRect& rect) = 0;
    // Draws (x, y, width, height) of the other surface at the same place of this one; throws
    // "Other frame is not initialized" when the other has no frame or is of another kind.
    virtual void copyFromSurface(int x, int y, unsigned int width, unsigned int height,
                                 const std::shared_ptr<IRenderResource>& other) = 0;
    virtual unsigned char* getBits() = 0;
    virtual unsigned int getBytesPerLine() = 0;
    virtual unsigned int getPixelStride() = 0;
    // A new 32-bit bitmap holding a copy of the rectangle (when the frame is mapped).
    virtual std::shared_ptr<Utilities::Bitmap> getAsBitmap(int x, int y, unsigned int width, unsigned int height) = 0;
    virtual IVideoFramePtr getFrame() = 0;
    // A deep copy: equal attributes and pixels, no shared frame.
    virtual std::shared_ptr<IRenderResource> copy() = 0;
    // Remaps a mapped frame so that its device copy is refreshed from the processor's pixels.
    virtual void updateGPUSurface() = 0;
    virtual void unmap() = 0;
};

using IRenderResourcePtr = std::shared_ptr<IRenderResource>;

} // namespace Rendering
} // namespace Utilities
