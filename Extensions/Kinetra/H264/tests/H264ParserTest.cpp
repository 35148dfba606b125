/*
 * Checks H264Parser in two ways: on encoded streams, where the parsed header values are compared
 * with those ffmpeg's trace_headers reports, and on small buffers written bit by bit. For the
 * streams, tables map a traced element name to an accessor on the parsed metadata, and units are
 * paired with traced ones by position. For the written buffers, makeSps, makePps, makeHighPps and
 * makeSlice each give one unit, and join puts them in stream order. A slice's layout depends on
 * the sets before it, so a case must give matching picture order and weighting choices to each
 * builder. The parser runs in one of two modes: RefuseUnused rejects certain coding tools,
 * ReadPastUnused reads through them so that the later fields can still be checked.
 */
#include "Extensions/Kinetra/H264/H264Parser.h"
#include "Extensions/Kinetra/H264/testing/BitWriter.h"
#include "Extensions/Kinetra/H264/testing/TestStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

using H264Testing::BitWriter;
using H264Testing::join;

namespace {

// Flattens the frames back into one list in stream order, so a test can index units by the order
// it wrote them. The shared pointers keep the units alive after the parser is gone, which the
// calls on a temporary parser rely on.
std::vector<std::shared_ptr<H264NalUnit>> allUnits(const H264Parser& parser)
{
    std::vector<std::shared_ptr<H264NalUnit>> units;
    for (const auto& frame : parser.frames())
        units.insert(units.end(), frame->nalUnits().begin(), frame->nalUnits().end());
    return units;
}

using Field = std::function<std::int64_t(const h264_metadata&)>;
// The one argument gives both the map's key and the member read, so these macros fit only where
// the trace and our struct spell the name alike; other elements need an entry written out by hand.
// Each value is widened to int64_t, so signed and unsigned fields compare the same way.
#define SPS_FIELD(name)                                                                                                \
    {                                                                                                                  \
#name, [](const h264_metadata& m) -> std::int64_t { return m.sps.name; }                                       \
    }
#define PPS_FIELD(name)                                                                                                \
    {                                                                                                                  \
#name, [](const h264_metadata& m) -> std::int64_t { return m.pps.name; }                                       \
    }
#define SLICE_FIELD(name)                                                                                              \
    {                                                                                                                  \
#name, [](const h264_metadata& m) -> std::int64_t { return m.slice.name; }                                     \
    }

// Our field for each element name trace_headers prints.
const std::map<std::string, Field>& spsFields()
{
    // Built on the first call and kept for the whole run, so the reference returned here, and the
    // pointer fieldsFor makes from it, stay valid.
    static const std::map<std::string, Field> fields = {
        SPS_FIELD(profile_idc),
        SPS_FIELD(constraint_set0_flag),
        SPS_FIELD(constraint_set1_flag),
        SPS_FIELD(constraint_set2_flag),
        SPS_FIELD(constraint_set3_flag),
        SPS_FIELD(constraint_set4_flag),
        SPS_FIELD(constraint_set5_flag),
        SPS_FIELD(level_idc),
        SPS_FIELD(seq_parameter_set_id),
        SPS_FIELD(chroma_format_idc),
        SPS_FIELD(bit_depth_luma_minus8),
        SPS_FIELD(bit_depth_chroma_minus8),
        SPS_FIELD(qpprime_y_zero_transform_bypass_flag),
        SPS_FIELD(seq_scaling_matrix_present_flag),
        SPS_FIELD(log2_max_frame_num_minus4),
        SPS_FIELD(pic_order_cnt_type),
        SPS_FIELD(log2_max_pic_order_cnt_lsb_minus4),
        SPS_FIELD(max_num_ref_frames),
        {"gaps_in_frame_num_allowed_flag",
         [](const h264_metadata& m) -> std::int64_t { return m.sps.gaps_in_frame_num_value_allowed_flag; }},
        SPS_FIELD(pic_width_in_mbs_minus1),
        SPS_FIELD(pic_height_in_map_units_minus1),
        SPS_FIELD(frame_mbs_only_flag),
        SPS_FIELD(direct_8x8_inference_flag),
        SPS_FIELD(frame_cropping_flag),
        SPS_FIELD(frame_crop_left_offset),
        SPS_FIELD(frame_crop_right_offset),
        SPS_FIELD(frame_crop_top_offset),
        SPS_FIELD(frame_crop_bottom_offset),
        SPS_FIELD(vui_parameters_present_flag),
        SPS_FIELD(aspect_ratio_info_present_flag),
        SPS_FIELD(aspect_ratio_idc),
        SPS_FIELD(overscan_info_present_flag),
        SPS_FIELD(video_signal_type_present_flag),
        SPS_FIELD(chroma_loc_info_present_flag),
        SPS_FIELD(timing_info_present_flag),
        SPS_FIELD(num_units_in_tick),
        SPS_FIELD(time_scale),
        SPS_FIELD(fixed_frame_rate_flag)};
    return fields;
}

// An element left out of this table is passed over by expectTraceFields without a failure, so a
// field added to the parser is compared only once it has an entry here.
const std::map<std::string, Field>& ppsFields()
{
    static const std::map<std::string, Field> fields = {PPS_FIELD(pic_parameter_set_id),
                                                        PPS_FIELD(seq_parameter_set_id),
                                                        PPS_FIELD(entropy_coding_mode_flag),
                                                        PPS_FIELD(bottom_field_pic_order_in_frame_present_flag),
                                                        PPS_FIELD(num_slice_groups_minus1),
                                                        PPS_FIELD(num_ref_idx_l0_default_active_minus1),
                                                        PPS_FIELD(num_ref_idx_l1_default_active_minus1),
                                                        PPS_FIELD(weighted_pred_flag),
                                                        PPS_FIELD(weighted_bipred_idc),
                                                        PPS_FIELD(pic_init_qp_minus26),
                                                        PPS_FIELD(pic_init_qs_minus26),
                                                        PPS_FIELD(chroma_qp_index_offset),
                                                        PPS_FIELD(deblocking_filter_control_present_flag),
                                                        PPS_FIELD(constrained_intra_pred_flag),
                                                        PPS_FIELD(redundant_pic_cnt_present_flag),
                                                        PPS_FIELD(transform_8x8_mode_flag),
                                                        PPS_FIELD(pic_scaling_matrix_present_flag),
                                                        PPS_FIELD(second_chroma_qp_index_offset)};
    return fields;
}

const std::map<std::string, Field>& sliceFields()
{
    // nal_ref_idc comes from the unit's header byte and sits beside the slice struct in the
    // metadata, so it can't use the macro.
    static const std::map<std::string, Field> fields = {
        {"nal_ref_idc", [](const h264_metadata& m) -> std::int64_t { return m.nal_ref_idc; }},
        SLICE_FIELD(first_mb_in_slice),
        SLICE_FIELD(slice_type),
        SLICE_FIELD(pic_parameter_set_id),
        SLICE_FIELD(frame_num),
        SLICE_FIELD(idr_pic_id),
        SLICE_FIELD(pic_order_cnt_lsb),
        SLICE_FIELD(delta_pic_order_cnt_bottom),
        SLICE_FIELD(direct_spatial_mv_pred_flag),
        SLICE_FIELD(num_ref_idx_active_override_flag),
        SLICE_FIELD(num_ref_idx_l0_active_minus1),
        SLICE_FIELD(num_ref_idx_l1_active_minus1),
        SLICE_FIELD(ref_pic_list_modification_flag_l0),
        SLICE_FIELD(ref_pic_list_modification_flag_l1),
        SLICE_FIELD(luma_log2_weight_denom),
        SLICE_FIELD(chroma_log2_weight_denom),
        SLICE_FIELD(no_output_of_prior_pics_flag),
        SLICE_FIELD(long_term_reference_flag),
        SLICE_FIELD(adaptive_ref_pic_marking_mode_flag),
        SLICE_FIELD(cabac_init_idc),
        SLICE_FIELD(slice_qp_delta),
        SLICE_FIELD(disable_deblocking_filter_idc),
        SLICE_FIELD(slice_alpha_c0_offset_div2),
        SLICE_FIELD(slice_beta_offset_div2)};
    return fields;
}

// Null means that units of this type aren't compared. expectTraceFields uses that as its filter
// first, so its later lookup on a kept unit never gets null.
const std::map<std::string, Field>* fieldsFor(H264NalTypes type)
{
    switch (type) {
    case H264NalTypes::Sps:
        return &spsFields();
    case H264NalTypes::Pps:
        return &ppsFields();
    case H264NalTypes::IdrSlice:
    case H264NalTypes::NonIdrSlice:
        return &sliceFields();
    default:
        return nullptr;
    }
}

// Must pick the same kinds of unit as fieldsFor: SPS, PPS and the two slice types. If one of them
// took in a further kind, the two lists would no longer pair up by index.
bool tracedKind(const std::string& title)
{
    return title == "Sequence Parameter Set" || title == "Picture Parameter Set" || title == "Slice Header";
}

} // namespace

