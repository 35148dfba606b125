#pragma once

#include <cstddef>
#include <cstdint>

// Finds the start codes (00 00 01) of an Annex B buffer 64 positions at a time, at a speed that
// does not depend on the bytes: a unit of 0x01 bytes or one of start codes back to back costs what
// any other unit of its length costs. The vector form is the one the scan's loop uses (SSE2 where
// the target has it, the compiler's portable vectors otherwise), the widest form AVX2 where the
// processor has it; the scalar form is their reference.
//
// Plain functions of their bytes; any thread.
struct H264StartCodeScan {
    static constexpr std::size_t kBlock = 64;
    // The bytes one block reads: a code may begin at its last position, and the byte after it
    // tells the unit's type.
    static constexpr std::size_t kReach = kBlock + 3;
    static constexpr bool kEveryCode = true;

    // For each position j of a block: whether bytes j, j + 1 and j + 2 are 00 00 01 (codes), and
    // whether such a code begins a unit of the type asked for (the low five bits of byte j + 3).
    struct Masks {
        std::uint64_t codes = 0;
        std::uint64_t typed = 0;
    };
    // Each reads kReach bytes.
    static Masks scalarBlock(const std::uint8_t* block, std::uint8_t type);
    static Masks portableBlock(const std::uint8_t* block, std::uint8_t type);
    static Masks vectorBlock(const std::uint8_t* block, std::uint8_t type);
    // The widest vector form the processor runs (AVX2 on an x86-64 one that reports it, the vector
    // form otherwise), for a caller that walks blocks of its own.
    static Masks widestBlock(const std::uint8_t* block, std::uint8_t type);
    // widestBlock's form for this processor, for a loop that calls it block after block.
    using Form = Masks (*)(const std::uint8_t* block, std::uint8_t type);
    static Form widestForm();

    // Calls visit(context, at, masks) in order for each block of [0, length) that holds a code of
    // the type asked for, and for each that holds any code while *everyCode is true (at its offset
    // at; the bytes past length read as 0xFF, which begin no code). The other blocks cost the loop
    // alone. visit returns where the scan goes on: at + kBlock, or further when it has seen the
    // bytes up to there by other means (a code must begin there or later).
    using Visit = std::size_t (*)(void* context, std::size_t at, const Masks& masks);
    static void forEachBlock(const std::uint8_t* data, std::size_t length, std::uint8_t type, Visit visit,
                             void* context, const bool* everyCode);

    // Calls found(offset) with the offset of the byte after each start code that lies wholly in
    // [0, length), in order.
    template <typename Found> static void forEach(const std::uint8_t* data, std::size_t length, Found found);
};

template <typename Found> void H264StartCodeScan::forEach(const std::uint8_t* data, std::size_t length, Found found)
{
    forEachBlock(
        data, length, 0,
        [](void* context, std::size_t at, const Masks& masks) {
            for (std::uint64_t hits = masks.codes; hits != 0; hits &= hits - 1)
                (*static_cast<Found*>(context))(at + static_cast<std::size_t>(__builtin_ctzll(hits)) + 3);
            return at + kBlock;
        },
        &found, &kEveryCode);
}
