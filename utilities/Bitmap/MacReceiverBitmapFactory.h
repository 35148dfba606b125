#pragma once

#include "ReceiverBitmapFactory.h"

namespace Utilities {

// The platform's bitmap factory: every bitmap is a GlBitmap of the size asked for.
class MacReceiverBitmapFactory : public ReceiverBitmapFactory {
public:
    explicit MacReceiverBitmapFactory(bool openGLEnabled) : ReceiverBitmapFactory(openGLEnabled) {}
    ~MacReceiverBitmapFactory() override;
    virtual Bitmap* createBitmap(int width, int height, int bitsPerPixel);
};

} // namespace Utilities
