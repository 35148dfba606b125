#include "Extensions/Kinetra/H264/H264Parser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Any bytes: the parser either yields frames whose sizes lie inside what the SPS limits allow or
// refuses a header; it never reads outside the buffer or hangs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> buffer(data, data + size);
    try {
        H264Parser parser(buffer);
        for (const auto& frame : parser.frames()) {
            for (const auto& unit : frame->nalUnits()) {
                // 8192 macroblocks a side, doubled in height for field coding.
                if (unit->frameWidth() < 1 || unit->frameWidth() > 16u * 8192 || unit->frameHeight() < 1 ||
                    unit->frameHeight() > 32u * 8192)
                    __builtin_trap();
                if (unit->payload() < buffer.data() || unit->payload() + unit->payloadLength() > buffer.data() + size)
                    __builtin_trap();
                if (unit->type() == H264NalTypes::IdrSlice || unit->type() == H264NalTypes::NonIdrSlice)
                    (void)unit->sliceType();
            }
        }
    } catch (const H264ParseError&) {
    }
    return 0;
}
