#pragma once

#include <QImage>
#include <QSize>

namespace Receiver {

// Makes a thumbnail of a 32-bit picture with the toolkit's smooth scaling, ignoring the aspect
// ratio. The picture's rows are read where they are: no copy of a whole session picture is made
// (an earlier box pass of our own before the scaling measured slower than the toolkit's scaling
// alone). Any thread; reads bits, never writes them.
class ThumbScaler {
public:
    // bits: height rows of bytesPerLine bytes, width 32-bit pixels each (xRGB). A null picture,
    // an empty size or rows shorter than the width give a null image.
    static QImage scale(const uchar* bits, int width, int height, int bytesPerLine, QSize target);
};

} // namespace Receiver
