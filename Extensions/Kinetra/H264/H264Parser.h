#pragma once

#include "H264Frame.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A header that could not be read. what() is the header's fixed text ("Failed to parse SLWP
// header", "Failed to parse SSP header", "Failed to parse PPS header"); reason() names the field
// and the limit it broke.
class H264ParseError : public std::runtime_error {
public:
    H264ParseError(const std::string& text, std::string reason);
    const std::string& reason() const { return m_reason; }

private:
    std::string m_reason;
};

// Reads one Annex B buffer in its constructor: splits it into NAL units, reads SPS, PPS and slice
// headers, and groups the units into frames. Decodes no picture data and keeps nothing from one
// buffer to the next. Every read is bounded by the unit's end; a header that is cut short or
// breaks a limit throws H264ParseError, and then no frame remains. A slice whose parameter sets are
// not in the same buffer keeps only the fields up to pic_parameter_set_id (frame_num stays 0). Any thread; one object
// is used by one thread.
//
// The parser refuses the coding tools the system's streams do not use: an SPS with scaling
// matrices or picture-order type 1 fails ("Failed to parse SSP header"), a PPS with scaling
// matrices too ("Failed to parse PPS header"). A reader that only sizes a picture can ask for
// ReadPastUnusedTools, which reads through them instead.
class H264Parser {
public:
    enum class Tools { RefuseUnused, ReadPastUnused };

    explicit H264Parser(const std::vector<std::uint8_t>& buffer, Tools tools = Tools::RefuseUnused);

    std::vector<std::shared_ptr<H264Frame>> frames() const { return m_frames; }

    // Profiles whose SPS carries the chroma format and bit depth fields.
    static bool sps_profile_list(std::uint32_t profile_idc);
    // Profiles whose PPS ends before transform_8x8_mode_flag.
    static bool short_pps_expected(const h264_metadata& record);

private:
    void parseStream();
    void addToFrame(std::shared_ptr<H264NalUnit> unit, std::shared_ptr<H264Frame>& open);

    void read_seq_parameter_set(h264_metadata& record);
    void read_sps_fields(H264SpsFields& sps);
    void read_scaling_lists(int count);
    void read_vui(H264SpsFields& sps);
    void read_pic_parameter_set(h264_metadata& record);
    void read_pps_fields(H264PpsFields& pps);
    void read_slwp_header(h264_metadata& record, H264NalTypes type);
    void read_slice_fields(h264_metadata& record, H264NalTypes type);
    void read_ref_pic_list_modification(H264SliceFields& slice);
    void read_pred_weight_table(h264_metadata& record);
    void read_dec_ref_pic_marking(h264_metadata& record);

    // Bit reader over the current unit; every read past the unit's end throws.
    void stream_init(const std::uint8_t* buffer, std::uint32_t length);
    bool next_unit();
    void reset();
    std::uint32_t read_bit();
    std::uint32_t read_ms_bit() { return read_bit(); }
    std::uint32_t read_bits(std::uint32_t n);
    std::uint32_t read_ms_bits(std::uint32_t n) { return read_bits(n); }
    std::uint8_t read_uint8() { return static_cast<std::uint8_t>(read_bits(8)); }
    std::uint16_t read_uint16() { return static_cast<std::uint16_t>(read_bits(16)); }
    std::uint32_t read_uint32() { return read_bits(32); }
    std::uint32_t read_uev();
    std::int32_t read_sev();
    static std::int32_t do_read_sev(std::uint32_t k);
    std::uint32_t peek_bit();
    std::uint8_t cur_byte();
    void seek(std::uint32_t n);
    void seek_bits(std::uint32_t n);
    void seek_bit() { seek_bits(1); }
    void rseek_bits(std::uint32_t n);
    void rseek_bit() { rseek_bits(1); }
    std::int64_t bits_left() const;
    bool more_rbsp_data();
    std::uint32_t find_boundary(std::uint32_t from) const;
    // A ue(v) value above the limit fails the header with the field's name.
    std::uint32_t read_uev_max(const char* field, std::uint32_t limit);
    void skipEmulationPrevention();

    Tools m_tools;
    std::vector<std::shared_ptr<H264Frame>> m_frames;
    std::vector<std::shared_ptr<H264NalUnit>> m_spsUnits;
    std::vector<std::shared_ptr<H264NalUnit>> m_ppsUnits;
    const std::uint8_t* m_buffer = nullptr;
    std::uint32_t m_length = 0;
    std::uint32_t m_scan = 0;
    bool m_scanned = false;
    const std::uint8_t* m_unit = nullptr;
    std::uint32_t m_unitLength = 0;
    std::uint32_t m_bytePos = 0;
    std::uint32_t m_bitPos = 0;
    std::uint32_t m_unitOffset = 0;
    std::uint64_t m_bitsRead = 0;
};
