#pragma once

#include <cstdint>
#include <string>

// What the samples of a raw image mean: colour model and channel order (one of 26 meanings), the
// element type, planar or interleaved layout, line alignment, interlace and bit depth. A plain
// record; copies are independent.
enum class MirType : std::int32_t { UINT1, UINT8, UINT16, UINT32, SINT8, SINT16, SINT32, FLOAT32, FLOAT64, UNDEFINED };
enum class MirLayout : std::int32_t { PIXEL, PLANAR, UNDEFINED };
enum class MirAlignment : std::int32_t { ALIGN1, ALIGN4, ALIGN8, UNDEFINED };
enum class MirInterlace : std::int32_t { PROGRE, TOPINT, BOTINT, UNDEFINED };
enum class MirBitDepth : std::int32_t { BD1, BD8, BD9, BD10, BD11, BD12, BD16, BDDEF };

// The meanings' texts.
extern const char* const mirMONO;
extern const char* const mirRGGB;
extern const char* const mirBGGR;
extern const char* const mirGRBG;
extern const char* const mirGBRG;
extern const char* const mirUYVY;
extern const char* const mirYUYV;
extern const char* const mirRGB;
extern const char* const mirBGR;
extern const char* const mirYUV444;
extern const char* const mirYUV422;
extern const char* const mirYUV420;
extern const char* const mirYUV410;
extern const char* const mirYUVJ444;
extern const char* const mirYUVJ422;
extern const char* const mirYUVJ420;
extern const char* const mirYUVJ410;
extern const char* const mirYUV420SemiPlanar;
extern const char* const mirHSV;
extern const char* const mirLUV;
extern const char* const mirXYZ;
extern const char* const mirHLS;
extern const char* const mirRGBA;
extern const char* const mirBGRA;
extern const char* const mirABGR;
extern const char* const mirARGB;

struct MirFormat {
    char meaning[32] = {};
    MirType type = MirType::UNDEFINED;
    MirLayout layout = MirLayout::UNDEFINED;
    MirAlignment alignment = MirAlignment::UNDEFINED;
    MirInterlace interlace = MirInterlace::UNDEFINED;
    MirBitDepth bitDepth = MirBitDepth::BDDEF;

    MirFormat() = default;
    // The meaning is cut to 31 characters.
    MirFormat(const char* meaning, MirType type, MirLayout layout, MirAlignment alignment, MirInterlace interlace,
              MirBitDepth bitDepth = MirBitDepth::BDDEF);

    void setMeaning(const char* meaning);
    // Unsigned integer types only: 0 is BDDEF; 1, 8, 9, 10, 11, 12 and 16 set their code.
    void setBitDepth(int bits);
    bool operator==(const MirFormat& other) const;
    bool operator!=(const MirFormat& other) const { return !(*this == other); }
};
