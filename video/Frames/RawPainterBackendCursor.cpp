// The cursor operations of the raw painter backend: a cursor shape from the sender painted into a
// 32-bit image with alpha, over the screen content under it where its masks ask for it.
#include "RawPainterBackend.h"

#include "IHardwareDevice.h"
#include "MutableFrameData.h"
#include "Painter.h"
#include "PainterPixels.h"
#include "VideoFrameAccessor.h"

#include "utilities/Exception.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace PainterPixels;

namespace {

std::string prefixed(const char* method, const std::string& text)
{
    return std::string(method) + " - " + text;
}

// The shape's size comes from the sender: every plane is sized from it, so it must be positive.
void checkSize(int width, int height, const char* method)
{
    if (width <= 0 || height <= 0)
        throw Utilities::Exception(prefixed(method, "cursor size " + std::to_string(width) + " x " +
                                                        std::to_string(height) + " is not positive"));
}

// Rows of a 1-bit plane: the last byte of a row also holds the pixels past a multiple of 8.
std::size_t maskRowBytes(int width)
{
    return (static_cast<std::size_t>(width) + 7) / 8;
}

std::size_t colourRowBytes(int width)
{
    return 4 * static_cast<std::size_t>(width);
}

// The plane must hold height rows of rowBytes; compared by division, so no product can wrap.
void checkPlaneBytes(const ImagePlane& plane, std::size_t rowBytes, int height, const char* name, const char* method)
{
    const std::size_t rows = static_cast<std::size_t>(height);
    if (plane.bytes.size() / rows < rowBytes)
        throw Utilities::Exception(prefixed(method, std::string(name) + " of " + std::to_string(plane.bytes.size()) +
                                                        " bytes is shorter than " + std::to_string(rows) + " rows of " +
                                                        std::to_string(rowBytes) + " bytes"));
}

void checkBackBuffer(const IVideoFrame* backBuffer, const char* method)
{
    if (backBuffer == nullptr)
        throw Utilities::Exception(prefixed(method, "No back buffer supplied"));
    const MediaInfo media = backBuffer->getMediaInfo();
    if (media.componentBits() != ComponentBits::Bits_8 || !isPacked32(media))
        throw Utilities::Exception(prefixed(method, "Back buffer is not 8-bit BGRA or RGBA"));
}

bool maskBit(const ImagePlane& mask, std::size_t rowBytes, int column, int row)
{
    const std::size_t index = static_cast<std::size_t>(row) * rowBytes + static_cast<std::size_t>(column) / 8;
    return (mask.bytes[index] & (0x80u >> (column % 8))) != 0;
}

// The cursor's columns and rows that land inside the target picture at the point.
struct Span {
    int firstColumn, endColumn, firstRow, endRow;
    bool empty() const { return firstColumn >= endColumn || firstRow >= endRow; }
};

Span spanInside(const Pixels& target, const IPainterBackend::Point& point, int width, int height)
{
    const long long x = point.x, y = point.y;
    return Span{
        static_cast<int>(std::max<long long>(0, -x)), static_cast<int>(std::min<long long>(width, target.width - x)),
        static_cast<int>(std::max<long long>(0, -y)), static_cast<int>(std::min<long long>(height, target.height - y))};
}

// Copies rows of 32-bit pixels into the target at the point, clipped to the target.
void copyImage(const Pixels& target, const IPainterBackend::Point& point, const unsigned char* image, int width,
               int height)
{
    const Span span = spanInside(target, point, width, height);
    if (span.empty())
        return;
    const std::size_t rowBytes = colourRowBytes(width);
    const std::size_t bytes = 4 * static_cast<std::size_t>(span.endColumn - span.firstColumn);
    if (span.firstColumn == 0 && span.endColumn == width && static_cast<std::size_t>(target.stride) == rowBytes) {
        std::memcpy(target.at(point.x, point.y + span.firstRow), image + span.firstRow * rowBytes,
                    rowBytes * static_cast<std::size_t>(span.endRow - span.firstRow));
        return;
    }
    for (int i = span.firstRow; i < span.endRow; ++i)
        std::memcpy(target.at(point.x + span.firstColumn, point.y + i), image + i * rowBytes + 4 * span.firstColumn,
                    bytes);
}

// The screen pixel at the cursor's column and row; black where the screen picture ends.
std::uint32_t screenPixel(const Pixels& screen, int column, int row)
{
    if (column >= screen.width || row >= screen.height)
        return 0;
    return loadPixel(screen.at(column, row));
}

constexpr std::uint32_t kOpaque = 0xFF000000u;

} // namespace

std::shared_ptr<IVideoFrame> RawPainterBackend::clipBackBuffer(IVideoFrame* backBuffer, const Rectangle& area) const
{
    if (area.width() == frameWidth(*backBuffer) && area.height() == frameHeight(*backBuffer))
        return nullptr;
    const IHardwareDevicePtr& device = backBuffer->getAttachedHardwareDevice();
    IVideoFramePtr screen =
        device->createFrame(createFrameInfo(static_cast<unsigned long>(area.width()),
                                            static_cast<unsigned long>(area.height()), backBuffer->getMediaInfo()));
    Painter(screen.get()).drawFrame(backBuffer, PaintOperation::Copy, area, Point{0, 0});
    return screen;
}

