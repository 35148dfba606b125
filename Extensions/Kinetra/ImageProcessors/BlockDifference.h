#pragma once

#include <cstddef>
#include <cstdint>

// The pixel walks of the software differencer over 32-bit pixels and a grid of 16 x 16 blocks:
// pitches are each image's own distance between row starts in pixels; flags has one byte per
// block, flagStride bytes a block row, and a changed block's byte is set to 1 (others are left as
// they are).

// Makes dst equal src over width x height: every group of eight pixels (x = 0, 8, 16, ... while a
// whole block of 16 fits, then pixel by pixel) in which a pixel differs is copied, and its block
// flagged.
void copyChangedBlocks(const std::uint32_t* src, std::size_t srcPitch, std::uint32_t* dst, std::size_t dstPitch,
                       unsigned int width, unsigned int height, unsigned char* flags, std::size_t flagStride);

// Only flags the blocks in which the two images differ.
void flagChangedBlocks(const std::uint32_t* a, std::size_t aPitch, const std::uint32_t* b, std::size_t bPitch,
                       unsigned int width, unsigned int height, unsigned char* flags, std::size_t flagStride);

// copyChangedBlocks on the vectors every processor of the build has (16-byte ones on x86-64),
// never the wider ones chosen at run time: the reference the chosen form is tested against.
void copyChangedBlocksBaseline(const std::uint32_t* src, std::size_t srcPitch, std::uint32_t* dst, std::size_t dstPitch,
                               unsigned int width, unsigned int height, unsigned char* flags, std::size_t flagStride);
// Whether the processor runs the 32-byte form.
bool blockDifferenceUsesAvx2();
