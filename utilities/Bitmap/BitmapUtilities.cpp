#include "BitmapUtilities.h"

#include "DataBitmap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Utilities {

namespace {

// Byte offsets are computed in size_t: a 4K frame at 32 bits is already past 2^25 bytes and
// wider products of int coordinates would overflow 32 bits.
std::size_t offsetOf(int x, int y, int stride, int bytes)
{
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)) *
           static_cast<std::size_t>(bytes);
}

unsigned char* pixelsOf(Bitmap* bitmap)
{
    return bitmap->getBitmapBits()->getBits();
}

int bytesPerPixel(Bitmap* bitmap)
{
    return bitmap->getBitsPerPixel() / 8;
}

void combineRow(unsigned char* d, const unsigned char* s, std::size_t n, bool isXor)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t a;
        std::uint64_t b;
        std::memcpy(&a, d + i, 8);
        std::memcpy(&b, s + i, 8);
        a = isXor ? (a ^ b) : (a & b);
        std::memcpy(d + i, &a, 8);
    }
    for (; i < n; ++i) {
        d[i] = static_cast<unsigned char>(isXor ? (d[i] ^ s[i]) : (d[i] & s[i]));
    }
}

unsigned char blendByte(int d, int s, int a)
{
    return static_cast<unsigned char>(d + (s - d) * a / 255);
}

// The area operations keep the part of the extent that lay left of or above the bitmap (see
// fillRect's contract); the result covers columns x0..x0+w-1 of rows y0..y0+h-1.
struct Area {
    int x0;
    int y0;
    int w;
    int h;
};

bool clipArea(Bitmap* bitmap, int x, int y, int width, int height, Area& area)
{
    const int bw = bitmap->getWidth();
    const int bh = bitmap->getHeight();
    if (x >= bw || y >= bh) {
        return false;
    }
    area.x0 = std::max(x, 0);
    area.y0 = std::max(y, 0);
    area.w = static_cast<int>(std::min<long long>(width, static_cast<long long>(bw) - area.x0));
    area.h = static_cast<int>(std::min<long long>(height, static_cast<long long>(bh) - area.y0));
    return area.w > 0 && area.h > 0;
}

} // namespace

bool BitmapUtilities::clipCopy(int& srcX, int& srcY, int& dstX, int& dstY, int& width, int& height, int srcWidth,
                               int srcHeight, int dstWidth, int dstHeight)
{
    // Worked in 64 bits so that extreme positions cannot overflow on the way.
    long long sx = srcX, sy = srcY, dx = dstX, dy = dstY, w = width, h = height;
    if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    if (dx < 0) {
        w += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy -= dy;
        dy = 0;
    }
    if (w <= 0 || h <= 0 || sx >= srcWidth || sy >= srcHeight || dx >= dstWidth || dy >= dstHeight) {
        return true;
    }
    w = std::min({w, srcWidth - sx, dstWidth - dx});
    h = std::min({h, srcHeight - sy, dstHeight - dy});
    srcX = static_cast<int>(sx);
    srcY = static_cast<int>(sy);
    dstX = static_cast<int>(dx);
    dstY = static_cast<int>(dy);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return w <= 0 || h <= 0;
}

void BitmapUtilities::bltBitmapToBitmap(Bitmap* src, Bitmap* dst, Bitmap::BitmapRasterOp op, int srcX, int srcY,
                                        int dstX, int dstY, int width, int height)
{
    if (src == nullptr || dst == nullptr || op < Bitmap::Copy || op > Bitmap::AlphaBlend) {
        return;
    }
    if (clipCopy(srcX, srcY, dstX, dstY, width, height, src->getWidth(), src->getHeight(), dst->getWidth(),
                 dst->getHeight())) {
        return;
    }
    const int bs = bytesPerPixel(src);
    const int bd = bytesPerPixel(dst);
    if (bs != bd || bs == 0 || (op == Bitmap::AlphaBlend && bs != 4)) {
        return;
    }
    unsigned char* sp = pixelsOf(src);
    unsigned char* dp = pixelsOf(dst);
    if (sp == nullptr || dp == nullptr) {
        return;
    }
    const int srcStride = src->getPixelStride();
    const int dstStride = dst->getPixelStride();
    const std::size_t srcStep = static_cast<std::size_t>(srcStride) * bs;
    const std::size_t dstStep = static_cast<std::size_t>(dstStride) * bd;
    const unsigned char* s = sp + offsetOf(srcX, srcY, srcStride, bs);
    unsigned char* d = dp + offsetOf(dstX, dstY, dstStride, bd);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bd;

    if (op == Bitmap::Copy) {
        if (rowBytes == srcStep && rowBytes == dstStep) {
            std::memmove(d, s, rowBytes * static_cast<std::size_t>(height));
            return;
        }
        for (int row = 0; row < height; ++row, s += srcStep, d += dstStep) {
            std::memmove(d, s, rowBytes);
        }
        return;
    }
    if (op == Bitmap::And || op == Bitmap::Xor) {
        for (int row = 0; row < height; ++row, s += srcStep, d += dstStep) {
            combineRow(d, s, rowBytes, op == Bitmap::Xor);
        }
        return;
    }
    for (int row = 0; row < height; ++row, s += srcStep, d += dstStep) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* sx = s + static_cast<std::size_t>(x) * 4;
            unsigned char* dx = d + static_cast<std::size_t>(x) * 4;
            const int a = sx[3];
            for (int c = 0; c < 3; ++c) {
                dx[c] = blendByte(dx[c], sx[c], a);
            }
        }
    }
}

