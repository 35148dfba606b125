#include "VideoFrameConversionSystem.h"

#include "FrameOrderLock.h"
#include "IVideoFrame.h"
#include "VideoFrameAccessor.h"

#include "platform/Ipp/IppImage.h"
#include "utilities/Exception.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

using namespace Platform::Ipp;

namespace VideoFrameConversion {
namespace System {
namespace {

using Converter = bool (*)(IVideoFrame*, IVideoFrame*);
using ConversionTable = std::map<PixelLayout, std::map<PixelLayout, Converter>>;

const ConversionTable& converts()
{
    static const ConversionTable table{
        {PixelLayout::NV12,
         {{PixelLayout::RGBA, Private::NV12ToRGBA},
          {PixelLayout::YV12, Private::NV12ToYU12},
          {PixelLayout::BGRA, Private::NV12ToBGRA}}},
        {PixelLayout::YV12,
         {{PixelLayout::RGBA, Private::YU12ToRGBA},
          {PixelLayout::NV12, Private::YU12ToNV12},
          {PixelLayout::BGRA, Private::YU12ToBGRA}}},
        {PixelLayout::RGBA,
         {{PixelLayout::YV12, Private::RGBAToYU12},
          {PixelLayout::NV12, Private::RGBAToNV12},
          {PixelLayout::BGRA, Private::RGBAToBGRA}}},
        {PixelLayout::BGRA,
         {{PixelLayout::YV12, Private::BGRAToYU12},
          {PixelLayout::NV12, Private::BGRAToNV12},
          {PixelLayout::RGBA, Private::BGRAToRGBA}}},
    };
    return table;
}

int step(unsigned long stride)
{
    return static_cast<int>(stride);
}

unsigned char clamp255(int value)
{
    return static_cast<unsigned char>(std::min(255, std::max(0, value)));
}

// BT.601 video range, the same matrix the primitives use, for the odd last row and column.
void yuvToRgb(int y, int cb, int cr, unsigned char rgb[3])
{
    const int c = 298 * (y - 16);
    const int d = cb - 128, e = cr - 128;
    rgb[0] = clamp255((c + 409 * e + 128) >> 8);
    rgb[1] = clamp255((c - 100 * d - 208 * e + 128) >> 8);
    rgb[2] = clamp255((c + 516 * d + 128) >> 8);
}

unsigned char rgbToY(int r, int g, int b)
{
    return clamp255(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

// The planes of a 4:2:0 frame as the converters see them.
struct Planar {
    unsigned char* y;
    int yStep;
    unsigned char* cb;
    unsigned char* cr;
    int cStep;
    int cbStep; // byte distance between chroma samples of one row: 2 interleaved, 1 planar
};

Planar planar(const FrameData& data)
{
    if (data.pixelLayout() == PixelLayout::NV12) {
        auto* uv = const_cast<unsigned char*>(data.uvPtr());
        return Planar{
            const_cast<unsigned char*>(data.yPtr()), step(data.yStride()), uv, uv + 1, step(data.uvStride()), 2};
    }
    // YV12 keeps Cb in its u plane and Cr in its v plane, with the same strides.
    return Planar{
        const_cast<unsigned char*>(data.yPtr()), step(data.yStride()), const_cast<unsigned char*>(data.uPtr()),
        const_cast<unsigned char*>(data.vPtr()), step(data.uStride()), 1};
}

struct Packed {
    unsigned char* bits;
    int step;
    int red;  // byte index of red in a pixel
    int blue; // byte index of blue
};

Packed packed(const FrameData& data)
{
    const bool rgba = data.pixelLayout() == PixelLayout::RGBA;
    return Packed{const_cast<unsigned char*>(data.bits()), step(data.bytesPerLine()), rgba ? 0 : 2, rgba ? 2 : 0};
}

// Calls visit(x, y) for the pixels outside the even-sized part of a w x h picture.
template <typename Visit> void forOddEdges(int w, int h, Visit visit)
{
    const int we = w & ~1, he = h & ~1;
    if (we != w)
        for (int y = 0; y < h; ++y)
            visit(we, y);
    if (he != h)
        for (int x = 0; x < we; ++x)
            visit(x, he);
}

// The odd edges of a 4:2:0 to packed conversion; each pixel takes the nearest stored chroma.
void planarEdgesToPacked(const Planar& in, const Packed& out, int w, int h, bool writeAlpha)
{
    const int chromaColumns = w / 2, chromaRows = h / 2;
    forOddEdges(w, h, [&](int x, int y) {
        int cb = 128, cr = 128;
        if (chromaColumns > 0 && chromaRows > 0) {
            const long offset = static_cast<long>(std::min(y / 2, chromaRows - 1)) * in.cStep +
                                static_cast<long>(std::min(x / 2, chromaColumns - 1)) * in.cbStep;
            cb = in.cb[offset];
            cr = in.cr[offset];
        }
        unsigned char rgb[3];
        yuvToRgb(in.y[static_cast<long>(y) * in.yStep + x], cb, cr, rgb);
        unsigned char* pixel = out.bits + static_cast<long>(y) * out.step + 4L * x;
        pixel[out.red] = rgb[0];
        pixel[1] = rgb[1];
        pixel[out.blue] = rgb[2];
        if (writeAlpha)
            pixel[3] = 255;
    });
}

// The odd edges of a packed to 4:2:0 conversion: luma only, the chroma planes hold no sample
// for them.
void packedEdgesToPlanar(const Packed& in, const Planar& out, int w, int h)
{
    forOddEdges(w, h, [&](int x, int y) {
        const unsigned char* pixel = in.bits + static_cast<long>(y) * in.step + 4L * x;
        out.y[static_cast<long>(y) * out.yStep + x] = rgbToY(pixel[in.red], pixel[1], pixel[in.blue]);
    });
}

void lumaEdges(const Planar& in, const Planar& out, int w, int h)
{
    forOddEdges(w, h, [&](int x, int y) {
        out.y[static_cast<long>(y) * out.yStep + x] = in.y[static_cast<long>(y) * in.yStep + x];
    });
}

// Locks both frames, maps the source for reading and the destination for writing, and runs the
// work over the source's visible size; the destination accessor ends first.
template <typename Work> bool withFrames(IVideoFrame* source, IVideoFrame* destination, Work work)
{
    const FrameOrderLock order(source, destination);
    VideoFrameAccessor in(source, MapMode::Read, true);
    VideoFrameAccessor out(destination, MapMode::Write, true);
    const FrameData& from = in.readable();
    FrameData& to = out.writable();
    work(from, to, static_cast<int>(source->getWidth()), static_cast<int>(source->getHeight()));
    return true;
}

IppiSize evenRoi(int w, int h)
{
    return IppiSize{w & ~1, h & ~1};
}

bool hasArea(IppiSize roi)
{
    return roi.width > 0 && roi.height > 0;
}

bool planarToPacked(IVideoFrame* source, IVideoFrame* destination)
{
    return withFrames(source, destination, [](const FrameData& from, FrameData& to, int w, int h) {
        const Planar in = planar(from);
        const Packed out = packed(to);
        const IppiSize roi = evenRoi(w, h);
        const bool rgba = to.pixelLayout() == PixelLayout::RGBA;
        if (hasArea(roi) && from.pixelLayout() == PixelLayout::NV12) {
            if (rgba) {
                ippiYCbCr420ToRGB_8u_P2C4R(in.y, in.yStep, in.cb, in.cStep, out.bits, out.step, roi, 255);
            } else {
                // Two bands, the first an even number of rows so the second starts on the chroma
                // row that belongs to it, whatever the height.
                const int first = (roi.height / 2) & ~1;
                if (first > 0)
                    ippiYCbCr420ToBGR_8u_P2C4R(in.y, in.yStep, in.cb, in.cStep, out.bits, out.step,
                                               IppiSize{roi.width, first}, 255);
                ippiYCbCr420ToBGR_8u_P2C4R(in.y + static_cast<long>(first) * in.yStep, in.yStep,
                                           in.cb + static_cast<long>(first / 2) * in.cStep, in.cStep,
                                           out.bits + static_cast<long>(first) * out.step, out.step,
                                           IppiSize{roi.width, roi.height - first}, 255);
            }
        } else if (hasArea(roi)) {
            const Ipp8u* planes[3] = {in.y, in.cb, in.cr};
            const int steps[3] = {in.yStep, in.cStep, in.cStep};
            if (rgba) {
                // Through a band of rows in a scratch picture, so the destination's alpha stays as
                // it was; the scratch is kept per thread and reused.
                constexpr int band = 16;
                thread_local std::vector<Ipp8u> scratch;
                const size_t bytes = static_cast<size_t>(4) * roi.width * band;
                if (scratch.size() < bytes)
                    scratch.resize(bytes);
                for (int y = 0; y < roi.height; y += band) {
                    const int rows = std::min(band, roi.height - y);
                    const Ipp8u* part[3] = {planes[0] + static_cast<long>(y) * steps[0],
                                            planes[1] + static_cast<long>(y / 2) * steps[1],
                                            planes[2] + static_cast<long>(y / 2) * steps[2]};
                    ippiYCbCr420ToRGB_8u_P3C4R(part, steps, scratch.data(), 4 * roi.width, IppiSize{roi.width, rows},
                                               255);
                    ippiCopy_8u_AC4R(scratch.data(), 4 * roi.width, out.bits + static_cast<long>(y) * out.step,
                                     out.step, IppiSize{roi.width, rows});
                }
            } else {
                ippiYCbCr420ToBGR_8u_P3C4R(planes, steps, out.bits, out.step, roi, 255);
            }
        }
        const bool keepAlpha = rgba && from.pixelLayout() == PixelLayout::YV12;
        planarEdgesToPacked(in, out, w, h, !keepAlpha);
    });
}

bool packedToPlanar(IVideoFrame* source, IVideoFrame* destination)
{
    return withFrames(source, destination, [](const FrameData& from, FrameData& to, int w, int h) {
        const Packed in = packed(from);
        const Planar out = planar(to);
        const IppiSize roi = evenRoi(w, h);
        const bool rgba = from.pixelLayout() == PixelLayout::RGBA;
        if (hasArea(roi) && to.pixelLayout() == PixelLayout::NV12) {
            if (rgba)
                ippiRGBToYCbCr420_8u_C4P2R(in.bits, in.step, out.y, out.yStep, out.cb, out.cStep, roi);
            else
                ippiBGRToYCbCr420_8u_AC4P2R(in.bits, in.step, out.y, out.yStep, out.cb, out.cStep, roi);
        } else if (hasArea(roi)) {
            const int steps[3] = {out.yStep, out.cStep, out.cStep};
            if (rgba) {
                Ipp8u* planes[3] = {out.y, out.cr, out.cb};
                ippiRGBToYCrCb420_8u_AC4P3R(in.bits, in.step, planes, steps, roi);
            } else {
                Ipp8u* planes[3] = {out.y, out.cb, out.cr};
                ippiBGRToYCbCr420_8u_AC4P3R(in.bits, in.step, planes, steps, roi);
            }
        }
        packedEdgesToPlanar(in, out, w, h);
    });
}

bool planarToPlanar(IVideoFrame* source, IVideoFrame* destination)
{
    return withFrames(source, destination, [](const FrameData& from, FrameData& to, int w, int h) {
        const Planar in = planar(from);
        const Planar out = planar(to);
        const IppiSize roi = evenRoi(w, h);
        if (hasArea(roi) && from.pixelLayout() == PixelLayout::NV12) {
            Ipp8u* planes[3] = {out.y, out.cr, out.cb};
            int steps[3] = {out.yStep, out.cStep, out.cStep};
            ippiYCbCr420ToYCrCb420_8u_P2P3R(in.y, in.yStep, in.cb, in.cStep, planes, steps, roi);
        } else if (hasArea(roi)) {
            const Ipp8u* planes[3] = {in.y, in.cr, in.cb};
            const int steps[3] = {in.yStep, in.cStep, in.cStep};
            ippiYCrCb420ToYCbCr420_8u_P3P2R(planes, steps, out.y, out.yStep, out.cb, out.cStep, roi);
        }
        lumaEdges(in, out, w, h);
    });
}

bool swapRedBlue(IVideoFrame* source, IVideoFrame* destination)
{
    return withFrames(source, destination, [](const FrameData& from, FrameData& to, int w, int h) {
        static const int order[4] = {2, 1, 0, 3};
        ippiSwapChannels_8u_C4R(from.bits(), step(from.bytesPerLine()), to.bits(), step(to.bytesPerLine()),
                                IppiSize{w, h}, order);
    });
}

void copyRows(const unsigned char* from, unsigned long fromStride, unsigned char* to, unsigned long toStride, int bytes,
              int rows)
{
    // Rows without padding on either side are one piece.
    const unsigned long total = static_cast<unsigned long>(bytes) * static_cast<unsigned long>(rows);
    if (fromStride == toStride && fromStride == static_cast<unsigned long>(bytes) && total <= 0x7fffffffUL) {
        ippsCopy_8u(from, to, static_cast<int>(total));
        return;
    }
    for (int r = 0; r < rows; ++r)
        ippsCopy_8u(from + r * fromStride, to + r * toStride, bytes);
}

} // namespace

namespace Private {
bool NV12ToRGBA(IVideoFrame* s, IVideoFrame* d)
{
    return planarToPacked(s, d);
}
bool NV12ToYU12(IVideoFrame* s, IVideoFrame* d)
{
    return planarToPlanar(s, d);
}
bool NV12ToBGRA(IVideoFrame* s, IVideoFrame* d)
{
    return planarToPacked(s, d);
}
bool YU12ToRGBA(IVideoFrame* s, IVideoFrame* d)
{
    return planarToPacked(s, d);
}
bool YU12ToNV12(IVideoFrame* s, IVideoFrame* d)
{
    return planarToPlanar(s, d);
}
bool YU12ToBGRA(IVideoFrame* s, IVideoFrame* d)
{
    return planarToPacked(s, d);
}
bool RGBAToYU12(IVideoFrame* s, IVideoFrame* d)
{
    return packedToPlanar(s, d);
}
bool RGBAToNV12(IVideoFrame* s, IVideoFrame* d)
{
    return packedToPlanar(s, d);
}
bool RGBAToBGRA(IVideoFrame* s, IVideoFrame* d)
{
    return swapRedBlue(s, d);
}
bool BGRAToYU12(IVideoFrame* s, IVideoFrame* d)
{
    return packedToPlanar(s, d);
}
bool BGRAToNV12(IVideoFrame* s, IVideoFrame* d)
{
    return packedToPlanar(s, d);
}
bool BGRAToRGBA(IVideoFrame* s, IVideoFrame* d)
{
    return swapRedBlue(s, d);
}
} // namespace Private

bool copyFrame(IVideoFrame* source, IVideoFrame* destination)
{
    return withFrames(source, destination, [](const FrameData& from, FrameData& to, int w, int h) {
        switch (to.pixelLayout()) {
        case PixelLayout::NV12:
            copyRows(from.yPtr(), from.yStride(), to.yPtr(), to.yStride(), w, h);
            copyRows(from.uvPtr(), from.uvStride(), to.uvPtr(), to.uvStride(), w, h / 2);
            break;
        case PixelLayout::RGBA:
        case PixelLayout::BGRA:
            ippiCopy_8u_C4R(from.bits(), step(from.bytesPerLine()), to.bits(), step(to.bytesPerLine()), IppiSize{w, h});
            break;
        case PixelLayout::YV12:
            copyRows(from.yPtr(), from.yStride(), to.yPtr(), to.yStride(), w, h);
            copyRows(from.uPtr(), from.uStride(), to.uPtr(), to.uStride(), w / 2, h / 2);
            copyRows(from.vPtr(), from.vStride(), to.vPtr(), to.vStride(), w / 2, h / 2);
            break;
        default:
            // Single-plane layouts: each row is the layout's bytes for the width.
            copyRows(from.bits(), from.bytesPerLine(), to.bits(), to.bytesPerLine(),
                     static_cast<int>(from.getBytesPerLine(static_cast<unsigned long>(w))),
                     static_cast<int>(from.getChannelHeight(PlanarChannels::Y, static_cast<unsigned long>(h))));
            break;
        }
    });
}

void convertNV12AreaToBGRA(const FrameData& source, int sourceX, int sourceY, FrameData& target, int targetX,
                           int targetY, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const Planar in = planar(source);
    const Packed out = packed(target);
    const int chromaColumns = static_cast<int>(source.width()) / 2, chromaRows = static_cast<int>(source.height()) / 2;
    // Interior: from the first even source column and row to the last even boundary.
    const int x0 = (sourceX + 1) & ~1, x1 = (sourceX + width) & ~1;
    const int y0 = (sourceY + 1) & ~1, y1 = (sourceY + height) & ~1;
    const bool interior = x1 > x0 && y1 > y0;
    auto pixel = [&](int x, int y) {
        int cb = 128, cr = 128;
        if (chromaColumns > 0 && chromaRows > 0) {
            const long offset = static_cast<long>(std::min(y / 2, chromaRows - 1)) * in.cStep +
                                static_cast<long>(std::min(x / 2, chromaColumns - 1)) * in.cbStep;
            cb = in.cb[offset];
            cr = in.cr[offset];
        }
        unsigned char rgb[3];
        yuvToRgb(in.y[static_cast<long>(y) * in.yStep + x], cb, cr, rgb);
        unsigned char* p =
            out.bits + static_cast<long>(targetY + y - sourceY) * out.step + 4L * (targetX + x - sourceX);
        p[out.red] = rgb[0];
        p[1] = rgb[1];
        p[out.blue] = rgb[2];
        p[3] = 255;
    };
    for (int y = sourceY; y < sourceY + height; ++y)
        for (int x = sourceX; x < sourceX + width; ++x) {
            if (interior && x >= x0 && x < x1 && y >= y0 && y < y1) {
                x = x1 - 1;
                continue;
            }
            pixel(x, y);
        }
    if (!interior)
        return;
    const int rows = y1 - y0;
    const int first = (rows / 2) & ~1;
    auto band = [&](int y, int count) {
        if (count <= 0)
            return;
        ippiYCbCr420ToBGR_8u_P2C4R(
            in.y + static_cast<long>(y) * in.yStep + x0, in.yStep, in.cb + static_cast<long>(y / 2) * in.cStep + x0,
            in.cStep, out.bits + static_cast<long>(targetY + y - sourceY) * out.step + 4L * (targetX + x0 - sourceX),
            out.step, IppiSize{x1 - x0, count}, 255);
    };
    band(y0, first);
    band(y0 + first, rows - first);
}

bool convertFrame(IVideoFrame* source, IVideoFrame* destination)
{
    try {
        if (source == nullptr || destination == nullptr)
            return false;
        if (source->getMediaInfo().componentBits() != ComponentBits::Bits_8 ||
            destination->getMediaInfo().componentBits() != ComponentBits::Bits_8)
            throw Utilities::Exception(
                "VideoFrameConversion::System::convertFrame - Conversion only supported for Bits_8");
        if (source->getOrientation() != destination->getOrientation())
            throw Utilities::Exception(
                "VideoFrameConversion::System::convertFrame - Conversion only supported with matching orientations");
        // The work covers the source's size; a smaller destination would be written past its end.
        if (destination->getWidth() < source->getWidth() || destination->getHeight() < source->getHeight())
            return false;
        const PixelLayout from = source->getMediaInfo().pixelLayout();
        const PixelLayout to = destination->getMediaInfo().pixelLayout();
        if (from == to)
            return copyFrame(source, destination);
        const auto row = converts().find(from);
        if (row == converts().end())
            return false;
        const auto entry = row->second.find(to);
        if (entry == row->second.end())
            return false;
        return entry->second(source, destination);
    } catch (...) {
        return false;
    }
}

} // namespace System
} // namespace VideoFrameConversion
