#include "H264Parser.h"

#include "H264NalUnit.h"

#include <algorithm>
#include <string>

namespace {

const char* const kSliceFailure = "Failed to parse SLWP header";
const char* const kSpsFailure = "Failed to parse SSP header";
const char* const kPpsFailure = "Failed to parse PPS header";

// The reader's own failure; each header turns it into its fixed text, keeping the reason.
struct ReadFailure {
    std::string reason;
};

[[noreturn]] void fail(std::string reason)
{
    throw ReadFailure{std::move(reason)};
}

std::string limitText(const char* field, std::uint64_t value, std::uint64_t limit)
{
    return std::string(field) + " " + std::to_string(value) + " exceeds " + std::to_string(limit);
}

// Runs one header reader and gives its failure the header's text.
template <typename Read> void readHeader(const char* text, Read read)
{
    try {
        read();
    } catch (const ReadFailure& failure) {
        throw H264ParseError(text, failure.reason);
    }
}

} // namespace

H264ParseError::H264ParseError(const std::string& text, std::string reason)
    : std::runtime_error(text), m_reason(std::move(reason))
{
}

H264Parser::H264Parser(const std::vector<std::uint8_t>& buffer, Tools tools) : m_tools(tools)
{
    stream_init(buffer.data(), static_cast<std::uint32_t>(std::min<std::size_t>(buffer.size(), UINT32_MAX)));
    parseStream();
}

bool H264Parser::sps_profile_list(std::uint32_t profile_idc)
{
    switch (profile_idc) {
    case 44:
    case 83:
    case 86:
    case 100:
    case 110:
    case 118:
    case 122:
    case 128:
    case 138:
    case 244:
        return true;
    default:
        return false;
    }
}

bool H264Parser::short_pps_expected(const h264_metadata& record)
{
    const std::uint32_t profile = record.sps.profile_idc;
    return profile == 66 || profile == 77 || profile == 88;
}

void H264Parser::parseStream()
{
    std::shared_ptr<H264Frame> open;
    std::shared_ptr<H264NalUnit> previous;
    while (next_unit()) {
        if (previous) {
            // The leading zero of a four-byte start code belongs to no payload.
            std::uint32_t end = m_unitOffset;
            if (end > 0 && m_buffer[end - 1] == 0 && previous->payload() < m_buffer + end)
                --end;
            previous->setPayloadLength(static_cast<std::uint32_t>(m_buffer + end - previous->payload()));
            previous.reset();
        }
        if (m_unitLength < 4)
            continue;
        seek(3);
        h264_metadata record;
        seek_bit();
        record.nal_ref_idc = static_cast<std::uint8_t>(read_bits(2));
        const auto type = static_cast<H264NalTypes>(read_bits(5));
        auto unit = std::make_shared<H264NalUnit>(type, m_unit + 3);
        switch (type) {
        case H264NalTypes::NonIdrSlice:
        case H264NalTypes::IdrSlice:
            read_slwp_header(record, type);
            break;
        case H264NalTypes::Sps:
            read_seq_parameter_set(record);
            break;
        case H264NalTypes::Pps:
            read_pic_parameter_set(record);
            break;
        case H264NalTypes::Sei:
            break;
        default:
            continue;
        }
        unit->metadata() = record;
        if (type == H264NalTypes::Sps)
            m_spsUnits.push_back(unit);
        if (type == H264NalTypes::Pps)
            m_ppsUnits.push_back(unit);
        previous = unit;
        addToFrame(std::move(unit), open);
    }
    if (previous)
        previous->setPayloadLength(static_cast<std::uint32_t>(m_buffer + m_length - previous->payload()));
    if (open)
        m_frames.push_back(std::move(open));
}

void H264Parser::addToFrame(std::shared_ptr<H264NalUnit> unit, std::shared_ptr<H264Frame>& open)
{
    const std::uint64_t id = unit->metadata().slice.frame_num;
    if (!open || open->id() != id) {
        if (open)
            m_frames.push_back(std::move(open));
        open = std::make_shared<H264Frame>(id);
    }
    open->addNalUnit(std::move(unit));
}

void H264Parser::read_seq_parameter_set(h264_metadata& record)
{
    record.sps = H264SpsFields{};
    readHeader(kSpsFailure, [&] { read_sps_fields(record.sps); });
}

