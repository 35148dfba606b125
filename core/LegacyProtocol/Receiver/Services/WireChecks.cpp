#include "core/LegacyProtocol/Receiver/Services/WireChecks.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <sstream>
#include <string>

namespace WireChecks {
namespace {

[[noreturn]] void reject(const std::string& text)
{
    LOG_ERROR("protocol error: " << text);
    throw Utilities::Exception(text);
}

void checkImage(const char* field, const Imagery::IImage& image, int width, int height)
{
    const int bpp = image.bitsPerPixel;
    std::size_t expected = 0;
    if (bpp == 1) {
        expected = static_cast<std::size_t>((width + 7) / 8) * static_cast<std::size_t>(height);
    } else if (bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) {
        expected =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(bpp / 8);
    } else if (bpp != 0) {
        std::ostringstream text;
        text << "cursor " << field << " bitsPerPixel " << bpp << " is not one of 0, 1, 8, 16, 24, 32";
        reject(text.str());
    }
    if (image.data.size() != expected) {
        std::ostringstream text;
        text << "cursor " << field << " data of " << image.data.size() << " bytes does not match " << width << "x"
             << height << " at " << bpp << " bits per pixel (" << expected << " bytes)";
        reject(text.str());
    }
}

} // namespace

void checkCursorShape(const Cursors::ICursorShapeData& shape)
{
    if (shape.width < 0 || shape.height < 0) {
        std::ostringstream text;
        text << "cursor size " << shape.width << "x" << shape.height << " is negative";
        reject(text.str());
    }
    checkImage("andMask", shape.andMask, shape.width, shape.height);
    checkImage("xorMask", shape.xorMask, shape.width, shape.height);
}

void checkImagePiece(OrvCodec::ImageCodec codec, int x, int y, int width, int height, std::size_t dataSize)
{
    if (x < 0 || y < 0 || width < 0 || height < 0) {
        std::ostringstream text;
        text << "image piece " << width << "x" << height << " at " << x << "," << y << " has a negative value";
        reject(text.str());
    }
    if (x + width > 32767 || y + height > 32767) {
        std::ostringstream text;
        text << "image piece " << width << "x" << height << " at " << x << "," << y
             << " exceeds the desktop limit 32767";
        reject(text.str());
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (pixels > 0 && dataSize == 0) {
        std::ostringstream text;
        text << "image piece " << width << "x" << height << " carries no data";
        reject(text.str());
    }
    if (codec == OrvCodec::RAW && (pixels == 0 ? dataSize != 0 : dataSize % pixels != 0 || dataSize / pixels > 4)) {
        std::ostringstream text;
        text << "RAW image piece data of " << dataSize << " bytes is not 1 to 4 bytes for each of " << pixels
             << " pixels";
        reject(text.str());
    }
}

} // namespace WireChecks
