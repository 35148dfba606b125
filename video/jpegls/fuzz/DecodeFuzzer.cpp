// Feeds arbitrary bytes to the decoder: every input must end in success or a reported failure,
// never in a read or write out of bounds, a leak or a hang.
#include "video/jpegls/jpegls.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t position;
};

unsigned readInput(void* user, unsigned char* buffer, unsigned capacity)
{
    auto* in = static_cast<Input*>(user);
    size_t n = std::min<size_t>(capacity, in->size - in->position);
    std::memcpy(buffer, in->data + in->position, n);
    in->position += n;
    return static_cast<unsigned>(n);
}

int discardLine(void*, const void*, unsigned)
{
    return 1;
}

void ignoreMessage(void*, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JLSCodec* codec = JPEGLS_Create();
    if (!codec) {
        return 0;
    }
    JPEGLS_SetMessageCallback(codec, ignoreMessage, nullptr);
    JPEGLS_SetMaxImageBytes(codec, 4u << 20);
    // The same handle takes the input twice: a failed decode must leave it usable.
    for (int round = 0; round < 2; ++round) {
        Input in{data, size, 0};
        if (JPEGLS_StartDecode(codec, readInput, &in)) {
            JInfo info;
            if (JPEGLS_GetInfo(codec, &info) &&
                static_cast<uint64_t>(info.width) * info.height * info.components <= (4u << 20)) {
                JPEGLS_DecodeToCB(codec, discardLine, nullptr);
            } else {
                break;
            }
        }
    }
    JPEGLS_Destroy(codec);
    return 0;
}
