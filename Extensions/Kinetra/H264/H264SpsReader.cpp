#include "H264SpsReader.h"

#include "H264Metadata.h"
#include "H264NalUnit.h"
#include "H264Parser.h"

#include <algorithm>
#include <string>

namespace {

struct SpsReadFailure {
    std::string reason;
};

[[noreturn]] void failSps(std::string reason)
{
    throw SpsReadFailure{std::move(reason)};
}

// Reads the set's bits from its escaped bytes, dropping each emulation prevention byte (the 03 after
// two zero bytes) on the way; every read is bounded by the set's end.
class Bits {
public:
    Bits(const std::uint8_t* data, std::size_t length) : m_data(data), m_length(length) {}

    std::uint32_t bit()
    {
        if (m_bit == 0) {
            if (m_zeros >= 2 && m_at < m_length && m_data[m_at] == 3) {
                ++m_at;
                m_zeros = 0;
            }
            if (m_at >= m_length)
                failSps("the set ends early");
            m_byte = m_data[m_at++];
            m_zeros = m_byte == 0 ? m_zeros + 1 : 0;
            m_bit = 8;
        }
        --m_bit;
        return (m_byte >> m_bit) & 1u;
    }

    std::uint32_t bits(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | bit();
        return value;
    }

    std::uint32_t ue(const char* field, std::uint32_t limit)
    {
        int zeros = 0;
        while (bit() == 0) {
            if (++zeros > 31)
                failSps(std::string(field) + " is longer than 32 bits");
        }
        const std::uint64_t value = (std::uint64_t{1} << zeros) - 1 + bits(zeros);
        if (value > limit)
            failSps(std::string(field) + " " + std::to_string(value) + " exceeds " + std::to_string(limit));
        return static_cast<std::uint32_t>(value);
    }

    std::int64_t se(const char* field)
    {
        const std::uint32_t code = ue(field, UINT32_MAX);
        return (code & 1u) ? std::int64_t{code / 2} + 1 : -std::int64_t{code / 2};
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_length;
    std::size_t m_at = 0;
    std::uint32_t m_byte = 0;
    int m_bit = 0;
    int m_zeros = 0;
};

void skipScalingLists(Bits& in, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!in.bit())
            continue;
        const int size = i < 6 ? 16 : 64;
        std::int64_t last = 8, next = 8;
        for (int j = 0; j < size && next != 0; ++j) {
            const std::int64_t delta = in.se("delta_scale");
            if (delta < -128 || delta > 127)
                failSps("delta_scale " + std::to_string(delta) + " is outside -128..127");
            next = (last + delta + 256) % 256;
            last = next == 0 ? last : next;
        }
    }
}

void skipHrd(Bits& in)
{
    const std::uint32_t count = in.ue("cpb_cnt_minus1", 31) + 1;
    in.bits(8);
    for (std::uint32_t i = 0; i < count; ++i) {
        in.ue("bit_rate_value_minus1", UINT32_MAX);
        in.ue("cpb_size_value_minus1", UINT32_MAX);
        in.bit();
    }
    in.bits(20);
}

// The VUI's max_num_reorder_frames, or kMaxReorderFrames when it has no bitstream restriction.
std::uint32_t readReorderFrames(Bits& in)
{
    if (in.bit() && in.bits(8) == 255)
        in.bits(32);
    if (in.bit())
        in.bit();
    if (in.bit()) {
        in.bits(4);
        if (in.bit())
            in.bits(24);
    }
    if (in.bit()) {
        in.ue("chroma_sample_loc_type_top_field", 5);
        in.ue("chroma_sample_loc_type_bottom_field", 5);
    }
    if (in.bit()) {
        in.bits(32);
        in.bits(32);
        in.bit();
    }
    const bool nalHrd = in.bit();
    if (nalHrd)
        skipHrd(in);
    const bool vclHrd = in.bit();
    if (vclHrd)
        skipHrd(in);
    if (nalHrd || vclHrd)
        in.bit();
    in.bit();
    if (!in.bit())
        return H264SpsReader::kMaxReorderFrames;
    in.bit();
    in.ue("max_bytes_per_pic_denom", 16);
    in.ue("max_bits_per_mb_denom", 16);
    in.ue("log2_max_mv_length_horizontal", 16);
    in.ue("log2_max_mv_length_vertical", 16);
    return in.ue("max_num_reorder_frames", H264SpsReader::kMaxReorderFrames);
}

// Where the decoder in use looks for a profile's fields. libavcodec 5.1 reads the chroma format and
// bit depths for these profiles only; it reads any other set as a Baseline one, which for a profile
// the standard gives those fields (134, 135, 139 and any it may add) puts the size where the set
// does not: the two readings disagree, and the budget must not be the one that is wrong. A profile
// it does not name is refused, so a reading never depends on which decoder's list is linked.
enum class ProfileForm { WithoutChromaFormat, WithChromaFormat, Unknown };