namespace {

// Filters the traced units and the parsed units down to the same kinds, then compares the i-th of
// one with the i-th of the other, element by element.
void expectTraceFields(const char* name, H264Parser::Tools tools)
{
    SCOPED_TRACE(name);
    const auto& stream = H264Testing::stream(name);
    std::vector<H264Testing::TracedUnit> traced;
    for (auto& unit : H264Testing::traceHeaders(stream)) {
        if (tracedKind(unit.title))
            traced.push_back(std::move(unit));
    }
    const H264Parser parser(stream.bytes, tools);
    std::vector<std::shared_ptr<H264NalUnit>> ours;
    for (const auto& unit : allUnits(parser)) {
        if (fieldsFor(unit->type()))
            ours.push_back(unit);
    }
    // Has to stop here on a mismatch, because the loop indexes both lists with the same i. The
    // return leaves only this function, so the caller still goes on to its next stream.
    ASSERT_EQ(ours.size(), traced.size());
    std::size_t compared = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        for (const auto& [name, value] : traced[i].fields) {
            const auto* fields = fieldsFor(ours[i]->type());
            const auto field = fields->find(name);
            // The trace also prints elements that have no entry in our tables; those are skipped,
            // not failed.
            if (field == fields->end())
                continue;
            EXPECT_EQ(field->second(ours[i]->metadata()), value) << traced[i].title << " " << i << " " << name;
            ++compared;
        }
    }
    // Keeps the test from passing on nothing: if the trace's names stopped matching the tables,
    // every element would be skipped. With 6 units, more than 30 values must have been compared.
    EXPECT_GT(compared, ours.size() * 5);
    // The traced fields are raw syntax elements; this checks the size derived from them against
    // the stream's known picture size.
    const auto sps = parser.frames().front()->getSPSNal();
    ASSERT_TRUE(sps);
    EXPECT_EQ(sps->frameWidth(), stream.width);
    EXPECT_EQ(sps->frameHeight(), stream.height);
}

} // namespace