void H264Parser::read_sps_fields(H264SpsFields& sps)
{
    sps.profile_idc = read_uint8();
    sps.constraint_set0_flag = read_bit();
    sps.constraint_set1_flag = read_bit();
    sps.constraint_set2_flag = read_bit();
    sps.constraint_set3_flag = read_bit();
    sps.constraint_set4_flag = read_bit();
    sps.constraint_set5_flag = read_bit();
    seek_bits(2);
    sps.level_idc = read_uint8();
    sps.seq_parameter_set_id = read_uev_max("seq_parameter_set_id", 31);
    sps.chroma_format_idc = 1;
    if (sps_profile_list(sps.profile_idc)) {
        sps.chroma_format_idc = read_uev_max("chroma_format_idc", 3);
        if (sps.chroma_format_idc == 3)
            sps.separate_colour_plane_flag = read_bit();
        sps.bit_depth_luma_minus8 = read_uev_max("bit_depth_luma_minus8", 6);
        sps.bit_depth_chroma_minus8 = read_uev_max("bit_depth_chroma_minus8", 6);
        sps.qpprime_y_zero_transform_bypass_flag = read_bit();
        sps.seq_scaling_matrix_present_flag = read_bit();
        if (sps.seq_scaling_matrix_present_flag && m_tools == Tools::RefuseUnused)
            fail("seq_scaling_matrix_present_flag 1: scaling matrices are not supported");
        if (sps.seq_scaling_matrix_present_flag)
            read_scaling_lists(sps.chroma_format_idc != 3 ? 8 : 12);
    }
    sps.ChromaArrayType = sps.separate_colour_plane_flag ? 0 : sps.chroma_format_idc;
    sps.log2_max_frame_num_minus4 = read_uev_max("log2_max_frame_num_minus4", 12);
    sps.MaxFrameNum = 1u << (sps.log2_max_frame_num_minus4 + 4);
    sps.pic_order_cnt_type = read_uev_max("pic_order_cnt_type", 2);
    if (sps.pic_order_cnt_type == 0) {
        sps.log2_max_pic_order_cnt_lsb_minus4 = read_uev_max("log2_max_pic_order_cnt_lsb_minus4", 12);
    } else if (sps.pic_order_cnt_type == 1) {
        if (m_tools == Tools::RefuseUnused)
            fail("pic_order_cnt_type 1 is not supported");
        sps.delta_pic_order_always_zero_flag = read_bit();
        sps.offset_for_non_ref_pic = read_sev();
        sps.offset_for_top_to_bottom_field = read_sev();
        sps.num_ref_frames_in_pic_order_cnt_cycle = read_uev_max("num_ref_frames_in_pic_order_cnt_cycle", 255);
        for (std::uint32_t i = 0; i < sps.num_ref_frames_in_pic_order_cnt_cycle; ++i)
            read_sev();
    }
    sps.max_num_ref_frames = read_uev_max("max_num_ref_frames", 16);
    sps.gaps_in_frame_num_value_allowed_flag = read_bit();
    // 8192 macroblocks is far beyond any level's picture size yet keeps the size sums in range.
    sps.pic_width_in_mbs_minus1 = read_uev_max("pic_width_in_mbs_minus1", 8191);
    sps.pic_height_in_map_units_minus1 = read_uev_max("pic_height_in_map_units_minus1", 8191);
    sps.frame_mbs_only_flag = read_bit();
    if (!sps.frame_mbs_only_flag)
        sps.mb_adaptive_frame_field_flag = read_bit();
    sps.direct_8x8_inference_flag = read_bit();
    sps.frame_cropping_flag = read_bit();
    if (sps.frame_cropping_flag) {
        sps.frame_crop_left_offset = read_uev_max("frame_crop_left_offset", 65535);
        sps.frame_crop_right_offset = read_uev_max("frame_crop_right_offset", 65535);
        sps.frame_crop_top_offset = read_uev_max("frame_crop_top_offset", 65535);
        sps.frame_crop_bottom_offset = read_uev_max("frame_crop_bottom_offset", 65535);
        // A crop that covers the picture leaves no size, and the unsigned sizes would wrap.
        const std::int64_t width = H264NalUnit::croppedWidth(sps), height = H264NalUnit::croppedHeight(sps);
        if (width < 1 || height < 1)
            fail("frame cropping leaves a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                 " pixels");
    }
    sps.vui_parameters_present_flag = read_bit();
    if (sps.vui_parameters_present_flag)
        read_vui(sps);
}

void H264Parser::read_scaling_lists(int count)
{
    // The lists only shape the decoded picture; the parser reads past them.
    for (int i = 0; i < count; ++i) {
        if (!read_bit())
            continue;
        const int size = i < 6 ? 16 : 64;
        int last = 8;
        int next = 8;
        for (int j = 0; j < size && next != 0; ++j) {
            const std::int32_t delta = read_sev();
            if (delta < -128 || delta > 127)
                fail(limitText("delta_scale",
                               static_cast<std::uint64_t>(delta < 0 ? -static_cast<std::int64_t>(delta) : delta), 128));
            next = (last + delta + 256) % 256;
            last = next == 0 ? last : next;
        }
    }
}

void H264Parser::read_vui(H264SpsFields& sps)
{
    sps.video_format = 5;
    sps.colour_primaries = sps.transfer_characteristics = sps.matrix_coefficients = 2;
    sps.aspect_ratio_info_present_flag = read_bit();
    if (sps.aspect_ratio_info_present_flag) {
        sps.aspect_ratio_idc = read_uint8();
        if (sps.aspect_ratio_idc == 255) {
            sps.sar_width = read_uint16();
            sps.sar_height = read_uint16();
        }
    }
    sps.overscan_info_present_flag = read_bit();
    if (sps.overscan_info_present_flag)
        sps.overscan_appropriate_flag = read_bit();
    sps.video_signal_type_present_flag = read_bit();
    if (sps.video_signal_type_present_flag) {
        sps.video_format = static_cast<std::uint8_t>(read_bits(3));
        sps.video_full_range_flag = read_bit();
        sps.colour_description_present_flag = read_bit();
        if (sps.colour_description_present_flag) {
            sps.colour_primaries = read_uint8();
            sps.transfer_characteristics = read_uint8();
            sps.matrix_coefficients = read_uint8();
        }
    }
    sps.chroma_loc_info_present_flag = read_bit();
    if (sps.chroma_loc_info_present_flag) {
        sps.chroma_sample_loc_type_top_field = read_uev_max("chroma_sample_loc_type_top_field", 5);
        sps.chroma_sample_loc_type_bottom_field = read_uev_max("chroma_sample_loc_type_bottom_field", 5);
    }
    sps.timing_info_present_flag = read_bit();
    if (sps.timing_info_present_flag) {
        sps.num_units_in_tick = read_uint32();
        sps.time_scale = read_uint32();
        sps.fixed_frame_rate_flag = read_bit();
    }
}

void H264Parser::read_pic_parameter_set(h264_metadata& record)
{
    record.pps = H264PpsFields{};
    readHeader(kPpsFailure, [&] { read_pps_fields(record.pps); });
}

void H264Parser::read_pps_fields(H264PpsFields& pps)
{
    pps.pic_parameter_set_id = read_uev_max("pic_parameter_set_id", 255);
    pps.seq_parameter_set_id = read_uev_max("seq_parameter_set_id", 31);
    pps.entropy_coding_mode_flag = read_bit();
    pps.bottom_field_pic_order_in_frame_present_flag = read_bit();
    pps.num_slice_groups_minus1 = read_uev();
    if (pps.num_slice_groups_minus1 != 0)
        fail(limitText("num_slice_groups_minus1", pps.num_slice_groups_minus1, 0));
    pps.num_ref_idx_l0_default_active_minus1 = read_uev_max("num_ref_idx_l0_default_active_minus1", kH264MaxRefIdx - 1);
    pps.num_ref_idx_l1_default_active_minus1 = read_uev_max("num_ref_idx_l1_default_active_minus1", kH264MaxRefIdx - 1);
    pps.weighted_pred_flag = read_bit();
    pps.weighted_bipred_idc = static_cast<std::uint8_t>(read_bits(2));
    pps.pic_init_qp_minus26 = read_sev();
    pps.pic_init_qs_minus26 = read_sev();
    pps.chroma_qp_index_offset = read_sev();
    pps.second_chroma_qp_index_offset = pps.chroma_qp_index_offset;
    pps.deblocking_filter_control_present_flag = read_bit();
    pps.constrained_intra_pred_flag = read_bit();
    pps.redundant_pic_cnt_present_flag = read_bit();
    h264_metadata named;
    for (const auto& sps : m_spsUnits) {
        if (sps->metadata().sps.seq_parameter_set_id == pps.seq_parameter_set_id)
            named = sps->metadata();
    }
    if (!more_rbsp_data() || short_pps_expected(named))
        return;
    pps.transform_8x8_mode_flag = read_bit();
    pps.pic_scaling_matrix_present_flag = read_bit();
    if (pps.pic_scaling_matrix_present_flag && m_tools == Tools::RefuseUnused)
        fail("pic_scaling_matrix_present_flag 1: scaling matrices are not supported");
    if (pps.pic_scaling_matrix_present_flag) {
        const int chromaLists = named.sps.chroma_format_idc != 3 ? 2 : 6;
        read_scaling_lists(6 + (pps.transform_8x8_mode_flag ? chromaLists : 0));
    }
    pps.second_chroma_qp_index_offset = read_sev();
}

void H264Parser::read_slwp_header(h264_metadata& record, H264NalTypes type)
{
    record.slice = H264SliceFields{};
    readHeader(kSliceFailure, [&] { read_slice_fields(record, type); });
}

void H264Parser::read_slice_fields(h264_metadata& record, H264NalTypes type)
{
    H264SliceFields& slice = record.slice;
    slice.IdrPicFlag = type == H264NalTypes::IdrSlice;
    slice.first_mb_in_slice = read_uev();
    slice.slice_type = read_uev_max("slice_type", 9);
    slice.slice_type_mod5 = slice.slice_type % 5;
    slice.pic_parameter_set_id = read_uev_max("pic_parameter_set_id", 255);
    bool havePps = false, haveSps = false;
    for (const auto& pps : m_ppsUnits) {
        if (pps->metadata().pps.pic_parameter_set_id == slice.pic_parameter_set_id) {
            record.pps = pps->metadata().pps;
            havePps = true;
        }
    }
    for (const auto& sps : havePps ? m_spsUnits : std::vector<std::shared_ptr<H264NalUnit>>{}) {
        if (sps->metadata().sps.seq_parameter_set_id == record.pps.seq_parameter_set_id) {
            record.sps = sps->metadata().sps;
            haveSps = true;
        }
    }
    // The rest of the header is shaped by the parameter sets. Units of a stream usually carry them
    // only with IDR pictures, so without them the fields that follow stay zero instead of being
    // read with the wrong widths.
    if (!haveSps)
        return;
    const H264SpsFields& sps = record.sps;
    const H264PpsFields& pps = record.pps;
    const auto sliceType = static_cast<H264SliceType>(slice.slice_type_mod5);
    const bool isB = sliceType == H264SliceType::B;
    const bool isIntra = sliceType == H264SliceType::I || sliceType == H264SliceType::SI;

    if (sps.separate_colour_plane_flag)
        slice.colour_plane_id = static_cast<std::uint8_t>(read_bits(2));
    slice.frame_num = read_bits(sps.log2_max_frame_num_minus4 + 4);
    if (!sps.frame_mbs_only_flag) {
        slice.field_pic_flag = read_bit();
        if (slice.field_pic_flag)
            slice.bottom_field_flag = read_bit();
    }
    if (slice.IdrPicFlag)
        slice.idr_pic_id = read_uev_max("idr_pic_id", 65535);
    if (sps.pic_order_cnt_type == 0) {
        slice.pic_order_cnt_lsb = read_bits(sps.log2_max_pic_order_cnt_lsb_minus4 + 4);
        if (pps.bottom_field_pic_order_in_frame_present_flag && !slice.field_pic_flag)
            slice.delta_pic_order_cnt_bottom = read_sev();
    }
    if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
        slice.delta_pic_order_cnt[0] = read_sev();
        if (pps.bottom_field_pic_order_in_frame_present_flag && !slice.field_pic_flag)
            slice.delta_pic_order_cnt[1] = read_sev();
    }
    if (pps.redundant_pic_cnt_present_flag)
        slice.redundant_pic_cnt = read_uev_max("redundant_pic_cnt", 127);
    if (isB)
        slice.direct_spatial_mv_pred_flag = read_bit();
    slice.num_ref_idx_l0_active_minus1 = pps.num_ref_idx_l0_default_active_minus1;
    slice.num_ref_idx_l1_active_minus1 = pps.num_ref_idx_l1_default_active_minus1;
    if (!isIntra) {
        slice.num_ref_idx_active_override_flag = read_bit();
        if (slice.num_ref_idx_active_override_flag) {
            slice.num_ref_idx_l0_active_minus1 = read_uev_max("num_ref_idx_l0_active_minus1", kH264MaxRefIdx - 1);
            if (isB)
                slice.num_ref_idx_l1_active_minus1 = read_uev_max("num_ref_idx_l1_active_minus1", kH264MaxRefIdx - 1);
        }
    }
    read_ref_pic_list_modification(slice);
    const bool weightedP = pps.weighted_pred_flag && (sliceType == H264SliceType::P || sliceType == H264SliceType::SP);
    if (weightedP || (pps.weighted_bipred_idc == 1 && isB))
        read_pred_weight_table(record);
    if (record.nal_ref_idc != 0)
        read_dec_ref_pic_marking(record);
    if (pps.entropy_coding_mode_flag && !isIntra)
        slice.cabac_init_idc = read_uev_max("cabac_init_idc", 2);
    slice.slice_qp_delta = read_sev();
    if (sliceType == H264SliceType::SP || sliceType == H264SliceType::SI) {
        if (sliceType == H264SliceType::SP)
            slice.sp_for_switch_flag = read_bit();
        slice.slice_qs_delta = read_sev();
    }
    if (pps.deblocking_filter_control_present_flag) {
        slice.disable_deblocking_filter_idc = read_uev_max("disable_deblocking_filter_idc", 2);
        if (slice.disable_deblocking_filter_idc != 1) {
            slice.slice_alpha_c0_offset_div2 = read_sev();
            slice.slice_beta_offset_div2 = read_sev();
        }
    }
}

