#pragma once

#include <QImage>
#include <QSize>

namespace Receiver {

// Makes a thumbnail of a 32-bit picture: the picture is first reduced by a whole factor with a
// box filter (each output pixel the average of a factor x factor block), down to no less than
// twice the thumbnail size, and the rest is done by the toolkit's smooth scaling, ignoring the
// aspect ratio. The box pass reads every pixel once, which is where a large picture's time goes.
// Any thread; reads bits, never writes them.
class ThumbScaler {
public:
    // bits: height rows of bytesPerLine bytes, width 32-bit pixels each (xRGB). A null picture,
    // an empty size or rows shorter than the width give a null image.
    static QImage scale(const uchar* bits, int width, int height, int bytesPerLine, QSize target);
    // The box pass alone: factor 1 to 90 (clamped); the remainder columns and rows are dropped.
    static QImage boxReduce(const uchar* bits, int width, int height, int bytesPerLine, int factor);
    // The factor scale uses.
    static int reductionFactor(int width, int height, QSize target);
};

} // namespace Receiver
