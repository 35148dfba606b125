#pragma once

#include "Extensions/Kinetra/H264/testing/BitWriter.h"

#include <cstdint>
#include <vector>

namespace H264Testing {

// The profiles whose sets the standard writes with chroma_format_idc, separate_colour_plane_flag
// and the bit depths (and the scaling lists): the High family, the scalable, multiview, depth and
// frame-compatible ones, and 144, the first edition's High 4:4:4. Baseline, Main and Extended sets
// go without; the standard names no other profile.
inline bool standardGivesChromaFormat(std::uint32_t profile)
{
    switch (profile) {
    case 44:
    case 83:
    case 86:
    case 100:
    case 110:
    case 118:
    case 122:
    case 128:
    case 134:
    case 135:
    case 138:
    case 139:
    case 144:
    case 244:
        return true;
    default:
        return false;
    }
}

inline bool standardNamesProfile(std::uint32_t profile)
{
    return profile == 66 || profile == 77 || profile == 88 || standardGivesChromaFormat(profile);
}

// The shortest set a decoder reads: Baseline at level 1.0, one reference, no crop, no VUI, of the
// size given in macroblocks less one (0, 0: 16x16, six bytes behind its code).
inline std::vector<std::uint8_t> baselineSet(std::uint32_t widthInMbsMinus1 = 0,
                                             std::uint32_t heightInMapUnitsMinus1 = 0)
{
    return BitWriter()
        .bits(66, 8)
        .zeros(8)
        .bits(10, 8)
        .ue(0)
        .ue(0)
        .ue(0)
        .ue(0)
        .ue(0)
        .bit(false)
        .ue(widthInMbsMinus1)
        .ue(heightInMapUnitsMinus1)
        .bit(true)
        .bit(true)
        .bit(false)
        .bit(false)
        .unit(3, 7);
}

// A set for profile: its chroma and bit-depth fields written as the standard writes them for the
// profile, or, as a sender may, against it; the frame-order fields, field coding, the scaling
// lists and the VUI as given.
struct SetShape {
    enum class ChromaFields { AsTheStandardWrites, Written, Left };
    std::uint32_t profile = 66;
    ChromaFields chromaFields = ChromaFields::AsTheStandardWrites;
    std::uint32_t chromaFormat = 1;
    bool separatePlanes = false;
    std::uint32_t bitDepth = 8;
    bool scalingLists = false;
    std::uint32_t orderType = 2;
    std::uint32_t references = 1;
    std::uint32_t widthInMbs = 11;
    // In map units: macroblock pairs when frameMbsOnly is false.
    std::uint32_t heightInMbs = 9;
    bool frameMbsOnly = true;
    // A crop of the right and bottom edges, in crop units; none when both are 0.
    std::uint32_t cropRight = 0, cropBottom = 0;
    // -1: no VUI; otherwise the VUI's bitstream restriction with this max_num_reorder_frames.
    int reorder = -1;
    // A VUI without the bitstream restriction (when reorder is -1).
    bool plainVui = false;
    bool timingAndHrd = false;

