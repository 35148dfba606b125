#pragma once

// Stateless raster operations on and between bitmaps. Areas are a position and a size in
// pixels and are clipped to the bitmaps; nothing reports an error: an area that clips to
// nothing, an unknown raster operation or a depth an operation does not handle leaves the
// destination unchanged. Copy, And and Xor need a source and a destination of the same depth,
// AlphaBlend two 32-bit bitmaps; other pairings change nothing, so that no row is read or
// written past either buffer. Thread: the caller's; no locks.

#include "Bitmap.h"

namespace Utilities {

class BitmapUtilities {
public:
    // Clips a copy area in place; true when nothing is left to copy.
    static bool clipCopy(int& srcX, int& srcY, int& dstX, int& dstY, int& width, int& height, int srcWidth,
                         int srcHeight, int dstWidth, int dstHeight);
    static void bltBitmapToBitmap(Bitmap* src, Bitmap* dst, Bitmap::BitmapRasterOp op, int srcX, int srcY, int dstX,
                                  int dstY, int width, int height);
    // The source is a 1-bit mask, rows of ceil(width / 8) bytes, most significant bit leftmost;
    // a set bit counts as a pixel with every bit set. Throws std::bad_alloc when the
    // expansion cannot be had.
    static void bltMaskToBitmap(Bitmap* mask, Bitmap* dst, Bitmap::BitmapRasterOp op, int srcX, int srcY, int dstX,
                                int dstY, int width, int height);
    static void fillRect(Bitmap* bitmap, int x, int y, int width, int height, unsigned int colour);
    static void clearRect(Bitmap* bitmap, int x, int y, int width, int height, unsigned char value);
    static void outlineRect(Bitmap* bitmap, int x, int y, int width, int height, unsigned int colour);
    static void blendRect(Bitmap* bitmap, int x, int y, int width, int height, float alpha, unsigned char c0,
                          unsigned char c1, unsigned char c2);
    // Source and destination may overlap.
    static void copyRect(Bitmap* bitmap, int srcX, int srcY, int dstX, int dstY, int width, int height);
    // Same size, depth and pixels.
    static bool compareBitmaps(Bitmap* a, Bitmap* b);
};

} // namespace Utilities