void H264Parser::read_ref_pic_list_modification(H264SliceFields& slice)
{
    const auto sliceType = static_cast<H264SliceType>(slice.slice_type_mod5);
    const auto readList = [&](std::uint8_t& flag) {
        flag = static_cast<std::uint8_t>(read_bit());
        if (!flag)
            return;
        // Each entry changes one reference index, so a list never needs more than 32 + the end mark.
        for (std::uint32_t count = 0;; ++count) {
            if (count > kH264MaxRefIdx)
                fail(limitText("ref_pic_list_modification entries", count, kH264MaxRefIdx));
            slice.modification_of_pic_nums_idc = read_uev_max("modification_of_pic_nums_idc", 5);
            if (slice.modification_of_pic_nums_idc == 3)
                return;
            if (slice.modification_of_pic_nums_idc == 0 || slice.modification_of_pic_nums_idc == 1)
                slice.abs_diff_pic_num_minus1 = read_uev();
            else if (slice.modification_of_pic_nums_idc == 2)
                slice.long_term_pic_num = read_uev();
        }
    };
    if (sliceType != H264SliceType::I && sliceType != H264SliceType::SI)
        readList(slice.ref_pic_list_modification_flag_l0);
    if (sliceType == H264SliceType::B)
        readList(slice.ref_pic_list_modification_flag_l1);
}

