#pragma once

#include "Bitmap.h"

namespace Utilities {

// Makes the receiver's bitmaps; the caller owns each one (and usually holds it in a
// std::shared_ptr<Bitmap>). The OpenGL flag is carried along; every bitmap is a GlBitmap.
class ReceiverBitmapFactory {
public:
    explicit ReceiverBitmapFactory(bool openGLEnabled) : m_openGLEnabled(openGLEnabled) {}
    virtual ~ReceiverBitmapFactory();
    virtual Bitmap* createReceiverBitmap(int width, int height, int bitsPerPixel);

protected:
    bool m_openGLEnabled;
};

} // namespace Utilities