// Every header element trace_headers prints and we keep has ffmpeg's value, over each stream; the
// stream with scaling matrices is read through them as a sizing reader asks.
TEST(H264ParserStreamTest, FieldsEqualTraceHeaders)
{
    for (const char* name : {"baseline", "main", "wide", "slices"})
        expectTraceFields(name, H264Parser::Tools::RefuseUnused);
    expectTraceFields("high", H264Parser::Tools::ReadPastUnused);
}

// x264's stream with scaling matrices (cqm=jvt) is refused by the parser as it is used for
// decoding; the same encoder's streams without them parse.
TEST(H264ParserStreamTest, StreamWithScalingMatricesIsRefused)
{
    try {
        H264Parser parser(H264Testing::stream("high").bytes);
        ADD_FAILURE() << "parsed";
    } catch (const H264ParseError& error) {
        // The message names the kind of header that failed, while reason() carries the cause, so
        // each is checked for its own part.
        EXPECT_NE(std::string(error.what()).find("Failed to parse"), std::string::npos) << error.what();
        EXPECT_NE(error.reason().find("scaling matrices are not supported"), std::string::npos) << error.reason();
    }
    for (const char* name : {"baseline", "main", "wide", "slices", "bench"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(H264Parser(H264Testing::stream(name).bytes).frames().empty());
    }
}

TEST(H264ParserTest, StreamUnitsGroupIntoFramesWithSeiAndWithoutDelimiters)
{
    const auto& stream = H264Testing::stream("slices");
    const auto frames = H264Parser(stream.bytes).frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(frames[0]->isIdrFrame());
    EXPECT_TRUE(frames[0]->hasSPSData());
    EXPECT_TRUE(frames[0]->hasNal(H264NalTypes::Sei));
    EXPECT_FALSE(frames[1]->isIdrFrame());
    for (const auto& frame : frames) {
        EXPECT_FALSE(frame->hasNal(H264NalTypes::AccessUnitDelimiter));
        int slices = 0;
        // Each comparison adds 0 or 1, so this counts the slices of either type. Four per frame
        // shows that slices of one picture stay together instead of each opening a frame.
        for (const auto& unit : frame->nalUnits())
            slices += unit->type() == H264NalTypes::IdrSlice || unit->type() == H264NalTypes::NonIdrSlice;
        EXPECT_EQ(slices, 4);
    }
    // Payloads point at the NAL header byte and stop before the next start code.
    for (const auto& unit : frames[0]->nalUnits()) {
        // The low five bits of the header byte are the unit type: an SPS header of 0x67 gives 0x67
        // & 0x1F = 7.
        EXPECT_EQ(unit->payload()[0] & 0x1F, static_cast<int>(unit->type()));
        const std::uint8_t* end = unit->payload() + unit->payloadLength();
        ASSERT_LE(end, stream.bytes.data() + stream.bytes.size());
        // The last unit of the buffer may have no start code after it, so the bytes behind a unit
        // are read only when three of them exist. Two zeros are enough to check, as both the
        // three-byte and the four-byte start code begin with them.
        if (end + 3 <= stream.bytes.data() + stream.bytes.size())
            EXPECT_TRUE(end[0] == 0 && end[1] == 0);
    }
}

namespace {

// A Main or High profile SPS of 1920x1080 (120x68 macroblocks, 4 rows cropped), with the parts the
// cases vary.
struct SpsShape {
    // The cases fill this struct by position, as in {77, false, 0} for profile, matrix and picture
    // order type, so the order of the members matters. The defaults give (119 + 1) * 16 = 1920
    // wide and (67 + 1) * 16 = 1088 high, less 4 crop units of 2 rows = 1080.
    int profile = 77;
    bool scalingMatrix = false;
    int pocType = 2;
    std::uint32_t maxRefFrames = 1;
    std::uint32_t widthInMbsMinus1 = 119;
    std::uint32_t heightInMapUnitsMinus1 = 67;
    // Left, right, top, bottom, in crop units (two pixels each way in 4:2:0 frames).
    std::uint32_t crop[4] = {0, 0, 0, 4};
};

// Writes the fields strictly in the standard's syntax order, since nothing in the bits marks where
// one ends. The timing values come after the parts that vary, so a test that reads time_scale 50
// also shows that everything before it was read at its right length.
std::vector<std::uint8_t> makeSps(const SpsShape& shape, bool longStart = false)
{
    BitWriter w;
    w.bits(shape.profile, 8).zeros(8).bits(40, 8).ue(0);
    // Chroma format, bit depths and the matrix flag exist only for High and some other profiles. A
    // Main SPS must leave them out, and scalingMatrix has no effect unless the profile is 100.
    if (shape.profile == 100) {
        w.ue(1).ue(0).ue(0).bit(false).bit(shape.scalingMatrix);
        if (shape.scalingMatrix) {
            // List 0 coded with two deltas (the second ends it), list 6 (8x8) with one delta; the
            // rest absent.
            w.bit(true).se(5).se(-13);
            // Eight lists are flagged in 4:2:0: list 0 above, 1 to 5 here, then 6 and 7. A scale
            // starts at 8, so in list 0 the deltas give 8 + 5 = 13 and 13 - 13 = 0, which ends the
            // list; in list 6 the first delta gives 8 - 8 = 0 at once.
            for (int i = 1; i < 6; ++i)
                w.bit(false);
            w.bit(true).se(-8);
            w.bit(false);
        }
    }
    // The leading 0 is log2_max_frame_num_minus4, which makes frame_num 4 bits wide, the width
    // makeSlice writes. For type 0 the 2 below makes the picture order count 2 + 4 = 6 bits, again
    // as makeSlice has it.
    w.ue(0).ue(shape.pocType);
    if (shape.pocType == 0)
        w.ue(2);
    // The first flag is false, so slices carry their own order count deltas. Then come the offset
    // for non-reference pictures (-2), top to bottom (1), and a cycle of 2 frames with offsets 4
    // and -3.
    if (shape.pocType == 1)
        w.bit(false).se(-2).se(1).ue(2).se(4).se(-3);
    w.ue(shape.maxRefFrames).bit(false).ue(shape.widthInMbsMinus1).ue(shape.heightInMapUnitsMinus1);
    w.bit(true).bit(true).bit(true).ue(shape.crop[0]).ue(shape.crop[1]).ue(shape.crop[2]).ue(shape.crop[3]);
    // VUI with only timing: num_units_in_tick 1 escapes as 00 00 03 00 01.
    w.bit(true).bit(false).bit(false).bit(false).bit(false).bit(true).bits(1, 32).bits(50, 32).bit(false);
    return w.unit(3, 7, longStart);
}

// Three choices here shape makeSlice's header: no CABAC, so no cabac_init_idc; the bottom field
// order flag set, so a second order count delta; deblocking control present, so three values at
// the end.
std::vector<std::uint8_t> makePps(bool weighted = false)
{
    BitWriter w;
    w.ue(0).ue(0).bit(false).bit(true).ue(0).ue(0).ue(0).bit(weighted).bits(0, 2).se(-3).se(0).se(0);
    w.bit(true).bit(false).bit(false);
    return w.unit(3, 8);
}

// A High profile PPS with the tail after redundant_pic_cnt_present_flag: no 8x8 transform, scaling
// matrices present (all six lists absent) when asked, and second_chroma_qp_index_offset 1.
std::vector<std::uint8_t> makeHighPps(bool scalingMatrix)
{
    BitWriter w;
    w.ue(0).ue(0).bit(false).bit(true).ue(0).ue(0).ue(0).bit(false).bits(0, 2).se(-3).se(0).se(0);
    w.bit(true).bit(false).bit(false);
    w.bit(false).bit(scalingMatrix);
    // Six lists and not eight, because the 8x8 lists are flagged only when the 8x8 transform is
    // on, and it is off here.
    if (scalingMatrix)
        for (int i = 0; i < 6; ++i)
            w.bit(false);
    // The first chroma offset above is 0, and an absent second offset is taken to equal the first.
    // Reading 1 therefore proves that the tail was really parsed.
    w.se(1);
    return w.unit(3, 8);
}

// A slice header; for P slices the override of the list 0 count is written when refIdx is given.
std::vector<std::uint8_t> makeSlice(int type, std::uint32_t sliceType, std::uint32_t frameNum, int pocType,
                                    long refIdx = -1, bool weighted = false)
{
    // Writes first_mb_in_slice 0, the slice type, PPS id 0 and a 4-bit frame_num, so frameNum must
    // stay within 0 to 15. The SPS allows frames only, so no field flag follows.
    BitWriter w;
    w.ue(0).ue(sliceType).ue(0).bits(frameNum, 4);
    if (type == 5)
        w.ue(0);
    if (pocType == 0)
        w.bits(0, 6).se(0);
    if (pocType == 1)
        w.se(-7).se(2);
    const bool intra = sliceType % 5 == 2;
    if (!intra) {
        w.bit(refIdx >= 0);
        if (refIdx >= 0)
            w.ue(static_cast<std::uint64_t>(refIdx));
        w.bit(false);
    }
    // Must be set only together with makePps(true), or the reader won't expect the table. It holds
    // refIdx + 1 entries, 32 for refIdx 31, each with a luma weight of 3 and offset of -1 and no
    // chroma weights; with refIdx at -1 it would have none.
    if (weighted) {
        w.ue(2).ue(1);
        for (long i = 0; i <= refIdx; ++i)
            w.bit(true).se(3).se(-1).bit(false);
    }
    // Reference marking is present because the units are written with a nonzero nal_ref_idc: two
    // flags for an IDR picture, one for the others.
    if (type == 5)
        w.bit(false).bit(false);
    else
        w.bit(false);
    // The QP delta of 2 follows all the parts whose length varies, so the tests read it back to
    // show that the reader was still at the right bit.
    w.se(2).ue(0).se(0).se(0);
    return w.unit(type == 5 ? 3 : 2, type);
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> values)
{
    return std::vector<std::uint8_t>(values.begin(), values.end());
}

} // namespace

TEST(H264ParserTest, BuffersWithoutUnitsYieldNoFrames)
{
    EXPECT_TRUE(H264Parser(std::vector<std::uint8_t>{}).frames().empty());
    // Neither 0 0 2 nor the two zeros at the end is a start code, which needs 0 0 1.
    EXPECT_TRUE(H264Parser(bytes({1, 2, 3, 0, 0, 2, 0, 0})).frames().empty());
    // A start code with nothing behind it, and a unit that is only a header byte of an unkept type.
    EXPECT_TRUE(H264Parser(bytes({0, 0, 1})).frames().empty());
    EXPECT_TRUE(H264Parser(bytes({0, 0, 0, 1, 0x09, 0xF0})).frames().empty());
}

TEST(H264ParserTest, FourByteStartCodesGiveTheSameUnits)
{
    const auto shortForm = join({makeSps({}), makePps(), makeSlice(5, 7, 0, 2)});
    // Only the SPS gets the longer start code. Its extra zero must not be counted in any unit's
    // payload, hence the equal lengths below.
    const auto longForm = join({makeSps({}, true), makePps(), makeSlice(5, 7, 0, 2)});
    const auto a = allUnits(H264Parser(shortForm));
    const auto b = allUnits(H264Parser(longForm));
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->type(), b[i]->type());
        EXPECT_EQ(a[i]->payloadLength(), b[i]->payloadLength());
    }
    // These hold only if the 03 escape byte inside the timing fields is dropped before the bits
    // are read.
    EXPECT_EQ(a[0]->metadata().sps.num_units_in_tick, 1u);
    EXPECT_EQ(a[0]->metadata().sps.time_scale, 50u);
    EXPECT_EQ(a[0]->frameWidth(), 1920u);
    EXPECT_EQ(a[0]->frameHeight(), 1080u);
    EXPECT_EQ(a[2]->sliceType(), H264SliceType::I);
}

