#pragma once

#include "Bitmap.h"

#include <memory>

namespace Utilities {

// A 32-bit bitmap that owns a zero-filled pixel array (the expansion of a mask). It draws
// nowhere and reads no screen. Throws std::bad_alloc when the array cannot be had.
class DataBitmap : public Bitmap {
public:
    DataBitmap(int width, int height);
    ~DataBitmap() override;

    void bltToWindow(unsigned long long, int, int, int, int, int, int, BitmapRasterOp) override {}
    void bltToBitmap(Bitmap*, int, int, int, int, int, int, BitmapRasterOp) override {}
    void bltFromDisplay(int, int, int, int, int, int) override {}
    void* getBitmapHandle() override { return nullptr; }
    void* getBitmapDC() override { return nullptr; }

private:
    std::unique_ptr<unsigned char[]> m_pixels;
};

} // namespace Utilities
