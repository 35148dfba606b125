#pragma once

#include <cstddef>
#include <cstdint>

// Finds the start codes (00 00 01) of an Annex B buffer 64 positions at a time, at a speed that
// does not depend on the bytes: a unit of 0x01 bytes or one of start codes back to back costs what
// any other unit of its length costs. The vector form is the one in use (SSE2 where the target has
// it, the compiler's portable vectors otherwise); the scalar form is its reference.
//
// Plain functions of their bytes; any thread.
struct H264StartCodeScan {
    static constexpr std::size_t kBlock = 64;
    // The bytes one block reads: a code may begin at its last position.
    static constexpr std::size_t kReach = kBlock + 2;

    // Bit j set when bytes j, j + 1 and j + 2 of block are 00 00 01; reads kReach bytes.
    static std::uint64_t scalarBlock(const std::uint8_t* block);
    static std::uint64_t portableBlock(const std::uint8_t* block);
    static std::uint64_t vectorBlock(const std::uint8_t* block);

    // Calls found(offset) with the offset of the byte after each start code that lies wholly in
    // [0, length), in order.
    template <typename Found> static void forEach(const std::uint8_t* data, std::size_t length, Found found);
};

template <typename Found> void H264StartCodeScan::forEach(const std::uint8_t* data, std::size_t length, Found found)
{
    std::size_t at = 0;
    for (; at + kReach <= length; at += kBlock) {
        for (std::uint64_t hits = vectorBlock(data + at); hits != 0; hits &= hits - 1)
            found(at + static_cast<std::size_t>(__builtin_ctzll(hits)) + 3);
    }
    // The tail, padded with bytes that end no code.
    std::uint8_t tail[kReach + kBlock] = {};
    const std::size_t left = length - at;
    for (std::size_t i = 0; i < left; ++i)
        tail[i] = data[at + i];
    for (std::size_t i = left; i < sizeof(tail); ++i)
        tail[i] = 0xFF;
    for (std::size_t block = 0; block < left; block += kBlock) {
        for (std::uint64_t hits = vectorBlock(tail + block); hits != 0; hits &= hits - 1)
            found(at + block + static_cast<std::size_t>(__builtin_ctzll(hits)) + 3);
    }
}
