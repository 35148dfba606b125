#include "RawPainterBackend.h"

#include "IVideoFrame.h"
#include "PainterPixels.h"
#include "VideoFrameAccessor.h"
#include "VideoFrameConversionSystem.h"

#include "utilities/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace PainterPixels;

namespace {

using Rectangle = IPainterBackend::Rectangle;

// The rectangle cut to [0, width) x [0, height); empty when nothing of it is inside.
Rectangle clipToFrame(const Rectangle& area, const IVideoFrame& frame)
{
    return Rectangle{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, frameWidth(frame)),
                     std::min(area.bottom, frameHeight(frame))};
}

bool isEmpty(const Rectangle& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

// alpha x 255, integer part, low 8 bits; a value the conversion to int cannot hold counts as 0.
int alphaByte(float alpha)
{
    const float scaled = alpha * 255.0f;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 2147483520.0f)
        return 0;
    return static_cast<int>(scaled) & 0xFF;
}

bool isCopy(PaintOperation operation)
{
    return operation != PaintOperation::And && operation != PaintOperation::Xor && operation != PaintOperation::Blend;
}

void combinePixel(PaintOperation operation, const unsigned char* s, unsigned char* t)
{
    switch (operation) {
    case PaintOperation::And:
        storePixel(t, loadPixel(t) & loadPixel(s));
        break;
    case PaintOperation::Xor:
        storePixel(t, loadPixel(t) ^ loadPixel(s));
        break;
    default: // Blend
        for (int k = 0; k < 3; ++k)
            t[k] = static_cast<unsigned char>(t[k] + ((s[k] - t[k]) * s[3]) / 255);
        break;
    }
}

// Combines width x height pixels from (sx, sy) of one picture onto (dx, dy) of another, which may
// be the same picture: then rows (and, within one row, pixels) go in the order that reads every
// source pixel before it is overwritten, as memmove does.
void combine(const Pixels& from, int sx, int sy, const Pixels& to, int dx, int dy, int width, int height,
             PaintOperation operation)
{
    const bool same = from.bits == to.bits;
    const bool upwards = same && sy < dy;
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(width);
    if (isCopy(operation) && !same && sx == 0 && dx == 0 && from.stride == to.stride &&
        rowBytes == static_cast<std::size_t>(from.stride)) {
        std::memcpy(to.at(0, dy), from.at(0, sy), rowBytes * static_cast<std::size_t>(height));
        return;
    }
    const bool leftwards = same && sy == dy && sx < dx;
    for (int r = 0; r < height; ++r) {
        const int row = upwards ? height - 1 - r : r;
        const unsigned char* s = from.at(sx, sy + row);
        unsigned char* t = to.at(dx, dy + row);
        if (isCopy(operation)) {
            std::memmove(t, s, rowBytes);
            continue;
        }
        for (int c = 0; c < width; ++c) {
            const int column = leftwards ? width - 1 - c : c;
            combinePixel(operation, s + 4 * column, t + 4 * column);
        }
    }
}

} // namespace

RawPainterBackend::RawPainterBackend(IVideoFrame* frame) : m_frame(frame)
{
    if (m_frame == nullptr)
        throw Utilities::Exception("Invalid frame supplied");
    const MediaInfo media = m_frame->getMediaInfo();
    if (media.componentBits() != ComponentBits::Bits_8)
        throw Utilities::Exception("Only supports 8-bit formats");
    if (!isPacked32(media))
        throw Utilities::Exception("Only supports BGRA and RGBA formats");
}