    bool writesChromaFields() const
    {
        return chromaFields == ChromaFields::AsTheStandardWrites ? standardGivesChromaFormat(profile)
                                                                 : chromaFields == ChromaFields::Written;
    }
};

// log2_max_frame_num and log2_max_pic_order_cnt_lsb of every set written here.
constexpr int kFrameNumBits = 4;
constexpr int kOrderCountBits = 6;

// The set behind its start code.
inline std::vector<std::uint8_t> setOf(const SetShape& shape)
{
    BitWriter w;
    w.bits(shape.profile, 8).zeros(8).bits(51, 8).ue(0);
    if (shape.writesChromaFields()) {
        w.ue(shape.chromaFormat);
        if (shape.chromaFormat == 3)
            w.bit(shape.separatePlanes);
        w.ue(shape.bitDepth - 8).ue(shape.bitDepth - 8).bit(false).bit(shape.scalingLists);
        if (shape.scalingLists) {
            // The first list given in full (a flat one ends early on a zero delta), the rest not.
            w.bit(true).se(8).se(-16);
            for (int i = 1; i < (shape.chromaFormat == 3 ? 12 : 8); ++i) {
                w.bit(i == 7);
                for (int j = 0; i == 7 && j < 64; ++j)
                    w.se(j % 2 ? 1 : -1);
            }
        }
    }
    w.ue(kFrameNumBits - 4).ue(shape.orderType);
    if (shape.orderType == 0) {
        w.ue(kOrderCountBits - 4);
    } else if (shape.orderType == 1) {
        w.bit(false).se(-2).se(0).ue(3).se(2).se(2).se(-4);
    }
    w.ue(shape.references).bit(false).ue(shape.widthInMbs - 1).ue(shape.heightInMbs - 1).bit(shape.frameMbsOnly);
    if (!shape.frameMbsOnly)
        w.bit(false);
    w.bit(true);
    const bool crop = shape.cropRight != 0 || shape.cropBottom != 0;
    w.bit(crop);
    if (crop)
        w.ue(0).ue(shape.cropRight).ue(0).ue(shape.cropBottom);
    const bool vui = shape.reorder >= 0 || shape.plainVui;
    w.bit(vui);
    if (vui) {
        w.bit(true).bits(255, 8).bits(1, 16).bits(1, 16);
        w.bit(true).bit(true);
        w.bit(true).bits(5, 3).bit(false).bit(true).bits(1, 8).bits(1, 8).bits(1, 8);
        w.bit(true).ue(1).ue(1);
        w.bit(shape.timingAndHrd);
        if (shape.timingAndHrd)
            w.bits(1, 32).bits(60, 32).bit(true);
        for (int hrd = 0; hrd < 2; ++hrd) {
            w.bit(shape.timingAndHrd);
            if (shape.timingAndHrd)
                w.ue(1)
                    .bits(4, 4)
                    .bits(6, 4)
                    .ue(5000)
                    .ue(9000)
                    .bit(false)
                    .ue(100)
                    .ue(200)
                    .bit(true)
                    .bits(23, 5)
                    .bits(23, 5)
                    .bits(23, 5)
                    .bits(24, 5);
        }
        if (shape.timingAndHrd)
            w.bit(false);
        w.bit(false).bit(shape.reorder >= 0);
        if (shape.reorder >= 0)
            w.bit(true).ue(2).ue(1).ue(15).ue(15).ue(std::uint32_t(shape.reorder)).ue(4);
    }
    return w.unit(3, 7);
}

// A picture parameter set for set 0 (CAVLC, no slice groups, deblocking control present) and an
// intra IDR slice of it whose header is what the set asks for; the slice's macroblocks do not
// decode, which leaves a decoder concealing the picture it has sized.
inline std::vector<std::uint8_t> ppsAndIdrSliceOf(const SetShape& shape)
{
    const std::vector<std::uint8_t> pps = BitWriter()
                                              .ue(0)
                                              .ue(0)
                                              .bit(false)
                                              .bit(false)
                                              .ue(0)
                                              .ue(0)
                                              .ue(0)
                                              .bit(false)
                                              .bits(0, 2)
                                              .se(0)
                                              .se(0)
                                              .se(0)
                                              .bit(true)
                                              .bit(false)
                                              .bit(false)
                                              .unit(3, 8);
    BitWriter slice;
    slice.ue(0).ue(7).ue(0);
    if (shape.writesChromaFields() && shape.chromaFormat == 3 && shape.separatePlanes)
        slice.bits(0, 2);
    slice.zeros(kFrameNumBits);
    if (!shape.frameMbsOnly)
        slice.bit(false);
    slice.ue(0);
    if (shape.orderType == 0)
        slice.zeros(kOrderCountBits);
    else if (shape.orderType == 1)
        slice.se(0);
    slice.bit(false).bit(false).se(0).ue(0).se(0).se(0);
    for (int i = 0; i < 16; ++i)
        slice.bits(0x55, 8);
    return join({pps, slice.unit(3, 5)});
}

} // namespace H264Testing
