/*
 * Hands borrowed pixels to the bitmap base class and picks the blit by this bitmap's own depth, so
 * the memory can serve as the source of a legacy blit.
 */
#include "DataWrapperBitmap.h"

#include "utilities/Bitmap/BitmapUtilities.h"

namespace Utilities {
namespace Rendering {

// The stride counts pixels, not bytes, and the memory behind bits must outlive this object.
DataWrapperBitmap::DataWrapperBitmap(int width, int height, int bitsPerPixel, int pixelStride, unsigned char* bits)
    : Bitmap(width, height, bitsPerPixel, bits), m_pixelStride(pixelStride)
{
}

void DataWrapperBitmap::bltToBitmap(Bitmap* dst, int srcX, int srcY, int dstX, int dstY, int width, int height,
                                    BitmapRasterOp op)
{
    if (bitsPerPixel == 1)
        BitmapUtilities::bltMaskToBitmap(this, dst, op, srcX, srcY, dstX, dstY, width, height);
    else
        BitmapUtilities::bltBitmapToBitmap(this, dst, op, srcX, srcY, dstX, dstY, width, height);
}

} // namespace Rendering
} // namespace Utilities
