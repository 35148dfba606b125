#include "GlBitmap.h"

#include "BitmapUtilities.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>

namespace Utilities {

GlBitmap::GlBitmap(int width, int height, int bitsPerPixel)
    : Bitmap(std::max(width, 0), std::max(height, 0), bitsPerPixel, nullptr),
      byteSize(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 4),
      buffer(new unsigned char[byteSize]())
{
    bits = buffer.get();
}

GlBitmap::~GlBitmap() = default;

void GlBitmap::bltToWindow(unsigned long long, int, int, int, int, int, int, BitmapRasterOp)
{
    LOG_ERROR("GlBitmap::bltToWindow: internal error, use GlBitmapRenderer");
}

void GlBitmap::bltToBitmap(Bitmap* dst, int srcX, int srcY, int dstX, int dstY, int width, int height,
                           BitmapRasterOp op)
{
    if (bitsPerPixel != 32) {
        return;
    }
    BitmapUtilities::bltBitmapToBitmap(this, dst, op, srcX, srcY, dstX, dstY, width, height);
}

void GlBitmap::bltFromDisplay(int, int, int, int, int, int)
{
    LOG_ERROR("GlBitmap::bltFromDisplay: internal error");
}

} // namespace Utilities
