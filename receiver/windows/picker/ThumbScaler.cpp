#include "ThumbScaler.h"

namespace Receiver {

QImage ThumbScaler::scale(const uchar* bits, int width, int height, int bytesPerLine, QSize target)
{
    if (bits == nullptr || width <= 0 || height <= 0 || target.isEmpty() || bytesPerLine < width * 4) {
        return QImage();
    }
    const QImage wrapped(bits, width, height, bytesPerLine, QImage::Format_RGB32);
    QImage result = wrapped.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A scaling to the picture's own size hands back the wrapper itself: the result must own its
    // pixels, which the session goes on drawing into.
    if (result.constBits() == bits) {
        result = result.copy();
    }
    return result;
}

} // namespace Receiver
