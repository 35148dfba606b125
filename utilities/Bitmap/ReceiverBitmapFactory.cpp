/*
 * Both creation calls end in a new GlBitmap that the caller owns; the receiver's call reaches it
 * through a platform factory that lives only for that call and carries the OpenGL flag.
 */
#include "ReceiverBitmapFactory.h"

#include "GlBitmap.h"
#include "MacReceiverBitmapFactory.h"

namespace Utilities {

ReceiverBitmapFactory::~ReceiverBitmapFactory() = default;

Bitmap* ReceiverBitmapFactory::createReceiverBitmap(int width, int height, int bitsPerPixel)
{
    MacReceiverBitmapFactory platform(m_openGLEnabled);
    return platform.createBitmap(width, height, bitsPerPixel);
}

MacReceiverBitmapFactory::~MacReceiverBitmapFactory() = default;

Bitmap* MacReceiverBitmapFactory::createBitmap(int width, int height, int bitsPerPixel)
{
    return new GlBitmap(width, height, bitsPerPixel);
}

} // namespace Utilities