TEST(H264ParserTest, FramesSplitAtFrameNumAndParameterSetsJoinTheIdrPicture)
{
    // The delimiter between the pictures is left out of the frames: the frame after it counts just
    // its two slices.
    const std::vector<std::uint8_t> aud = bytes({0, 0, 1, 0x09, 0xF0});
    const std::vector<std::uint8_t> sei = bytes({0, 0, 1, 0x06, 0x05, 0x01, 0x00, 0x80});
    const auto buffer = join({makeSps({}), makePps(), makeSlice(5, 7, 0, 2), aud, makeSlice(1, 5, 1, 2, 0),
                              makeSlice(1, 5, 1, 2, 0), sei, makeSlice(1, 5, 3, 2, 0)});
    const auto frames = H264Parser(buffer).frames();
    ASSERT_EQ(frames.size(), 4u);
    // The SPS and PPS belong to the frame of the IDR slice that follows them.
    EXPECT_EQ(frames[0]->nalUnits().size(), 3u);
    EXPECT_TRUE(frames[0]->isIdrFrame());
    EXPECT_EQ(frames[1]->id(), 1u);
    // Both slices begin at macroblock 0, yet they share a frame because their frame_num is 1 in
    // both; a new first macroblock doesn't split frames.
    EXPECT_EQ(frames[1]->nalUnits().size(), 2u);
    // An SEI ahead of a non-IDR slice stands in a frame of its own with id 0, between the frames 1
    // and 3. That makes four frames out of three pictures.
    EXPECT_EQ(frames[2]->id(), 0u);
    EXPECT_TRUE(frames[2]->hasNal(H264NalTypes::Sei));
    EXPECT_EQ(frames[3]->id(), 3u);
    EXPECT_EQ(frames[3]->getNal(H264NalTypes::NonIdrSlice)->sliceType(), H264SliceType::P);
}

