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
    return std::min(90, std::max(1, std::min(byWidth, byHeight)));
}

QImage ThumbScaler::boxReduce(const uchar* bits, int width, int height, int bytesPerLine, int factor)
{
    factor = std::min(std::max(1, factor), 90);
    const int outWidth = width / factor;
    const int outHeight = height / factor;
    QImage out(outWidth, outHeight, QImage::Format_RGB32);
    if (out.isNull()) {
        return out;
    }
    const std::uint64_t area = static_cast<std::uint64_t>(factor) * static_cast<std::uint64_t>(factor);
    const std::uint64_t half = area / 2;
    // The three channels of a pixel side by side in one 64-bit sum, 21 bits each: one add per
    // pixel, and room for blocks of up to 8224 pixels (factors up to 90).
    constexpr std::uint64_t Lane = 0x1fffff;
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(outWidth));
    for (int oy = 0; oy < outHeight; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int dy = 0; dy < factor; ++dy) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(oy * factor + dy) * bytesPerLine);
            for (int ox = 0; ox < outWidth; ++ox) {
                const std::uint32_t* pixel = row + static_cast<std::ptrdiff_t>(ox) * factor;
                std::uint64_t sum = 0;
                for (int dx = 0; dx < factor; ++dx) {
                    const std::uint64_t p = pixel[dx];
                    sum += (p & 0xff) | ((p & 0xff00) << 13) | ((p & 0xff0000) << 26);
                }
                sums[static_cast<std::size_t>(ox)] += sum;
            }
        }
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(oy));
        for (int ox = 0; ox < outWidth; ++ox) {
            const std::uint64_t sum = sums[static_cast<std::size_t>(ox)];
            const auto channel = [&](int shift) { return static_cast<int>((((sum >> shift) & Lane) + half) / area); };
            line[ox] = qRgb(channel(42), channel(21), channel(0));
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
