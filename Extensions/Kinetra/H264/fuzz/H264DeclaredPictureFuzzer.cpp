#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "Extensions/Kinetra/H264/H264Parser.h"
#include "Extensions/Kinetra/H264/H264StartCodeScan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Any bytes: the budget's reading of a unit either names a picture inside the sizes a set may
// declare, with a cost that grows with it, or refuses a set; the vector scan finds the start codes
// its scalar reference finds, and nothing reads outside the buffer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> buffer(data, data + size);
    for (std::size_t at = 0; at + H264StartCodeScan::kReach <= size; at += 7) {
        const H264StartCodeScan::Masks vector = H264StartCodeScan::vectorBlock(data + at, 7);
        const H264StartCodeScan::Masks scalar = H264StartCodeScan::scalarBlock(data + at, 7);
        if (vector.codes != scalar.codes || vector.typed != scalar.typed)
            __builtin_trap();
    }
    try {
        const H264DeclaredPicture picture = H264DeclaredPicture::largestIn(buffer, size);
        if (picture.width > 16u * 8192 || picture.height > 32u * 8192 ||
            picture.pixels > std::uint64_t{picture.width} * picture.height)
            __builtin_trap();
        if ((picture.pixels == 0) != (picture.bytesHeld() == 0) || picture.referenceFrames > 16 ||
            picture.reorderFrames > 16 || picture.chromaFormat > 3 || picture.bitDepth > 14)
            __builtin_trap();
    } catch (const H264ParseError&) {
    }
    return 0;
}
