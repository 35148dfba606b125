#include "ThumbScaler.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Receiver {

int ThumbScaler::reductionFactor(int width, int height, QSize target)
{
    if (target.width() <= 0 || target.height() <= 0) {
        return 1;
    }
    const int byWidth = width / (2 * target.width());
    const int byHeight = height / (2 * target.height());
    return std::max(1, std::min(byWidth, byHeight));
}

QImage ThumbScaler::boxReduce(const uchar* bits, int width, int height, int bytesPerLine, int factor)
{
    factor = std::max(1, factor);
    const int outWidth = width / factor;
    const int outHeight = height / factor;
    QImage out(outWidth, outHeight, QImage::Format_RGB32);
    if (out.isNull()) {
        return out;
    }
    const std::uint32_t area = static_cast<std::uint32_t>(factor) * static_cast<std::uint32_t>(factor);
    const std::uint32_t half = area / 2;
    // One sum per output column and channel; a block of at most 255 * area fits 32 bits for any
    // factor a picture can have.
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(outWidth) * 3);
    for (int oy = 0; oy < outHeight; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int dy = 0; dy < factor; ++dy) {
            const uchar* row = bits + static_cast<std::ptrdiff_t>(oy * factor + dy) * bytesPerLine;
            std::uint32_t* sum = sums.data();
            for (int ox = 0; ox < outWidth; ++ox, sum += 3) {
                const uchar* pixel = row + static_cast<std::ptrdiff_t>(ox) * factor * 4;
                std::uint32_t b = 0, g = 0, r = 0;
                for (int dx = 0; dx < factor; ++dx, pixel += 4) {
                    b += pixel[0];
                    g += pixel[1];
                    r += pixel[2];
                }
                sum[0] += b;
                sum[1] += g;
                sum[2] += r;
            }
        }
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(oy));
        const std::uint32_t* sum = sums.data();
        for (int ox = 0; ox < outWidth; ++ox, sum += 3) {
            line[ox] = qRgb(static_cast<int>((sum[2] + half) / area), static_cast<int>((sum[1] + half) / area),
                            static_cast<int>((sum[0] + half) / area));
        }
    }
    return out;
}

QImage ThumbScaler::scale(const uchar* bits, int width, int height, int bytesPerLine, QSize target)
{
    if (bits == nullptr || width <= 0 || height <= 0 || target.isEmpty() || bytesPerLine < width * 4) {
        return QImage();
    }
    const int factor = reductionFactor(width, height, target);
    if (factor > 1) {
        return boxReduce(bits, width, height, bytesPerLine, factor)
            .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The rows are read in place; scaled makes the copy.
    const QImage wrapped(bits, width, height, bytesPerLine, QImage::Format_RGB32);
    return wrapped.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace Receiver