void BitmapUtilities::bltMaskToBitmap(Bitmap* mask, Bitmap* dst, Bitmap::BitmapRasterOp op, int srcX, int srcY,
                                      int dstX, int dstY, int width, int height)
{
    if (mask == nullptr || dst == nullptr) {
        return;
    }
    const unsigned char* bits = pixelsOf(mask);
    const int mw = mask->getWidth();
    const int mh = mask->getHeight();
    if (bits == nullptr || mw <= 0 || mh <= 0) {
        return;
    }
    DataBitmap expanded(mw, mh);
    unsigned char* out = pixelsOf(&expanded);
    const std::size_t maskRow = (static_cast<std::size_t>(mw) + 7) / 8;
    for (int y = 0; y < mh; ++y) {
        const unsigned char* row = bits + maskRow * static_cast<std::size_t>(y);
        std::uint32_t* px = reinterpret_cast<std::uint32_t*>(out + offsetOf(0, y, mw, 4));
        for (int x = 0; x < mw; ++x) {
            if (row[x >> 3] & (0x80u >> (x & 7))) {
                px[x] = 0xFFFFFFFFu;
            }
        }
    }
    bltBitmapToBitmap(&expanded, dst, op, srcX, srcY, dstX, dstY, width, height);
}

void BitmapUtilities::fillRect(Bitmap* bitmap, int x, int y, int width, int height, unsigned int colour)
{
    Area a;
    if (bitmap == nullptr || !clipArea(bitmap, x, y, width, height, a)) {
        return;
    }
    const int bpp = bitmap->getBitsPerPixel();
    const int b = bytesPerPixel(bitmap);
    if (bpp != 32 && bpp != 16 && bpp != 8) {
        return;
    }
    unsigned char* p = pixelsOf(bitmap);
    const int stride = bitmap->getPixelStride();
    for (int row = a.y0; row < a.y0 + a.h; ++row) {
        unsigned char* d = p + offsetOf(a.x0, row, stride, b);
        if (bpp == 8) {
            std::memset(d, static_cast<unsigned char>(colour), static_cast<std::size_t>(a.w));
        } else if (bpp == 16) {
            const std::uint16_t v = static_cast<std::uint16_t>(colour);
            for (int i = 0; i < a.w; ++i) {
                std::memcpy(d + static_cast<std::size_t>(i) * 2, &v, 2);
            }
        } else {
            const std::uint32_t v = colour;
            for (int i = 0; i < a.w; ++i) {
                std::memcpy(d + static_cast<std::size_t>(i) * 4, &v, 4);
            }
        }
    }
}

void BitmapUtilities::clearRect(Bitmap* bitmap, int x, int y, int width, int height, unsigned char value)
{
    Area a;
    if (bitmap == nullptr || !clipArea(bitmap, x, y, width, height, a)) {
        return;
    }
    const int bpp = bitmap->getBitsPerPixel();
    if (bpp != 32 && bpp != 16 && bpp != 8) {
        return;
    }
    const int b = bytesPerPixel(bitmap);
    unsigned char* p = pixelsOf(bitmap);
    const int stride = bitmap->getPixelStride();
    for (int row = a.y0; row < a.y0 + a.h; ++row) {
        std::memset(p + offsetOf(a.x0, row, stride, b), value, static_cast<std::size_t>(a.w) * b);
    }
}

