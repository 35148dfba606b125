#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "Extensions/Kinetra/H264/H264Parser.h"
#include "Extensions/Kinetra/H264/H264RepeatScan.h"
#include "Extensions/Kinetra/H264/H264SetMatch.h"
#include "Extensions/Kinetra/H264/H264SpsReader.h"
#include "Extensions/Kinetra/H264/H264StartCodeScan.h"

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Every set of the buffer read on its own, one byte at a time: the costliest one's bytes, or
// throws for one that cannot be read.
std::uint64_t plainWalk(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || (data[i + 3] & 0x1F) != 7)
            continue;
        std::size_t stop = i + 3;
        while (stop + 2 < size && !(data[stop] == 0 && data[stop + 1] == 0 && data[stop + 2] == 1))
            ++stop;
        if (stop + 2 >= size)
            stop = size;
        largest =
            std::max(largest, H264DeclaredPicture::of(H264SpsReader::read(data + i + 3, stop - i - 3)).bytesHeld());
    }
    return largest;
}

} // namespace

// Any bytes: the budget's reading of a unit either names a picture inside the sizes a set may
// declare, with a cost that grows with it, or refuses a set; what it names is what reading every
// set on its own finds, however it passes over repeats and copies; the vector forms of the start-code
// scan, of the set match and of the repeat scan find what their scalar references find, and nothing
// reads outside the buffer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> buffer(data, data + size);
    for (std::size_t at = 0; at + H264StartCodeScan::kReach <= size; at += 7) {
        const H264StartCodeScan::Masks vector = H264StartCodeScan::vectorBlock(data + at, 7);
        const H264StartCodeScan::Masks scalar = H264StartCodeScan::scalarBlock(data + at, 7);
        const H264StartCodeScan::Masks widest = H264StartCodeScan::widestBlock(data + at, 7);
        if (vector.codes != scalar.codes || vector.typed != scalar.typed || widest.codes != scalar.codes ||
            widest.typed != scalar.typed)
            __builtin_trap();
    }
    // The buffer's first bytes as a short set, looked for everywhere after them.
    if (size > 0) {
        const std::size_t length = 1 + data[0] % H264SetMatch::kLongestSet;
        if (size >= 1 + length) {
            const H264SetMatch::Set set = H264SetMatch::of(data + 1, length);
            for (std::size_t at = 0; at + H264SetMatch::kBlock + length - 1 <= size; at += 5) {
                const std::uint64_t scalar = H264SetMatch::scalarBlock(data + at, set);
                if (H264SetMatch::vectorBlock(data + at, set) != scalar ||
                    H264SetMatch::widestBlock(data + at, set) != scalar)
                    __builtin_trap();
            }
        }
    }
    // Where the bytes stop repeating at the period the first byte names, from every start.
    if (size > 1) {
        const std::size_t period = 1 + data[0] % 40;
        for (std::size_t from = period; from < size; from += 11) {
            const std::size_t scalar = H264RepeatScan::scalarEnd(data, period, from, size);
            if (H264RepeatScan::vectorEnd(data, period, from, size) != scalar ||
                H264RepeatScan::widestEnd(data, period, from, size) != scalar)
                __builtin_trap();
        }
    }
    try {
        const H264DeclaredPicture picture = H264DeclaredPicture::largestIn(buffer, size);
        if (picture.width > 16u * 8192 || picture.height > 32u * 8192 ||
            picture.pixels > std::uint64_t{picture.width} * picture.height)
            __builtin_trap();
        if ((picture.pixels == 0) != (picture.bytesHeld() == 0) || picture.referenceFrames > 16 ||
            picture.reorderFrames > 16 || picture.chromaFormat > 3 || picture.bitDepth > 14)
            __builtin_trap();
        // Read again, the same answer whatever the last set read on this thread was.
        if (H264DeclaredPicture::largestIn(buffer, size).bytesHeld() != picture.bytesHeld())
            __builtin_trap();
        std::uint64_t plain = 0;
        try {
            plain = plainWalk(data, size);
        } catch (const H264ParseError&) {
            __builtin_trap();
        }
        if (plain != picture.bytesHeld())
            __builtin_trap();
    } catch (const H264ParseError&) {
    }
    return 0;
}