// Valid headers that are read through, and headers whose values break a limit.
struct HeaderCase {
    const char* name;
    // A function, so the buffer is built only when its case runs, under that case's trace.
    std::function<std::vector<std::uint8_t>()> buffer;
    const char* error; // nullptr: parses
    std::function<void(const std::vector<std::shared_ptr<H264NalUnit>>&)> check;
    H264Parser::Tools tools = H264Parser::Tools::RefuseUnused;
};

// For a refused header, what() must match the text exactly and reason() must only be non-empty.
// FAIL and the ASSERT macros return from the enclosing function, which is why this one returns
// void.
void expectHeaderCase(const HeaderCase& c)
{
    SCOPED_TRACE(c.name);
    const auto buffer = c.buffer();
    if (c.error) {
        try {
            H264Parser parser(buffer, c.tools);
            FAIL() << "parsed";
        } catch (const H264ParseError& error) {
            EXPECT_STREQ(error.what(), c.error);
            EXPECT_FALSE(error.reason().empty());
        }
        return;
    }
    const H264Parser parser(buffer, c.tools);
    if (c.check)
        c.check(allUnits(parser));
}

TEST(H264ParserTest, HeadersParseOrAreRefused)
{
    const HeaderCase cases[] = {
        HeaderCase{"HighWithScalingMatrix",
                   [] {
                       return join({makeSps({100, true}), makePps(), makeSlice(5, 7, 0, 2)});
                   },
                   "Failed to parse SSP header", nullptr},
        HeaderCase{"HighWithoutScalingMatrix",
                   [] {
                       return join({makeSps({100, false}), makeHighPps(false), makeSlice(5, 7, 0, 2)});
                   },
                   nullptr,
                   [](const auto& units) {
                       ASSERT_EQ(units.size(), 3u);
                       EXPECT_EQ(units[0]->metadata().sps.time_scale, 50u);
                       EXPECT_EQ(units[1]->metadata().pps.second_chroma_qp_index_offset, 1);
                       EXPECT_EQ(units[0]->frameHeight(), 1080u);
                   }},
        HeaderCase{"HighPpsWithScalingMatrix",
                   [] {
                       // The flag alone is enough for refusal: all six lists in this PPS are
                       // absent.
                       return join({makeSps({100, false}), makeHighPps(true), makeSlice(5, 7, 0, 2)});
                   },
                   "Failed to parse PPS header", nullptr},
        HeaderCase{"HighWithScalingMatrixReadPastForSizing",
                   [] {
                       return join({makeSps({100, true}), makeHighPps(true), makeSlice(5, 7, 0, 2)});
                   },
                   nullptr,
                   [](const auto& units) {
                       ASSERT_EQ(units.size(), 3u);
                       EXPECT_EQ(units[0]->metadata().sps.seq_scaling_matrix_present_flag, 1);
                       EXPECT_EQ(units[0]->metadata().sps.time_scale, 50u);
                       EXPECT_EQ(units[1]->metadata().pps.second_chroma_qp_index_offset, 1);
                       EXPECT_EQ(units[0]->frameHeight(), 1080u);
                   },
                   H264Parser::Tools::ReadPastUnused},
        HeaderCase{"PocType0",
                   [] {
                       return join({makeSps({77, false, 0}), makePps(), makeSlice(5, 7, 0, 0)});
                   },
                   nullptr,
                   [](const auto& units) {
                       EXPECT_EQ(units[0]->metadata().sps.log2_max_pic_order_cnt_lsb_minus4, 2u);
                       EXPECT_EQ(units[2]->metadata().slice.slice_qp_delta, 2);
                   }},
        HeaderCase{"PocType1",
                   [] {
                       // Picture order type 1 is valid syntax but refused in the default mode; the
                       // next case gives the same buffer to the reading mode.
                       return join({makeSps({77, false, 1}), makePps(), makeSlice(5, 7, 0, 1)});
                   },
                   "Failed to parse SSP header", nullptr},
        HeaderCase{"PocType1ReadPastForSizing",
                   [] {
                       return join({makeSps({77, false, 1}), makePps(), makeSlice(5, 7, 0, 1)});
                   },
                   nullptr,
                   [](const auto& units) {
                       const auto& sps = units[0]->metadata().sps;
                       EXPECT_EQ(sps.pic_order_cnt_type, 1u);
                       EXPECT_EQ(sps.offset_for_non_ref_pic, -2);
                       EXPECT_EQ(sps.num_ref_frames_in_pic_order_cnt_cycle, 2u);
                       EXPECT_EQ(sps.time_scale, 50u);
                       // The slice carries these two deltas because the SPS leaves its always-zero
                       // flag unset and the PPS sets the bottom field order flag.
                       EXPECT_EQ(units[2]->metadata().slice.delta_pic_order_cnt[0], -7);
                       EXPECT_EQ(units[2]->metadata().slice.delta_pic_order_cnt[1], 2);
                       EXPECT_EQ(units[2]->metadata().slice.slice_qp_delta, 2);
                   },
                   H264Parser::Tools::ReadPastUnused},
        HeaderCase{"WeightTableOfThirtyTwoEntries",
                   [] {
                       return join({makeSps({}), makePps(true), makeSlice(1, 0, 1, 2, 31, true)});
                   },
                   nullptr,
                   [](const auto& units) {
                       const auto& slice = units[2]->metadata().slice;
                       EXPECT_EQ(slice.num_ref_idx_l0_active_minus1, 31u);
                       EXPECT_EQ(slice.luma_weight_l0[31], 3);
                       EXPECT_EQ(slice.luma_offset_l0[31], -1);
                       // No chroma weight was coded, so the default of 1 << chroma denominator
                       // applies: 1 << 1 = 2. Index 31 is the last of the 32 entries.
                       EXPECT_EQ(slice.chroma_weight_l0[31][1], 2);
                       EXPECT_EQ(slice.slice_qp_delta, 2);
                   }},
        HeaderCase{"ReferenceCountAboveThirtyTwo",
                   [] {
                       // One more than the case above: 32 is the count minus 1, so the slice asks
                       // for 33 references.
                       return join({makeSps({}), makePps(true), makeSlice(1, 0, 1, 2, 32, true)});
                   },
                   "Failed to parse SLWP header", nullptr},
        HeaderCase{"ExpGolombOfMoreThan32Bits",
                   [] {
                       BitWriter w;
                       // After profile, flags and level, the set id is a code of 32 zeros, a one
                       // and 32 more zeros, 65 bits in all. It stands for 2^32 - 1, one above the
                       // largest value an unsigned Exp-Golomb element may have.
                       w.bits(77, 8).zeros(8).bits(40, 8).zeros(32).bit(true).zeros(32).ue(0).ue(2);
                       return w.unit(3, 7);
                   },
                   "Failed to parse SSP header", nullptr},
        HeaderCase{"SpsCutShort",
                   [] {
                       auto sps = makeSps({});
                       // Nine bytes are the 3-byte start code, the header byte and 5 bytes of
                       // data, so the cut falls inside the code for the picture's width.
                       sps.resize(9);
                       return sps;
                   },
                   "Failed to parse SSP header", nullptr},
        HeaderCase{"SliceGroups",
                   [] {
                       BitWriter w;
                       // The fifth value is num_slice_groups_minus1, so 1 asks for two slice
                       // groups.
                       w.ue(0).ue(0).bit(false).bit(false).ue(1).ue(0);
                       return w.unit(3, 8);
                   },
                   "Failed to parse PPS header", nullptr},
        HeaderCase{"SliceTypeOutOfRange",
                   [] {
                       // One above the highest slice type, 9. makeSlice writes the rest as for a P
                       // slice, so the type is the only thing wrong with the header.
                       return join({makeSps({}), makePps(), makeSlice(1, 10, 1, 2)});
                   },
                   "Failed to parse SLWP header", nullptr}};
    for (const HeaderCase& c : cases)
        expectHeaderCase(c);
}