void BitmapUtilities::outlineRect(Bitmap* bitmap, int x, int y, int width, int height, unsigned int colour)
{
    Area a;
    if (bitmap == nullptr || bitmap->getBitsPerPixel() != 32 || !clipArea(bitmap, x, y, width, height, a)) {
        return;
    }
    unsigned char* p = pixelsOf(bitmap);
    const int stride = bitmap->getPixelStride();
    auto put = [&](int px, int py) { std::memcpy(p + offsetOf(px, py, stride, 4), &colour, 4); };
    for (int row = a.y0; row < a.y0 + a.h; ++row) {
        if (row == a.y0 || row == a.y0 + a.h - 1) {
            for (int col = a.x0; col < a.x0 + a.w; ++col) {
                put(col, row);
            }
        } else {
            put(a.x0, row);
            put(a.x0 + a.w - 1, row);
        }
    }
}

void BitmapUtilities::blendRect(Bitmap* bitmap, int x, int y, int width, int height, float alpha, unsigned char c0,
                                unsigned char c1, unsigned char c2)
{
    Area area;
    if (bitmap == nullptr || bitmap->getBitsPerPixel() != 32 || !clipArea(bitmap, x, y, width, height, area)) {
        return;
    }
    float scaled = alpha * 255.0f;
    // Out-of-range or NaN alphas would make the integer conversion undefined.
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) {
        scaled = 0.0f;
    }
    const int a = static_cast<unsigned char>(static_cast<int>(scaled));
    unsigned char* p = pixelsOf(bitmap);
    const int stride = bitmap->getPixelStride();
    for (int row = area.y0; row < area.y0 + area.h; ++row) {
        unsigned char* d = p + offsetOf(area.x0, row, stride, 4);
        for (int i = 0; i < area.w; ++i, d += 4) {
            d[2] = blendByte(d[2], c0, a);
            d[1] = blendByte(d[1], c1, a);
            d[0] = blendByte(d[0], c2, a);
        }
    }
}

void BitmapUtilities::copyRect(Bitmap* bitmap, int srcX, int srcY, int dstX, int dstY, int width, int height)
{
    if (bitmap == nullptr) {
        return;
    }
    const int bw = bitmap->getWidth();
    const int bh = bitmap->getHeight();
    long long sx = srcX, sy = srcY, dx = dstX, dy = dstY, w = width, h = height;
    if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    if (dx < 0) {
        w += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy -= dy;
        dy = 0;
    }
    if (dx >= bw || dy >= bh || w <= 0 || h <= 0 || sx >= bw || sy >= bh) {
        return;
    }
    const int b = bytesPerPixel(bitmap);
    if (b == 0) {
        return;
    }
    const long long rows = std::min(h, bh - std::max(sy, dy));
    const long long cols = std::min(w, bw - std::max(sx, dx));
    unsigned char* p = pixelsOf(bitmap);
    const int stride = bitmap->getPixelStride();
    const std::size_t n = static_cast<std::size_t>(cols) * b;
    auto moveRow = [&](long long r) {
        std::memmove(p + offsetOf(static_cast<int>(dx), static_cast<int>(dy + r), stride, b),
                     p + offsetOf(static_cast<int>(sx), static_cast<int>(sy + r), stride, b), n);
    };
    if (sy < dy) {
        for (long long r = rows - 1; r >= 0; --r) {
            moveRow(r);
        }
    } else {
        for (long long r = 0; r < rows; ++r) {
            moveRow(r);
        }
    }
}

bool BitmapUtilities::compareBitmaps(Bitmap* a, Bitmap* b)
{
    if (a == nullptr || b == nullptr || a->getWidth() != b->getWidth() || a->getHeight() != b->getHeight() ||
        a->getBitsPerPixel() != b->getBitsPerPixel()) {
        return false;
    }
    const int bpp = a->getBitsPerPixel();
    const int width = a->getWidth();
    const int height = a->getHeight();
    // Each row is compared over the bytes the depth really has; a 1-bit bitmap keeps its rows
    // packed the way masks are.
    const std::size_t rowBytes =
        bpp >= 8 ? static_cast<std::size_t>(width) * (bpp / 8) : (static_cast<std::size_t>(width) * bpp + 7) / 8;
    const std::size_t stepA = bpp >= 8 ? static_cast<std::size_t>(a->getPixelStride()) * (bpp / 8) : rowBytes;
    const std::size_t stepB = bpp >= 8 ? static_cast<std::size_t>(b->getPixelStride()) * (bpp / 8) : rowBytes;
    const unsigned char* pa = pixelsOf(a);
    const unsigned char* pb = pixelsOf(b);
    if (pa == nullptr || pb == nullptr) {
        return pa == pb;
    }
    for (int row = 0; row < height; ++row, pa += stepA, pb += stepB) {
        if (std::memcmp(pa, pb, rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace Utilities