bool RawPainterBackend::clipCopy(int& srcX, int& srcY, int& dstX, int& dstY, int& width, int& height, int srcWidth,
                                 int srcHeight, int dstWidth, int dstHeight) const
{
    // In 64 bits: corners far outside the frames must not wrap while they move.
    long long sx = srcX, sy = srcY, dx = dstX, dy = dstY, w = width, h = height;
    if (sx < 0) {
        w += sx, dx -= sx, sx = 0;
    }
    if (sy < 0) {
        h += sy, dy -= sy, sy = 0;
    }
    if (dx < 0) {
        w += dx, sx -= dx, dx = 0;
    }
    if (dy < 0) {
        h += dy, sy -= dy, dy = 0;
    }
    if (w <= 0 || h <= 0 || sx >= srcWidth || sy >= srcHeight || dx >= dstWidth || dy >= dstHeight)
        return true;
    h = std::min({h, srcHeight - sy, dstHeight - dy});
    w = std::min({w, srcWidth - sx, dstWidth - dx});
    srcX = static_cast<int>(sx), srcY = static_cast<int>(sy), dstX = static_cast<int>(dx), dstY = static_cast<int>(dy);
    width = static_cast<int>(w), height = static_cast<int>(h);
    return false;
}

void RawPainterBackend::fillRect(const Rectangle& area, unsigned int colour)
{
    const Rectangle r = clipToFrame(area, *m_frame);
    if (isEmpty(r))
        return;
    VideoFrameAccessor access(m_frame, MapMode::ReadWrite, true);
    const Pixels pixels = pixelsOf(access.writable(), "RawPainterBackend::fillRect");
    unsigned char* first = pixels.at(r.left, r.top);
    for (int x = 0; x < r.width(); ++x)
        storePixel(first + 4 * x, colour);
    for (int y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(pixels.at(r.left, y), first, 4 * static_cast<std::size_t>(r.width()));
}

void RawPainterBackend::clearRect(const Rectangle& area, unsigned char value)
{
    const Rectangle r = clipToFrame(area, *m_frame);
    if (isEmpty(r))
        return;
    VideoFrameAccessor access(m_frame, MapMode::ReadWrite, true);
    const Pixels pixels = pixelsOf(access.writable(), "RawPainterBackend::clearRect");
    for (int y = r.top; y < r.bottom; ++y)
        std::memset(pixels.at(r.left, y), value, 4 * static_cast<std::size_t>(r.width()));
}

void RawPainterBackend::drawRect(const Rectangle& area, unsigned int colour)
{
    const Rectangle r = clipToFrame(area, *m_frame);
    if (isEmpty(r))
        return;
    VideoFrameAccessor access(m_frame, MapMode::ReadWrite, true);
    const Pixels pixels = pixelsOf(access.writable(), "RawPainterBackend::drawRect");
    for (int y = r.top; y < r.bottom; ++y) {
        if (y == r.top || y == r.bottom - 1) {
            for (int x = r.left; x < r.right; ++x)
                storePixel(pixels.at(x, y), colour);
        } else {
            storePixel(pixels.at(r.left, y), colour);
            storePixel(pixels.at(r.right - 1, y), colour);
        }
    }
}

void RawPainterBackend::blendRect(const Rectangle& area, unsigned int colour, float alpha)
{
    const Rectangle r = clipToFrame(area, *m_frame);
    if (isEmpty(r))
        return;
    const int a = alphaByte(alpha);
    const int c[3] = {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                      static_cast<int>((colour >> 16) & 0xFF)};
    VideoFrameAccessor access(m_frame, MapMode::ReadWrite, true);
    const Pixels pixels = pixelsOf(access.writable(), "RawPainterBackend::blendRect");
    for (int y = r.top; y < r.bottom; ++y) {
        unsigned char* p = pixels.at(r.left, y);
        for (int x = 0; x < r.width(); ++x, p += 4)
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<unsigned char>(p[k] + (a * (c[k] - p[k])) / 255);
    }
}

void RawPainterBackend::copyRect(const Rectangle& area, const Point& destination)
{
    int sx = area.left, sy = area.top, dx = destination.x, dy = destination.y;
    int width = clampedSpan(area.left, area.right), height = clampedSpan(area.top, area.bottom);
    const int w = frameWidth(*m_frame), h = frameHeight(*m_frame);
    if (clipCopy(sx, sy, dx, dy, width, height, w, h, w, h))
        return;
    VideoFrameAccessor access(m_frame, MapMode::ReadWrite, true);
    const Pixels pixels = pixelsOf(access.writable(), "RawPainterBackend::copyRect");
    combine(pixels, sx, sy, pixels, dx, dy, width, height, PaintOperation::Copy);
}

void RawPainterBackend::drawFrame(IVideoFrame* source, PaintOperation operation, const Rectangle& area,
                                  const Point& destination)
{
    if (source == nullptr)
        throw Utilities::Exception("RawPainterBackend::drawFrame - Invalid source frame supplied");
    const MediaInfo media = source->getMediaInfo();
    if (media.componentBits() != ComponentBits::Bits_8 || !isPacked32(media))
        throw Utilities::Exception("RawPainterBackend::drawFrame - Source frame is not 8-bit BGRA or RGBA");
    int sx = area.left, sy = area.top, dx = destination.x, dy = destination.y;
    int width = clampedSpan(area.left, area.right), height = clampedSpan(area.top, area.bottom);
    if (clipCopy(sx, sy, dx, dy, width, height, frameWidth(*source), frameHeight(*source), frameWidth(*m_frame),
                 frameHeight(*m_frame)))
        return;
    if (source == m_frame) {
        // One mapping for both sides: a second accessor would find the frame mapped for reading.
        VideoFrameAccessor access(m_frame, MapMode::ReadWrite, true);
        const Pixels pixels = pixelsOf(access.writable(), "RawPainterBackend::drawFrame");
        combine(pixels, sx, sy, pixels, dx, dy, width, height, operation);
        return;
    }
    VideoFrameAccessor in(source, MapMode::Read, true);
    VideoFrameAccessor out(m_frame, isCopy(operation) ? MapMode::Write : MapMode::ReadWrite, true);
    const Pixels from = pixelsOf(in.readable(), "RawPainterBackend::drawFrame");
    const Pixels to = pixelsOf(out.writable(), "RawPainterBackend::drawFrame");
    combine(from, sx, sy, to, dx, dy, width, height, operation);
}

void RawPainterBackend::convertFrame(IVideoFrame* source, PaintOperation operation, const Rectangle& area,
                                     const Point& destination)
{
    if (operation != PaintOperation::Copy)
        throw Utilities::Exception("RawPainterBackend::convertFrame - This path is not supported");
    if (source == nullptr)
        throw Utilities::Exception("RawPainterBackend::convertFrame - Invalid source frame supplied");
    int sx = area.left, sy = area.top, dx = destination.x, dy = destination.y;
    int width = clampedSpan(area.left, area.right), height = clampedSpan(area.top, area.bottom);
    if (clipCopy(sx, sy, dx, dy, width, height, frameWidth(*source), frameHeight(*source), frameWidth(*m_frame),
                 frameHeight(*m_frame)))
        return;
    // Refused before anything is mapped: a target mapped for writing could upload what it held.
    const MediaInfo from = source->getMediaInfo();
    if (from.pixelLayout() != PixelLayout::NV12 || from.componentBits() != ComponentBits::Bits_8 ||
        m_frame->getMediaInfo().pixelLayout() != PixelLayout::BGRA)
        throw Utilities::Exception("RawPainterBackend::convertFrame - Not supported");
    VideoFrameAccessor in(source, MapMode::Read, true);
    VideoFrameAccessor out(m_frame, MapMode::Write, true);
    const FrameData& picture = in.readable();
    checkNv12(picture, "RawPainterBackend::convertFrame");
    FrameData& surface = out.writable();
    pixelsOf(surface, "RawPainterBackend::convertFrame");
    VideoFrameConversion::System::convertNV12AreaToBGRA(picture, sx, sy, surface, dx, dy, width, height);
}
