#pragma once

#include "utilities/Bitmap/Bitmap.h"

namespace Utilities {
namespace Rendering {

// A legacy bitmap over pixels it does not own (a surface's mapped frame or borrowed update
// data), made on the stack for one blit. Frees nothing, draws to no window, reads no screen.
class DataWrapperBitmap : public Utilities::Bitmap {
public:
    DataWrapperBitmap(int width, int height, int bitsPerPixel, int pixelStride, unsigned char* bits);

    // Blits this bitmap into the destination; 1-bit sources go through the mask blit.
    void bltToBitmap(Bitmap* dst, int srcX, int srcY, int dstX, int dstY, int width, int height,
                     BitmapRasterOp op) override;
    void bltToWindow(unsigned long long, int, int, int, int, int, int, BitmapRasterOp) override {}
    void bltFromDisplay(int, int, int, int, int, int) override {}
    void bltRegionFromDisplay(_Region*) override {}
    void initializeRendering() override {}
    void* getBitmapHandle() override { return nullptr; }
    void* getBitmapDC() override { return nullptr; }
    int getPixelStride() override { return m_pixelStride; }

private:
    int m_pixelStride;
};

} // namespace Rendering
} // namespace Utilities
