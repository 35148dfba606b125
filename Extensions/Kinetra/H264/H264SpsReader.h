#pragma once

#include <cstddef>
#include <cstdint>

// What one sequence parameter set asks a decoder to hold, read as the linked libavcodec reads the
// set: the profiles it reads the chroma format and bit depths for are read with them (the scaling
// lists skipped), Baseline, Main and Extended without, and any other profile is refused, since
// where its size lies depends on which decoder reads it. The frame-order fields and the VUI's reordering bound are read
// as well, since the number of pictures a decoder keeps follows them. It is separate from H264Parser, which refuses
// what the decoder does not take; this reader only sizes what a unit costs, and reads more.
//
// A plain function of its bytes; any thread.
struct H264SpsDemand {
    // The coded picture: whole macroblocks, crop or not.
    std::uint32_t codedWidth = 0;
    std::uint32_t codedHeight = 0;
    // H264NalUnit::decodedPixels of the set: the shown picture and whatever its crop hides beyond
    // macroblock rounding.
    std::uint64_t pixels = 0;
    std::uint32_t profile = 0;
    // The chroma format of the pictures the decoder holds: 1 4:2:0 (a monochrome set's too, whose
    // pictures the decoder keeps with flat chroma planes), 2 4:2:2, 3 4:4:4.
    std::uint32_t chromaFormat = 1;
    // The larger of the luma and chroma depths, 8 to 14.
    std::uint32_t bitDepth = 8;
    std::uint32_t referenceFrames = 0;
    // The pictures a decoder may hold back for output order beyond the references: the VUI's
    // max_num_reorder_frames when it gives one (the decoder holds to it), else the most a decoder
    // delays (16), whatever the picture order count type (the decoder guesses its reordering from
    // the order counts it sees, and a type 2 stream's can go back).
    std::uint32_t reorderFrames = 0;
};

class H264SpsReader {
public:
    // The deepest reordering a decoder keeps pictures for.
    static constexpr std::uint32_t kMaxReorderFrames = 16;

    // unit: the NAL header byte (type 7) and the rest of the set up to the next start code, with
    // its emulation prevention bytes. Throws H264ParseError (its reason naming the field and the
    // limit) when the set is cut short, its profile is not one the decoder knows, or a field breaks
    // a limit before its size is known; a VUI
    // that cannot be read only counts as the deepest reordering.
    static H264SpsDemand read(const std::uint8_t* unit, std::size_t length);
};