void H264Parser::read_pred_weight_table(h264_metadata& record)
{
    H264SliceFields& slice = record.slice;
    const bool chroma = record.sps.ChromaArrayType != 0;
    slice.luma_log2_weight_denom = read_uev_max("luma_log2_weight_denom", 7);
    if (chroma)
        slice.chroma_log2_weight_denom = read_uev_max("chroma_log2_weight_denom", 7);
    const auto readList = [&](std::uint32_t count, std::uint8_t& lumaFlag, std::uint8_t& chromaFlag,
                              std::int32_t* lumaWeight, std::int32_t* lumaOffset, std::int32_t(*chromaWeight)[2],
                              std::int32_t(*chromaOffset)[2]) {
        for (std::uint32_t i = 0; i < count; ++i) {
            lumaFlag = static_cast<std::uint8_t>(read_bit());
            lumaWeight[i] = lumaFlag ? read_sev() : (1 << slice.luma_log2_weight_denom);
            lumaOffset[i] = lumaFlag ? read_sev() : 0;
            if (!chroma)
                continue;
            chromaFlag = static_cast<std::uint8_t>(read_bit());
            for (int j = 0; j < 2; ++j) {
                chromaWeight[i][j] = chromaFlag ? read_sev() : (1 << slice.chroma_log2_weight_denom);
                chromaOffset[i][j] = chromaFlag ? read_sev() : 0;
            }
        }
    };
    // The active counts are bounded by the slice and PPS readers, so the arrays hold every index.
    readList(slice.num_ref_idx_l0_active_minus1 + 1, slice.luma_weight_l0_flag, slice.chroma_weight_l0_flag,
             slice.luma_weight_l0, slice.luma_offset_l0, slice.chroma_weight_l0, slice.chroma_offset_l0);
    if (slice.slice_type_mod5 == static_cast<std::uint32_t>(H264SliceType::B))
        readList(slice.num_ref_idx_l1_active_minus1 + 1, slice.luma_weight_l1_flag, slice.chroma_weight_l1_flag,
                 slice.luma_weight_l1, slice.luma_offset_l1, slice.chroma_weight_l1, slice.chroma_offset_l1);
}