struct CropCase {
    const char* name;
    std::uint32_t widthInMbsMinus1, heightInMapUnitsMinus1;
    std::uint32_t crop[4];
    // 0 x 0: refused.
    std::uint32_t width, height;
};

// A crop may leave as little as one crop unit, never less: the picture's size would wrap below zero.
TEST(H264ParserTest, CropThatCoversThePictureIsRefused)
{
    // A crop unit is 2 pixels, so a 16-pixel side has 8 units and the 1088 rows have 544. Left 4
    // and right 4 leave 0, and 300 + 244 = 544 leaves 0 as well, while 545 goes past the edge.
    // Left 3 and right 4 use 14 pixels and leave 2, the smallest size accepted.
    const CropCase cases[] = {
        {"LeftCropBeyondASixteenPixelPicture", 0, 0, {100, 0, 0, 0}, 0, 0},
        {"LeftAndRightMeetExactly", 0, 0, {4, 4, 0, 0}, 0, 0},
        {"BottomCropBeyondTheHeight", 119, 67, {0, 0, 0, 545}, 0, 0},
        {"TopAndBottomCoverTheHeight", 119, 67, {0, 0, 300, 244}, 0, 0},
        {"LargestCropsOfTheField", 0, 0, {65535, 65535, 65535, 65535}, 0, 0},
        {"OneCropUnitLeftEachWay", 0, 0, {3, 4, 0, 7}, 2, 2},
        {"UsualHdCrop", 119, 67, {0, 0, 0, 4}, 1920, 1080},
    };
    for (const CropCase& c : cases) {
        SCOPED_TRACE(c.name);
        SpsShape shape;
        shape.widthInMbsMinus1 = c.widthInMbsMinus1;
        shape.heightInMapUnitsMinus1 = c.heightInMapUnitsMinus1;
        std::copy(std::begin(c.crop), std::end(c.crop), std::begin(shape.crop));
        const auto buffer = join({makeSps(shape), makePps(), makeSlice(5, 7, 0, 2)});
        // Width alone marks a refused case, so a row that is refused must have 0 there.
        if (c.width == 0) {
            try {
                H264Parser parser(buffer);
                ADD_FAILURE() << "parsed as " << allUnits(parser)[0]->frameWidth() << "x"
                              << allUnits(parser)[0]->frameHeight();
            } catch (const H264ParseError& error) {
                EXPECT_STREQ(error.what(), "Failed to parse SSP header");
                EXPECT_NE(error.reason().find("frame cropping leaves a picture of"), std::string::npos)
                    << error.reason();
            }
            continue;
        }
        const auto units = allUnits(H264Parser(buffer));
        ASSERT_FALSE(units.empty());
        EXPECT_EQ(units[0]->frameWidth(), c.width);
        EXPECT_EQ(units[0]->frameHeight(), c.height);
    }
}

TEST(H264ParserTest, SliceTypeMapsModuloFive)
{
    // The unit has no payload: sliceType() works from the metadata alone, so the type can be set
    // by hand.
    H264NalUnit unit(H264NalTypes::NonIdrSlice, nullptr);
    unit.metadata().slice.slice_type = 7;
    EXPECT_EQ(unit.sliceType(), H264SliceType::I);
    unit.metadata().slice.slice_type = 10;
    // 10 modulo 5 would be 0, a valid type, so the range has to be checked before the modulo is
    // taken.
    EXPECT_THROW(unit.sliceType(), std::runtime_error);
}
