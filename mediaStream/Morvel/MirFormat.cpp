/*
 * Fills in and compares the plain record that describes raw image samples. The meaning is copied
 * into the record's own array, so it stays valid whatever happens to the caller's string, and
 * equality goes by text rather than by the address of one of the shared constants. The type has to
 * be set before setBitDepth is called, because the depth is checked against it.
 */
#include "mediaStream/Morvel/MirFormat.h"

#include "mediaStream/Crell/StringUtilities.h"

#include <cstring>

const char* const mirMONO = "MONO";
const char* const mirRGGB = "RGGB";
const char* const mirBGGR = "BGGR";
const char* const mirGRBG = "GRBG";
const char* const mirGBRG = "GBRG";
const char* const mirUYVY = "UYVY";
const char* const mirYUYV = "YUYV";
const char* const mirRGB = "RGB";
const char* const mirBGR = "BGR";
const char* const mirYUV444 = "YUV444";
const char* const mirYUV422 = "YUV422";
const char* const mirYUV420 = "YUV420";
const char* const mirYUV410 = "YUV410";
const char* const mirYUVJ444 = "YUVJ444";
const char* const mirYUVJ422 = "YUVJ422";
const char* const mirYUVJ420 = "YUVJ420";
const char* const mirYUVJ410 = "YUVJ410";
const char* const mirYUV420SemiPlanar = "YUV420SemiPlanar";
const char* const mirHSV = "HSV";
const char* const mirLUV = "LUV";
const char* const mirXYZ = "XYZ";
const char* const mirHLS = "HLS";
const char* const mirRGBA = "RGBA";
const char* const mirBGRA = "BGRA";
const char* const mirABGR = "ABGR";
const char* const mirARGB = "ARGB";

// The given bit depth is stored as it is, without the type check that setBitDepth makes.
MirFormat::MirFormat(const char* m, MirType t, MirLayout l, MirAlignment a, MirInterlace i, MirBitDepth b)
    : type(t), layout(l), alignment(a), interlace(i), bitDepth(b)
{
    setMeaning(m);
}

void MirFormat::setMeaning(const char* m)
{
    // Clearing the whole array first leaves a terminator after the longest copy, and an empty
    // meaning when m is null.
    std::memset(meaning, 0, sizeof meaning);
    if (m)
        std::strncpy(meaning, m, sizeof meaning - 1);
}

void MirFormat::setBitDepth(int bits)
{
    // Signed, floating-point and undefined types are refused even for 0. Both throws leave the old
    // depth in place.
    if (type != MirType::UINT1 && type != MirType::UINT8 && type != MirType::UINT16 && type != MirType::UINT32)
        throw stringf("Cannot set bit depth to %d due to wrong type", bits);
    switch (bits) {
    case 0:
        bitDepth = MirBitDepth::BDDEF;
        break;
    case 1:
        bitDepth = MirBitDepth::BD1;
        break;
    case 8:
        bitDepth = MirBitDepth::BD8;
        break;
    case 9:
        bitDepth = MirBitDepth::BD9;
        break;
    case 10:
        bitDepth = MirBitDepth::BD10;
        break;
    case 11:
        bitDepth = MirBitDepth::BD11;
        break;
    case 12:
        bitDepth = MirBitDepth::BD12;
        break;
    case 16:
        bitDepth = MirBitDepth::BD16;
        break;
    default:
        throw stringf("Cannot set bit depth to %d", bits);
    }
}

bool MirFormat::operator==(const MirFormat& other) const
{
    // Stops at the terminator, so a meaning built from any equal string matches.
    return std::strcmp(meaning, other.meaning) == 0 && type == other.type && layout == other.layout &&
           alignment == other.alignment && interlace == other.interlace && bitDepth == other.bitDepth;
}