void RawPainterBackend::drawFullColorImage(const SingleMaskImage& image, const Point& point)
{
    static const char* const method = "RawPainterBackend::drawFullColorImage";
    if (image.image == nullptr)
        throw Utilities::Exception(prefixed(method, "No valid color image data supplied"));
    if (image.image->bitsPerPixel != 32)
        throw Utilities::Exception(prefixed(method, "Only supports full color images that are 32-bit per pixel"));
    checkSize(image.width, image.height, method);
    checkPlaneBytes(*image.image, colourRowBytes(image.width), image.height, "color image", method);

    VideoFrameAccessor access(m_frame, MapMode::Write, true);
    const Pixels target = pixelsOf(access.writable(), method);
    copyImage(target, point, image.image->bytes.data(), image.width, image.height);
}

void RawPainterBackend::drawMonochromeImage(IVideoFrame* backBuffer, const DoubleMaskImage& image,
                                            const Point& backBufferPosition, const Point& target)
{
    static const char* const method = "RawPainterBackend::drawMonochromeImage";
    if (image.andMask == nullptr)
        throw Utilities::Exception(prefixed(method, "No valid AND image data supplied"));
    if (image.xorMask == nullptr)
        throw Utilities::Exception(prefixed(method, "No valid XOR image data supplied"));
    if (image.andMask->bitsPerPixel != 1)
        throw Utilities::Exception(prefixed(method, "AND Mask is not 1bpp"));
    if (image.xorMask->bitsPerPixel != 1)
        throw Utilities::Exception(prefixed(method, "XOR Mask is not 1bpp"));
    const int width = image.width, height = image.height;
    checkSize(width, height, method);
    const std::size_t rowBytes = maskRowBytes(width);
    checkPlaneBytes(*image.andMask, rowBytes, height, "AND mask", method);
    checkPlaneBytes(*image.xorMask, rowBytes, height, "XOR mask", method);
    checkBackBuffer(backBuffer, method);

    VideoFrameAccessor targetAccess(m_frame, MapMode::Write, true);
    const Pixels out = pixelsOf(targetAccess.writable(), method);
    // Every pixel starts fully transparent.
    for (int y = 0; y < out.height; ++y)
        std::memset(out.at(0, y), 0, colourRowBytes(out.width));

    const Rectangle area = Rectangle::fromXYWH(backBufferPosition.x, backBufferPosition.y, width, height);
    const std::shared_ptr<IVideoFrame> clipped = clipBackBuffer(backBuffer, area);
    IVideoFrame* screenFrame = clipped ? clipped.get() : backBuffer;
    VideoFrameAccessor screenAccess(screenFrame, MapMode::Read, true);
    const Pixels screen = pixelsOf(screenAccess.readable(), method);

    const Span span = spanInside(out, target, width, height);
    for (int i = span.firstRow; i < span.endRow; ++i)
        for (int j = span.firstColumn; j < span.endColumn; ++j) {
            const bool a = maskBit(*image.andMask, rowBytes, j, i);
            const bool x = maskBit(*image.xorMask, rowBytes, j, i);
            unsigned char* p = out.at(target.x + j, target.y + i);
            if (!a)
                storePixel(p, x ? 0xFFFFFFFFu : kOpaque);
            else if (x)
                storePixel(p, (~screenPixel(screen, j, i) & 0x00FFFFFFu) | kOpaque);
        }
}

void RawPainterBackend::drawMaskedColorImage(IVideoFrame* backBuffer, const DoubleMaskImage& image,
                                             const Point& backBufferPosition, const Point& target)
{
    static const char* const method = "RawPainterBackend::drawMaskedColorImage";
    if (image.andMask == nullptr)
        throw Utilities::Exception(prefixed(method, "No valid AND image data supplied"));
    if (image.andMask->bitsPerPixel != 1)
        throw Utilities::Exception(prefixed(method, "AND Mask is not 1bpp"));
    if (image.xorMask == nullptr)
        throw Utilities::Exception(prefixed(method, "No valid color image data supplied"));
    // Colour pixels are combined with the screen as whole 32-bit words.
    if (image.xorMask->bitsPerPixel != 32)
        throw Utilities::Exception(prefixed(method, "Only supports color images that are 32-bit per pixel"));
    const int width = image.width, height = image.height;
    checkSize(width, height, method);
    const std::size_t rowBytes = maskRowBytes(width);
    checkPlaneBytes(*image.andMask, rowBytes, height, "AND mask", method);
    checkPlaneBytes(*image.xorMask, colourRowBytes(width), height, "color image", method);
    checkBackBuffer(backBuffer, method);

    VideoFrameAccessor targetAccess(m_frame, MapMode::Write, true);
    const Pixels out = pixelsOf(targetAccess.writable(), method);
    copyImage(out, target, image.xorMask->bytes.data(), width, height);

    const Rectangle area = Rectangle::fromXYWH(backBufferPosition.x, backBufferPosition.y, width, height);
    const std::shared_ptr<IVideoFrame> clipped = clipBackBuffer(backBuffer, area);
    IVideoFrame* screenFrame = clipped ? clipped.get() : backBuffer;
    VideoFrameAccessor screenAccess(screenFrame, MapMode::Read, true);
    const Pixels screen = pixelsOf(screenAccess.readable(), method);

    const Span span = spanInside(out, target, width, height);
    for (int i = span.firstRow; i < span.endRow; ++i)
        for (int j = span.firstColumn; j < span.endColumn; ++j) {
            unsigned char* p = out.at(target.x + j, target.y + i);
            const std::uint32_t colour = loadPixel(p);
            if (!maskBit(*image.andMask, rowBytes, j, i))
                storePixel(p, colour | kOpaque);
            else if (colour != 0)
                storePixel(p, (colour ^ screenPixel(screen, j, i)) | kOpaque);
        }
}
