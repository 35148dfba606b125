#pragma once

#include <cstddef>
#include <cstdint>

// Finds where the bytes of one short parameter set lie in a block of 64 positions, all positions
// at once and at a cost that depends on the set's length alone: a run of copies of a set costs the
// same whether they match or not and however many a block holds. The vector form (SSE2 where the
// target has it) and the widest (AVX2 where the processor reports it) are what the picture check
// uses; the scalar form is their reference.
//
// Plain functions of their bytes; any thread.
struct H264SetMatch {
    static constexpr std::size_t kBlock = 64;
    static constexpr std::size_t kLongestSet = 16;

    // A set of 1 to kLongestSet bytes, as the forms read it.
    struct Set {
        std::uint8_t bytes[kLongestSet] = {};
        std::size_t length = 0;
    };
    // The caller's bytes are copied; length must be 1 to kLongestSet.
    static Set of(const std::uint8_t* bytes, std::size_t length);

    // Bit j set when the set's length bytes equal those from block + j. Each reads kBlock +
    // length - 1 bytes from block.
    static std::uint64_t scalarBlock(const std::uint8_t* block, const Set& set);
    static std::uint64_t vectorBlock(const std::uint8_t* block, const Set& set);
    static std::uint64_t widestBlock(const std::uint8_t* block, const Set& set);
    // widestBlock's form for this processor, for a loop that calls it block after block.
    using Form = std::uint64_t (*)(const std::uint8_t* block, const Set& set);
    static Form widestForm();

    // Where each of two sets lies in the same block, in one pass over its bytes: a block that may
    // hold copies of either is loaded once for both. Each reads kBlock + the longer length - 1
    // bytes from block.
    struct Pair {
        std::uint64_t first = 0;
        std::uint64_t second = 0;
    };
    static Pair scalarPair(const std::uint8_t* block, const Set& first, const Set& second);
    static Pair vectorPair(const std::uint8_t* block, const Set& first, const Set& second);
    static Pair widestPair(const std::uint8_t* block, const Set& first, const Set& second);
    using PairForm = Pair (*)(const std::uint8_t* block, const Set& first, const Set& second);
    static PairForm widestPairForm();

    // Where each of two sets lies in two blocks one after the other, the second at block + kBlock,
    // in one pass over their bytes: a walk going back and forth between two sets steps two blocks
    // at a time. Each reads 2 * kBlock + the longer length - 1 bytes from block.
    struct TwoBlocks {
        Pair blocks[2];
    };
    static TwoBlocks scalarTwoBlocks(const std::uint8_t* block, const Set& first, const Set& second);
    static TwoBlocks widestTwoBlocks(const std::uint8_t* block, const Set& first, const Set& second);
};
