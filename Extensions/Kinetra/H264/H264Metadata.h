/*
 * Plain records for the syntax elements of one NAL unit, from which H264NalUnit derives picture
 * sizes and the slice type. Values stay in coded form, so a reader undoes the minus1, minus8, div2
 * or log2 that a name carries. Flags are bytes rather than bool and also serve as numbers, as in 2
 * - frame_mbs_only_flag. A zero does not tell an element that was absent from one coded as zero.
 */
#pragma once

#include <cstdint>

// The standard's nal_unit_type values that the parser tells apart.
enum class H264NalTypes : std::uint8_t {
    // nal_unit_type has five bits, so a cast can yield a value without a name here, such as 14; a
    // switch over this type needs a default.
    Unspecified = 0,
    NonIdrSlice = 1,
    PartitionA = 2,
    PartitionB = 3,
    PartitionC = 4,
    IdrSlice = 5,
    Sei = 6,
    Sps = 7,
    Pps = 8,
    AccessUnitDelimiter = 9,
    EndOfSequence = 10,
    EndOfStream = 11,
    Filler = 12,
};

// slice_type modulo 5.
enum class H264SliceType : std::uint8_t { P = 0, B = 1, I = 2, SP = 3, SI = 4 };

// The SPS fields as read; elements a repeated structure reads more than once keep the last value.
struct H264SpsFields {
    std::uint8_t profile_idc = 0;
    std::uint8_t constraint_set0_flag = 0, constraint_set1_flag = 0, constraint_set2_flag = 0;
    std::uint8_t constraint_set3_flag = 0, constraint_set4_flag = 0, constraint_set5_flag = 0;
    std::uint8_t level_idc = 0;
    std::uint32_t seq_parameter_set_id = 0;
    // 0 is monochrome, 1 is 4:2:0, 2 is 4:2:2 and 3 is 4:4:4. The standard infers 1 where the
    // profile does not send the element, which differs from the zero of an untouched record.
    std::uint32_t chroma_format_idc = 0;
    std::uint8_t separate_colour_plane_flag = 0;
    // Two here means 10-bit samples; luma and chroma may differ.
    std::uint32_t bit_depth_luma_minus8 = 0, bit_depth_chroma_minus8 = 0;
    std::uint8_t qpprime_y_zero_transform_bypass_flag = 0;
    std::uint8_t seq_scaling_matrix_present_flag = 0;
    // Derived, not read from the stream: 0 when separate_colour_plane_flag is 1, otherwise
    // chroma_format_idc. A 4:4:4 stream in separate planes thus has 3 there and 0 here, and the
    // crop units look at both.
    std::uint32_t ChromaArrayType = 0;
    std::uint32_t log2_max_frame_num_minus4 = 0;
    // Two to the power of log2_max_frame_num_minus4 + 4, so a coded 0 gives 16; frame_num wraps at
    // this value.
    std::uint32_t MaxFrameNum = 0;
    std::uint32_t pic_order_cnt_type = 0;
    std::uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    std::uint8_t delta_pic_order_always_zero_flag = 0;
    std::int32_t offset_for_non_ref_pic = 0, offset_for_top_to_bottom_field = 0;
    std::uint32_t num_ref_frames_in_pic_order_cnt_cycle = 0;
    std::uint32_t max_num_ref_frames = 0;
    std::uint8_t gaps_in_frame_num_value_allowed_flag = 0;
    // Counted in macroblocks of 16 samples: 119 gives a width of 1920. A map unit is one
    // macroblock row when frame_mbs_only_flag is 1 and covers two rows of the frame when it is 0.
    std::uint32_t pic_width_in_mbs_minus1 = 0, pic_height_in_map_units_minus1 = 0;
    std::uint8_t frame_mbs_only_flag = 0, mb_adaptive_frame_field_flag = 0, direct_8x8_inference_flag = 0;
    std::uint8_t frame_cropping_flag = 0;
    // In crop units, not samples. For progressive 4:2:0 a unit is 2, so a bottom offset of 4 takes
    // 8 rows and turns 1088 into 1080.
    std::uint32_t frame_crop_left_offset = 0, frame_crop_right_offset = 0;
    std::uint32_t frame_crop_top_offset = 0, frame_crop_bottom_offset = 0;
    std::uint8_t vui_parameters_present_flag = 0;
    std::uint8_t aspect_ratio_info_present_flag = 0, aspect_ratio_idc = 0;
    // Sent only when aspect_ratio_idc is 255; other values pick a ratio from the standard's table.
    std::uint16_t sar_width = 0, sar_height = 0;
    std::uint8_t overscan_info_present_flag = 0, overscan_appropriate_flag = 0;
    std::uint8_t video_signal_type_present_flag = 0, video_format = 0, video_full_range_flag = 0;
    std::uint8_t colour_description_present_flag = 0;
    std::uint8_t colour_primaries = 0, transfer_characteristics = 0, matrix_coefficients = 0;
    std::uint8_t chroma_loc_info_present_flag = 0;
    std::uint32_t chroma_sample_loc_type_top_field = 0, chroma_sample_loc_type_bottom_field = 0;
    std::uint8_t timing_info_present_flag = 0;
    // A tick is a field's time, so time_scale 60 with num_units_in_tick 1 means 30 frames a
    // second.
    std::uint32_t num_units_in_tick = 0, time_scale = 0;
    std::uint8_t fixed_frame_rate_flag = 0;
};