void H264Parser::read_dec_ref_pic_marking(h264_metadata& record)
{
    H264SliceFields& slice = record.slice;
    if (slice.IdrPicFlag) {
        slice.no_output_of_prior_pics_flag = read_bit();
        slice.long_term_reference_flag = read_bit();
        return;
    }
    slice.adaptive_ref_pic_marking_mode_flag = read_bit();
    if (!slice.adaptive_ref_pic_marking_mode_flag)
        return;
    // The decoded picture buffer holds at most 16 frames of two fields; more operations than that
    // cannot be meaningful and would let a corrupt header run to the unit's end.
    constexpr std::uint32_t kMaxOperations = 66;
    for (std::uint32_t count = 0;; ++count) {
        if (count > kMaxOperations)
            fail(limitText("memory_management_control_operation count", count, kMaxOperations));
        const std::uint32_t operation = read_uev();
        switch (operation) {
        case 0:
            return;
        case 1:
            slice.difference_of_pic_nums_minus1 = read_uev();
            break;
        case 2:
            slice.marking_long_term_pic_num = read_uev();
            break;
        case 3:
            slice.difference_of_pic_nums_minus1 = read_uev();
            slice.long_term_frame_idx = read_uev();
            break;
        case 4:
            slice.max_long_term_frame_idx_plus1 = read_uev();
            break;
        case 5:
            slice.memory_management_control_operation_5 = 1;
            break;
        case 6:
            slice.long_term_frame_idx = read_uev();
            break;
        default:
            break;
        }
    }
}

