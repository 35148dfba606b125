#pragma once

#include "Bitmap.h"

#include <cstddef>
#include <memory>

namespace Utilities {

// The bitmap the receiver's factory makes: an owned, zero-filled array of width * height * 4
// bytes whatever the depth (so a depth below 32 has spare room, never too little). Drawing to a
// window and reading the screen belong to the GL renderer; here they only log. Throws
// std::bad_alloc when the array cannot be had; a negative size counts as 0.
class GlBitmap : public Bitmap {
public:
    GlBitmap(int width, int height, int bitsPerPixel);
    ~GlBitmap() override;

    void bltToWindow(unsigned long long window, int, int, int, int, int, int, BitmapRasterOp op) override;
    // Only from a 32-bit bitmap; forwards to BitmapUtilities::bltBitmapToBitmap.
    void bltToBitmap(Bitmap* dst, int srcX, int srcY, int dstX, int dstY, int width, int height,
                     BitmapRasterOp op) override;
    void bltFromDisplay(int, int, int, int, int, int) override;
    void* getBitmapHandle() override { return nullptr; }
    void* getBitmapDC() override { return nullptr; }

    std::size_t getByteSize() const { return byteSize; }

private:
    std::size_t byteSize;
    std::unique_ptr<unsigned char[]> buffer;
};

} // namespace Utilities
