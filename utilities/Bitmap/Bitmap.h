#pragma once

// A bitmap over one block of pixel memory, row 0 first. With B = bitsPerPixel / 8 bytes per
// pixel and a stride of getPixelStride() pixels, pixel (x, y) starts at byte
// (y * stride + x) * B. The base class does not own the memory; the concrete kinds do.
//
// Thread: a bitmap is used by one thread at a time; its callers serialise.

#include <memory>

namespace Utilities {

struct _Region;
class BitmapBits;

class Bitmap {
public:
    // Fixed underlying type: callers pass values above 3, which must stay well defined.
    enum BitmapRasterOp : int { Copy = 0, And = 1, Xor = 2, AlphaBlend = 3 };

    Bitmap(int width, int height, int bitsPerPixel, unsigned char* bits)
        : width(width), height(height), bitsPerPixel(bitsPerPixel), bits(bits)
    {
    }
    virtual ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    virtual void bltToWindow(unsigned long long window, int, int, int, int, int, int, BitmapRasterOp op) = 0;
    virtual void bltToBitmap(Bitmap* dst, int srcX, int srcY, int dstX, int dstY, int width, int height,
                             BitmapRasterOp op) = 0;
    virtual void bltFromDisplay(int, int, int, int, int, int) = 0;
    // Reading the screen belongs to the display code; the base reads nothing.
    virtual void bltRegionFromDisplay(_Region* region);
    virtual void initializeRendering();
    virtual void* getBitmapHandle() = 0;
    virtual void* getBitmapDC() = 0;
    virtual int getWidth() { return width; }
    virtual int getHeight() { return height; }
    virtual int getBitsPerPixel() { return bitsPerPixel; }
    // A new handle over this bitmap; the bitmap must outlive it.
    virtual std::shared_ptr<BitmapBits> getBitmapBits();
    virtual int getPixelStride() { return width; }

protected:
    int width;
    int height;
    int bitsPerPixel;
    unsigned char* bits;

    friend class BitmapBits;
};

// Remembers one bitmap and hands out its pixel pointer at the time of the call. Owns nothing.
class BitmapBits {
public:
    explicit BitmapBits(Bitmap& bitmap) : m_bitmap(bitmap) {}
    virtual ~BitmapBits();
    virtual unsigned char* getBits() const { return m_bitmap.bits; }

private:
    Bitmap& m_bitmap;
};

} // namespace Utilities