// --- bit reader ---

void H264Parser::stream_init(const std::uint8_t* buffer, std::uint32_t length)
{
    m_buffer = m_unit = buffer;
    m_length = m_unitLength = length;
    m_scan = 0;
    m_scanned = false;
    m_unitOffset = 0;
    reset();
}

std::uint32_t H264Parser::find_boundary(std::uint32_t from) const
{
    for (std::uint32_t i = from; i + 2 < m_length; ++i) {
        if (m_buffer[i + 2] > 1) {
            i += 2;
            continue;
        }
        if (m_buffer[i] == 0 && m_buffer[i + 1] == 0 && m_buffer[i + 2] == 1)
            return i;
    }
    return m_length;
}

bool H264Parser::next_unit()
{
    const std::uint32_t start = m_scanned ? m_scan : find_boundary(0);
    m_scanned = true;
    if (start >= m_length)
        return false;
    const std::uint32_t end = find_boundary(start + 1);
    m_unit = m_buffer + start;
    m_unitOffset = start;
    m_scan = end;
    // Trailing zero bytes (the next four-byte start code's first byte, or stuffing) are no part of
    // the unit's data, so the reader's end stops before them.
    std::uint32_t dataEnd = end;
    while (dataEnd > start + 3 && m_buffer[dataEnd - 1] == 0)
        --dataEnd;
    m_unitLength = dataEnd - start;
    reset();
    return true;
}

