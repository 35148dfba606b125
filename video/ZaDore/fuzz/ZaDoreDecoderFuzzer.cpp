// Feeds arbitrary payloads to the ZaDore decoder: the first four bytes choose the size of the
// caller's image (1..256 each way), the rest is a payload container. A second pass decodes the
// coefficient part as two planes.
#include "video/ZaDore/ZaDoreDecoder.h"
#include "video/ZaDore/ZaDorePayload.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int width = 1 + ((data[0] | data[1] << 8) % 256);
    const int height = 1 + ((data[2] | data[3] << 8) % 256);
    const std::vector<uint8_t> payload(data + 4, data + size);
    ZaDorePayload parts;
    if (!parts.parse(payload.data(), payload.size()))
        return 0;
    // Each part is copied to its exact length so that a read past it is caught.
    const std::vector<uint8_t> mainPart(parts.main_part, parts.main_part + parts.main_length);
    const std::vector<uint8_t> dctPart(parts.dct_part, parts.dct_part + parts.dct_length);
    const std::vector<uint8_t> skipPart(parts.skip_part, parts.skip_part + parts.skip_length);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0x123456);
    ZaDoreDecoder decoder;
    decoder.decode(pixels.data(), width, width, height, mainPart.data(), mainPart.size(), dctPart.data(),
                   dctPart.size(), skipPart.data(), skipPart.size());
    std::vector<uint8_t> planes(static_cast<size_t>(width) * height * 2);
    const plane_t table[2] = {{planes.data(), width, height, 2, 2 * width},
                              {planes.data() + 1, width / 2, height, 2, 2 * width}};
    decoder.decode_planes(table, 2, dctPart.data(), dctPart.size());
    return 0;
}
