/*
 * Decodes one unit's payload into a mapped frame through the codec adapter chosen at construction,
 * so an instance serves a single codec for its whole life. decode first refuses an impossible
 * rectangle or line layout, then describes payload and frame as two images over borrowed memory
 * and returns the adapter's verdict.
 */
#include "TavixCodecDecoder.h"

#include "utilities/Log/LogStream.h"
#include "video/Frames/FrameData.h"
#include "video/decoder/JpegLsDecoder.h"
#include "video/decoder/NcDecoder.h"
#include "video/decoder/RawDecoder.h"
#include "video/decoder/ReruzDecoder.h"

namespace {

std::unique_ptr<OrvCodec::IDecoder> makeAdapter(ImageCodec codec)
{
    switch (codec) {
    case ImageCodec::RAW:
        return std::make_unique<OrvCodec::RawDecoder>();
    case ImageCodec::Tavix2:
        return std::make_unique<OrvCodec::ReruzDecoder>();
    case ImageCodec::JPEGLS1:
        return std::make_unique<OrvCodec::JpegLsDecoder>();
    default:
        return std::make_unique<OrvCodec::NcDecoder>();
    }
}

} // namespace

TavixCodecDecoder::TavixCodecDecoder(ImageCodec codec) : m_codec(codec), m_adapter(makeAdapter(codec)) {}

// Defined here, where IDecoder is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete the adapter.
TavixCodecDecoder::~TavixCodecDecoder() = default;

bool TavixCodecDecoder::decode(TavixDecoderData& unit, FrameData& frame)
{
    // The caller refuses negative and out-of-frame rectangles; this stays a second line.
    if (unit.left < 0 || unit.top < 0 || unit.right < unit.left || unit.bottom < unit.top) {
        LOG_ERROR("TavixCodecDecoder::decode: rectangle (" << unit.left << ", " << unit.top << ", " << unit.right
                                                           << ", " << unit.bottom << ") is not a rectangle at or "
                                                           << "right of and below 0");
        return false;
    }
    if (frame.bits() == nullptr || frame.bytesPerLine() % 4 != 0) {
        LOG_ERROR("TavixCodecDecoder::decode: frame bytesPerLine " << frame.bytesPerLine()
                                                                   << " is not a mapped line of 32-bit pixels");
        return false;
    }
    // Both images only point into unit and frame, so neither buffer may be resized or freed before
    // the adapter returns.
    auto input = std::make_shared<Imagery::Image>();
    input->data = unit.data.data();
    input->dataLength = unit.data.size();
    input->x = static_cast<uint32_t>(unit.left);
    input->y = static_cast<uint32_t>(unit.top);
    input->width = static_cast<uint32_t>(unit.right - unit.left);
    input->height = static_cast<uint32_t>(unit.bottom - unit.top);
    auto output = std::make_shared<Imagery::Image>();
    output->data = frame.bits();
    output->width = frame.width();
    output->height = frame.height();
    // The stride counts pixels, not bytes: 7680 bytes a line give 1920. The remainder check above
    // keeps the division exact.
    output->pixelStride = static_cast<uint32_t>(frame.bytesPerLine() / 4);
    return m_adapter->decode(input, output);
}