void H264Parser::reset()
{
    m_bytePos = 0;
    m_bitPos = 0;
    m_bitsRead = 0;
}

void H264Parser::skipEmulationPrevention()
{
    if (m_bitPos == 0 && m_bytePos > 1 && m_bytePos < m_unitLength && m_unit[m_bytePos] == 3 &&
        m_unit[m_bytePos - 1] == 0 && m_unit[m_bytePos - 2] == 0)
        ++m_bytePos;
}

std::uint32_t H264Parser::read_bit()
{
    skipEmulationPrevention();
    if (m_bytePos >= m_unitLength)
        fail("read at bit " + std::to_string(m_bitsRead) + " past the unit's end of " + std::to_string(m_unitLength) +
             " bytes");
    const std::uint32_t bit = (m_unit[m_bytePos] >> (7 - m_bitPos)) & 1u;
    ++m_bitsRead;
    if (++m_bitPos == 8) {
        m_bitPos = 0;
        ++m_bytePos;
    }
    return bit;
}

std::uint32_t H264Parser::read_bits(std::uint32_t n)
{
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        value = (value << 1) | read_bit();
    return value;
}

std::uint32_t H264Parser::read_uev()
{
    std::uint32_t zeros = 0;
    while (read_bit() == 0) {
        // 2^32 - 1 and above do not fit the 32-bit field.
        if (++zeros > 31)
            fail("Exp-Golomb code with more than 31 leading zero bits");
    }
    if (zeros == 0)
        return 0;
    return ((1u << zeros) - 1) + read_bits(zeros);
}

std::uint32_t H264Parser::read_uev_max(const char* field, std::uint32_t limit)
{
    const std::uint32_t value = read_uev();
    if (value > limit)
        fail(limitText(field, value, limit));
    return value;
}

std::int32_t H264Parser::do_read_sev(std::uint32_t k)
{
    const std::int64_t half = (static_cast<std::int64_t>(k) + 1) / 2;
    return static_cast<std::int32_t>((k & 1) ? half : -static_cast<std::int64_t>(k / 2));
}

std::int32_t H264Parser::read_sev()
{
    return do_read_sev(read_uev());
}

std::uint32_t H264Parser::peek_bit()
{
    const std::uint32_t bytePos = m_bytePos, bitPos = m_bitPos;
    const std::uint64_t bitsRead = m_bitsRead;
    const std::uint32_t bit = read_bit();
    m_bytePos = bytePos;
    m_bitPos = bitPos;
    m_bitsRead = bitsRead;
    return bit;
}

std::uint8_t H264Parser::cur_byte()
{
    if (m_bytePos >= m_unitLength)
        fail("byte position past the unit's end");
    return m_unit[m_bytePos];
}

void H264Parser::seek(std::uint32_t n)
{
    m_bytePos = std::min(m_unitLength, m_bytePos + std::min(n, m_unitLength));
    m_bitPos = 0;
}

void H264Parser::seek_bits(std::uint32_t n)
{
    for (std::uint32_t i = 0; i < n; ++i)
        read_bit();
}

void H264Parser::rseek_bits(std::uint32_t n)
{
    std::uint64_t position = static_cast<std::uint64_t>(m_bytePos) * 8 + m_bitPos;
    position = n > position ? 0 : position - n;
    m_bytePos = static_cast<std::uint32_t>(position / 8);
    m_bitPos = static_cast<std::uint32_t>(position % 8);
}

std::int64_t H264Parser::bits_left() const
{
    return (static_cast<std::int64_t>(m_unitLength) - m_bytePos) * 8 - m_bitPos;
}

bool H264Parser::more_rbsp_data()
{
    skipEmulationPrevention();
    if (m_bytePos >= m_unitLength)
        return false;
    const std::int64_t remaining = bits_left();
    if (remaining > 8)
        return true;
    if (remaining <= 0)
        return false;
    const std::uint32_t rest = m_unit[m_bytePos] & ((1u << remaining) - 1);
    // Only the stop bit followed by alignment zeros is left.
    return rest != (1u << (remaining - 1));
}
