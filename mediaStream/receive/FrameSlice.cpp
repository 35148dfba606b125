#include "mediaStream/receive/FrameSlice.h"

namespace MediaStream {

FrameSlice FrameSlice::fromTrailer(const unsigned char* trailer)
{
    FrameSlice slice;
    for (int w = 0; w < 4; ++w) {
        std::uint64_t word = 0;
        for (int b = 7; b >= 0; --b) {
            word = (word << 8) | trailer[w * 8 + b];
        }
        slice.words[w] = word;
    }
    return slice;
}

std::uint32_t FrameSlice::field(int i) const
{
    const std::uint64_t word = words[i / 2];
    return static_cast<std::uint32_t>((i % 2 == 0) ? (word & 0xFFFFFFFFu) : (word >> 32));
}

} // namespace MediaStream
