// Feeds arbitrary updates to the codec adapters. Byte 0 picks the codec (0..3), bytes 1-4 the
// rectangle (x, y, width, height within a 64x48 surface, which may reach beyond it); the rest is
// the payload. Besides memory errors, a write outside the rectangle is a finding.
#include "video/decoder/DecoderImpl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
constexpr uint32_t kWidth = 64, kHeight = 48, kStride = 72, kSentinel = 0xDEADBEEF;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    static OrvCodec::DecoderImpl decoders[4];
    OrvCodec::DecoderImpl& decoder = decoders[data[0] % 4];
    decoder.setCodec(static_cast<LegacyProtocol::ImageCodec>(data[0] % 4));

    auto input = std::make_shared<Imagery::Image>();
    input->x = data[1] % kWidth;
    input->y = data[2] % kHeight;
    input->width = 1 + data[3] % kWidth;
    input->height = 1 + data[4] % kHeight;
    // The payload is copied so that AddressSanitizer catches a read one byte beyond it.
    std::vector<uint8_t> payload(data + 5, data + size);
    input->data = payload.data();
    input->dataLength = payload.size();

    std::vector<uint32_t> pixels(size_t{kStride} * kHeight, kSentinel);
    auto output = std::make_shared<Imagery::Image>();
    output->data = reinterpret_cast<unsigned char*>(pixels.data());
    output->width = kWidth;
    output->height = kHeight;
    output->pixelStride = kStride;
    decoder.decode(input, output);

    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kStride; ++x) {
            const bool inside =
                x >= input->x && x < input->x + input->width && y >= input->y && y < input->y + input->height;
            if (!inside && pixels[size_t{y} * kStride + x] != kSentinel)
                std::abort();
        }
    return 0;
}