ProfileForm formOf(std::uint32_t profile)
{
    switch (profile) {
    case 66:
    case 77:
    case 88:
        return ProfileForm::WithoutChromaFormat;
    case 44:
    case 83:
    case 86:
    case 100:
    case 110:
    case 118:
    case 122:
    case 128:
    case 138:
    case 144:
    case 244:
        return ProfileForm::WithChromaFormat;
    default:
        return ProfileForm::Unknown;
    }
}

H264SpsDemand readSet(Bits& in)
{
    H264SpsDemand demand;
    H264SpsFields sps;
    in.bits(8);
    demand.profile = in.bits(8);
    const ProfileForm form = formOf(demand.profile);
    if (form == ProfileForm::Unknown)
        failSps("profile_idc " + std::to_string(demand.profile) +
                " is not one the decoder knows, which would read its fields where the set may not put them");
    in.bits(16);
    in.ue("seq_parameter_set_id", 31);
    sps.chroma_format_idc = 1;
    std::uint32_t lumaDepth = 8, chromaDepth = 8;
    if (form == ProfileForm::WithChromaFormat) {
        sps.chroma_format_idc = in.ue("chroma_format_idc", 3);
        if (sps.chroma_format_idc == 3)
            sps.separate_colour_plane_flag = static_cast<std::uint8_t>(in.bit());
        lumaDepth = 8 + in.ue("bit_depth_luma_minus8", 6);
        chromaDepth = 8 + in.ue("bit_depth_chroma_minus8", 6);
        in.bit();
        if (in.bit())
            skipScalingLists(in, sps.chroma_format_idc != 3 ? 8 : 12);
    }
    sps.ChromaArrayType = sps.separate_colour_plane_flag ? 0 : sps.chroma_format_idc;
    in.ue("log2_max_frame_num_minus4", 12);
    const std::uint32_t orderType = in.ue("pic_order_cnt_type", 2);
    if (orderType == 0) {
        in.ue("log2_max_pic_order_cnt_lsb_minus4", 12);
    } else if (orderType == 1) {
        in.bit();
        in.se("offset_for_non_ref_pic");
        in.se("offset_for_top_to_bottom_field");
        const std::uint32_t cycle = in.ue("num_ref_frames_in_pic_order_cnt_cycle", 255);
        for (std::uint32_t i = 0; i < cycle; ++i)
            in.se("offset_for_ref_frame");
    }
    demand.referenceFrames = in.ue("max_num_ref_frames", 16);
    in.bit();
    // The decoder's own parser takes no more than 8192 macroblocks a side.
    sps.pic_width_in_mbs_minus1 = in.ue("pic_width_in_mbs_minus1", 8191);
    sps.pic_height_in_map_units_minus1 = in.ue("pic_height_in_map_units_minus1", 8191);
    sps.frame_mbs_only_flag = static_cast<std::uint8_t>(in.bit());
    if (!sps.frame_mbs_only_flag)
        in.bit();
    in.bit();
    if (in.bit()) {
        sps.frame_cropping_flag = 1;
        sps.frame_crop_left_offset = in.ue("frame_crop_left_offset", 65535);
        sps.frame_crop_right_offset = in.ue("frame_crop_right_offset", 65535);
        sps.frame_crop_top_offset = in.ue("frame_crop_top_offset", 65535);
        sps.frame_crop_bottom_offset = in.ue("frame_crop_bottom_offset", 65535);
        const std::int64_t width = H264NalUnit::croppedWidth(sps), height = H264NalUnit::croppedHeight(sps);
        if (width < 1 || height < 1)
            failSps("frame cropping leaves a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels");
    }
    demand.codedWidth = H264NalUnit::codedWidth(sps);
    demand.codedHeight = H264NalUnit::codedHeight(sps);
    demand.pixels = H264NalUnit::decodedPixels(sps);
    // The decoder holds a monochrome picture as 4:2:0, its chroma planes flat.
    demand.chromaFormat = std::max<std::uint32_t>(sps.chroma_format_idc, 1);
    demand.bitDepth = std::max(lumaDepth, sps.chroma_format_idc == 0 ? lumaDepth : chromaDepth);
    demand.reorderFrames = H264SpsReader::kMaxReorderFrames;
    try {
        const bool vui = in.bit();
        demand.reorderFrames = vui ? readReorderFrames(in) : H264SpsReader::kMaxReorderFrames;
    } catch (const SpsReadFailure&) {
        // The size is known; a VUI cut short only leaves the reordering unknown.
    }
    // Picture-order type 2 bounds nothing: without a bitstream restriction the decoder guesses its
    // reordering from what it sees (a B picture, order counts that go back) as for any other type.
    return demand;
}

} // namespace

H264SpsDemand H264SpsReader::read(const std::uint8_t* unit, std::size_t length)
{
    Bits in(unit, length);
    try {
        return readSet(in);
    } catch (const SpsReadFailure& failure) {
        throw H264ParseError("H264SpsReader::read - sequence parameter set cannot be read: " + failure.reason,
                             failure.reason);
    }
}
