/*
 * Derives picture sizes and the slice type from the parsed fields. The static functions work on
 * any SPS record, so a size can be had without a unit; frameWidth and frameHeight apply them to
 * the unit's own record. Cropped sizes are what is shown, coded sizes are whole macroblocks, and
 * decodedPixels combines the two into a cost.
 */
#include "H264NalUnit.h"

#include <algorithm>
#include <stdexcept>

H264NalUnit::H264NalUnit(H264NalTypes type, const std::uint8_t* payload) : m_type(type), m_payload(payload) {}

namespace {

// Crop units in luma samples: 4:2:0 and 4:2:2 halve the chroma width, 4:2:0 the height; field
// coding doubles the vertical unit.
std::uint32_t cropUnitX(const H264SpsFields& sps)
{
    // Covers monochrome and separately coded colour planes, where no subsampled chroma limits the
    // crop to even columns.
    if (sps.ChromaArrayType == 0)
        return 1;
    return (sps.chroma_format_idc == 1 || sps.chroma_format_idc == 2) ? 2 : 1;
}

std::uint32_t cropUnitY(const H264SpsFields& sps)
{
    // 1 for frame-only coding, 2 when fields are allowed, so that a crop takes the same number of
    // rows from both fields.
    const std::uint32_t fieldFactor = 2 - sps.frame_mbs_only_flag;
    if (sps.ChromaArrayType == 0)
        return fieldFactor;
    return (sps.chroma_format_idc == 1 ? 2 : 1) * fieldFactor;
}

} // namespace

std::int64_t H264NalUnit::croppedWidth(const H264SpsFields& sps)
{
    // Signed 64-bit, because offsets larger than the picture make the result negative; callers
    // clamp it.
    return 16 * (std::int64_t(sps.pic_width_in_mbs_minus1) + 1) -
           std::int64_t(cropUnitX(sps)) * (std::int64_t(sps.frame_crop_left_offset) + sps.frame_crop_right_offset);
}

std::int64_t H264NalUnit::croppedHeight(const H264SpsFields& sps)
{
    return 16 * (std::int64_t(sps.pic_height_in_map_units_minus1) + 1) * (2 - sps.frame_mbs_only_flag) -
           std::int64_t(cropUnitY(sps)) * (std::int64_t(sps.frame_crop_top_offset) + sps.frame_crop_bottom_offset);
}

std::uint32_t H264NalUnit::codedWidth(const H264SpsFields& sps)
{
    return 16 * (sps.pic_width_in_mbs_minus1 + 1);
}

std::uint32_t H264NalUnit::codedHeight(const H264SpsFields& sps)
{
    return 16 * (sps.pic_height_in_map_units_minus1 + 1) * (2 - sps.frame_mbs_only_flag);
}

// Charges the shown pixels plus whole macroblocks hidden by the crop, while padding up to the next
// macroblock is free. 1920x1080 coded as 1920x1088 costs 2073600; the same coded size cropped to
// 16x16 costs 256 + (2088960 - 256) = 2088960, so a small crop does not hide a large picture.
std::uint64_t H264NalUnit::decodedPixels(const H264SpsFields& sps)
{
    const std::uint64_t shownWidth = static_cast<std::uint64_t>(std::max<std::int64_t>(croppedWidth(sps), 1));
    const std::uint64_t shownHeight = static_cast<std::uint64_t>(std::max<std::int64_t>(croppedHeight(sps), 1));
    // Coded height grows in steps of 32 rows when fields are allowed, so padding is measured
    // against that step.
    const std::uint64_t rowUnit = 16 * (2 - sps.frame_mbs_only_flag);
    const std::uint64_t roundedWidth = (shownWidth + 15) / 16 * 16;
    const std::uint64_t roundedHeight = (shownHeight + rowUnit - 1) / rowUnit * rowUnit;
    const std::uint64_t coded = std::uint64_t{codedWidth(sps)} * codedHeight(sps);
    // The crop only takes away, so the rounded picture never exceeds the coded one.
    return shownWidth * shownHeight + (coded - std::min(coded, roundedWidth * roundedHeight));
}

std::uint32_t H264NalUnit::frameWidth() const
{
    // Without the clamp a negative size would become a huge unsigned one; 0 stands for a crop that
    // leaves nothing.
    return static_cast<std::uint32_t>(std::max<std::int64_t>(croppedWidth(m_metadata.sps), 0));
}

std::uint32_t H264NalUnit::frameHeight() const
{
    return static_cast<std::uint32_t>(std::max<std::int64_t>(croppedHeight(m_metadata.sps), 0));
}

H264SliceType H264NalUnit::sliceType() const
{
    // Checked before the modulo, which would fold an invalid 12 into a plausible 2.
    if (m_metadata.slice.slice_type > 9)
        throw std::runtime_error("Unknown slice type in nal");
    return static_cast<H264SliceType>(m_metadata.slice.slice_type % 5);
}
