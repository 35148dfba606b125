#include "mediaStream/receive/Yuv420ToBgra.h"

#include <libyuv/convert_argb.h>

#include <cstddef>
#include <cstring>

namespace MediaStream {

namespace {
// Even, so every strip but the last starts on a chroma row.
constexpr int kStripRows = 16;
// One row of a transparent alpha plane, read again for every row (a step of 0), so that the
// alpha goes in with the colour in one pass; other alphas take a second pass a strip at a time.
constexpr int kAlphaRow = 8192;

void setAlpha(std::uint8_t* row0, int step, int width, int rows, std::uint8_t alpha)
{
    const std::uint32_t keep = 0x00FFFFFFu;
    const std::uint32_t add = static_cast<std::uint32_t>(alpha) << 24;
    for (int r = 0; r < rows; ++r) {
        std::uint8_t* row = row0 + static_cast<std::ptrdiff_t>(r) * step;
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + 4 * x, 4);
            pixel = (pixel & keep) | add;
            std::memcpy(row + 4 * x, &pixel, 4);
        }
    }
}
} // namespace

bool convertYuv420ToBgra(const std::uint8_t* y, int yStep, const std::uint8_t* cb, int cbStep, const std::uint8_t* cr,
                         int crStep, std::uint8_t* bgra, int bgraStep, int width, int height, std::uint8_t alpha)
{
    if (!y || !cb || !cr || !bgra || width < 1 || height < 1) {
        return false;
    }
    const int chromaWidth = (width + 1) / 2;
    if (yStep < width || cbStep < chromaWidth || crStep < chromaWidth || bgraStep / 4 < width) {
        return false;
    }
    if (alpha == 255) {
        return libyuv::I420ToARGB(y, yStep, cb, cbStep, cr, crStep, bgra, bgraStep, width, height) == 0;
    }
    if (alpha == 0 && width <= kAlphaRow) {
        static const std::uint8_t transparentRow[kAlphaRow] = {};
        return libyuv::I420AlphaToARGB(y, yStep, cb, cbStep, cr, crStep, transparentRow, 0, bgra, bgraStep, width,
                                       height, 0) == 0;
    }
    for (int top = 0; top < height; top += kStripRows) {
        const int rows = height - top < kStripRows ? height - top : kStripRows;
        const std::ptrdiff_t chromaRow = top / 2;
        std::uint8_t* out = bgra + static_cast<std::ptrdiff_t>(top) * bgraStep;
        if (libyuv::I420ToARGB(y + static_cast<std::ptrdiff_t>(top) * yStep, yStep, cb + chromaRow * cbStep, cbStep,
                               cr + chromaRow * crStep, crStep, out, bgraStep, width, rows) != 0) {
            return false;
        }
        if (alpha != 255) {
            setAlpha(out, bgraStep, width, rows, alpha);
        }
    }
    return true;
}

} // namespace MediaStream