struct H264PpsFields {
    std::uint32_t pic_parameter_set_id = 0, seq_parameter_set_id = 0;
    std::uint8_t entropy_coding_mode_flag = 0, bottom_field_pic_order_in_frame_present_flag = 0;
    std::uint32_t num_slice_groups_minus1 = 0;
    // Defaults for the slices, which replace them when num_ref_idx_active_override_flag is 1.
    std::uint32_t num_ref_idx_l0_default_active_minus1 = 0, num_ref_idx_l1_default_active_minus1 = 0;
    std::uint8_t weighted_pred_flag = 0, weighted_bipred_idc = 0;
    // A slice starts at 26 + pic_init_qp_minus26 + slice_qp_delta: -3 and 5 give 28.
    std::int32_t pic_init_qp_minus26 = 0, pic_init_qs_minus26 = 0, chroma_qp_index_offset = 0;
    std::uint8_t deblocking_filter_control_present_flag = 0, constrained_intra_pred_flag = 0;
    std::uint8_t redundant_pic_cnt_present_flag = 0, transform_8x8_mode_flag = 0;
    std::uint8_t pic_scaling_matrix_present_flag = 0;
    std::int32_t second_chroma_qp_index_offset = 0;
};

// Reference lists hold at most 32 entries.
constexpr std::uint32_t kH264MaxRefIdx = 32;

struct H264SliceFields {
    std::uint8_t IdrPicFlag = 0;
    // slice_type is the raw value 0 to 9, where 5 to 9 also promise that the picture's other
    // slices share the type; 7 and 2 are both I.
    std::uint32_t first_mb_in_slice = 0, slice_type = 0, slice_type_mod5 = 0, pic_parameter_set_id = 0;
    std::uint8_t colour_plane_id = 0;
    std::uint32_t frame_num = 0;
    std::uint8_t field_pic_flag = 0, bottom_field_flag = 0;
    std::uint32_t idr_pic_id = 0, pic_order_cnt_lsb = 0;
    std::int32_t delta_pic_order_cnt_bottom = 0;
    std::int32_t delta_pic_order_cnt[2] = {0, 0};
    std::uint32_t redundant_pic_cnt = 0;
    std::uint8_t direct_spatial_mv_pred_flag = 0, num_ref_idx_active_override_flag = 0;
    std::uint32_t num_ref_idx_l0_active_minus1 = 0, num_ref_idx_l1_active_minus1 = 0;
    std::uint8_t ref_pic_list_modification_flag_l0 = 0, ref_pic_list_modification_flag_l1 = 0;
    // One value each for what the stream sends as a list of commands, so the record cannot replay
    // a list of several.
    std::uint32_t modification_of_pic_nums_idc = 0, abs_diff_pic_num_minus1 = 0, long_term_pic_num = 0;
    std::uint32_t luma_log2_weight_denom = 0, chroma_log2_weight_denom = 0;
    std::uint8_t luma_weight_l0_flag = 0, chroma_weight_l0_flag = 0;
    std::uint8_t luma_weight_l1_flag = 0, chroma_weight_l1_flag = 0;
    // Indexed by reference index, which must stay below kH264MaxRefIdx. A weight is a fraction of
    // two to the power of the denominator: with luma_log2_weight_denom 5, 32 leaves the sample
    // unscaled.
    std::int32_t luma_weight_l0[kH264MaxRefIdx] = {}, luma_offset_l0[kH264MaxRefIdx] = {};
    // The second index is 0 for Cb and 1 for Cr.
    std::int32_t chroma_weight_l0[kH264MaxRefIdx][2] = {}, chroma_offset_l0[kH264MaxRefIdx][2] = {};
    std::int32_t luma_weight_l1[kH264MaxRefIdx] = {}, luma_offset_l1[kH264MaxRefIdx] = {};
    std::int32_t chroma_weight_l1[kH264MaxRefIdx][2] = {}, chroma_offset_l1[kH264MaxRefIdx][2] = {};
    std::uint8_t no_output_of_prior_pics_flag = 0, long_term_reference_flag = 0;
    std::uint8_t adaptive_ref_pic_marking_mode_flag = 0;
    // The standard names this element long_term_pic_num too; this one belongs to reference
    // marking, the other to list modification.
    std::uint32_t difference_of_pic_nums_minus1 = 0, marking_long_term_pic_num = 0, long_term_frame_idx = 0;
    std::uint32_t max_long_term_frame_idx_plus1 = 0;
    std::uint8_t memory_management_control_operation_5 = 0;
    std::uint32_t cabac_init_idc = 0;
    std::int32_t slice_qp_delta = 0;
    std::uint8_t sp_for_switch_flag = 0;
    std::int32_t slice_qs_delta = 0;
    std::uint32_t disable_deblocking_filter_idc = 0;
    std::int32_t slice_alpha_c0_offset_div2 = 0, slice_beta_offset_div2 = 0;
};

// One flat record per NAL unit, all zero when the unit is made. A slice fills its SPS and PPS parts
// from the parameter sets it names.
struct h264_metadata {
    // Zero means that no other picture refers to this unit's picture.
    std::uint8_t nal_ref_idc = 0;
    H264SpsFields sps;
    H264PpsFields pps;
    H264SliceFields slice;
};
