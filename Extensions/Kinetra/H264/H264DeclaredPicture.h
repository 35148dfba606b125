#pragma once

#include "H264SpsReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What the sequence parameter sets among the first length bytes of an Annex B buffer ask a
// decoder to hold: the set whose pictures cost the most bytes (bytesHeld), with its coded size and
// the pixels it costs (H264NalUnit::decodedPixels). All zero without one. Only the parameter sets
// are read (H264SpsReader), so a unit costs one scan for start codes; whoever holds a decoder to a
// budget (H264PictureBudget) charges this before the decoder sees the unit.
struct H264DeclaredPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t pixels = 0;
    // The set's sample format and the pictures its decoder keeps; a picture of no set counts as
    // 8-bit 4:2:0 with one reference and no reordering, as a stream of the least cost.
    std::uint32_t chromaFormat = 1;
    std::uint32_t bitDepth = 8;
    std::uint32_t referenceFrames = 1;
    std::uint32_t reorderFrames = 0;

    // The most different sets one unit may carry: a decoder keeps 32 at once. A set equal to one
    // read before in the unit is neither read nor counted again; the set the thread read last
    // counts as one of the unit's when the unit carries it.
    static constexpr std::size_t kMaxSetsRead = 32;
    // Per macroblock of each picture, the decoder's motion vectors, reference indices and types.
    static constexpr std::uint64_t kMacroblockTableBytes = 144;

    // What bytesHeld answers for a picture whose bytes do not fit 64 bits: more than any budget.
    static constexpr std::uint64_t kUncountableBytes = UINT64_MAX;

    // The bytes a decoder holds for this picture: its decoded pictures (the references, those held
    // back for output order and the one being decoded, each with its macroblock tables) and the
    // BGRA frames it converts them into (FFMPEGDecoder::kPoolFrames). Every size is the sender's
    // word, so each product and sum is checked: kUncountableBytes past 64 bits, never a wrapped
    // small figure.
    std::uint64_t bytesHeld() const;

    // A stream of this size whose sets are not seen yet, at the least cost. The coded size is
    // rounded up to whole macroblocks, at most the largest multiple of 16 that 32 bits hold.
    static H264DeclaredPicture ofSize(std::uint32_t width, std::uint32_t height);
    static H264DeclaredPicture of(const H264SpsDemand& demand);

    // Throws H264ParseError naming the byte of a set that cannot be read, whose cost is then
    // unknown, and for a unit of more than kMaxSetsRead different sets. A set whose bytes equal
    // one read before in the unit, or the last one read on the calling thread, is not read again.
    static H264DeclaredPicture largestIn(const std::vector<std::uint8_t>& data, std::size_t length);
};
