// Feeds arbitrary streams to the RERUZ decoder. The first four bytes choose the image size
// (1..256 each way); the rest is the stream. Each input is decoded twice by one decoder object so
// that state carried between images is exercised too.
#include "video/RERUZ/RERUZ_Decoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint32_t width = 1 + ((data[0] | data[1] << 8) % 256);
    const uint32_t height = 1 + ((data[2] | data[3] << 8) % 256);
    data += 4;
    size -= 4;
    // The stream is copied so that AddressSanitizer catches a read one byte beyond it.
    const std::vector<uint8_t> stream(data, data + size);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0x123456);
    std::vector<uint32_t*> rows(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = pixels.data() + static_cast<size_t>(y) * width;
    RERUZ_Decoder decoder;
    for (int pass = 0; pass < 2; ++pass) {
        const uint32_t result = decoder.decode_image(width, height, stream.data(), stream.size(), rows.data());
        if (result != 0 && result != 6)
            break;
    }
    return 0;
}
