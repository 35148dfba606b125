#include "mediaStream/Morvel/Media_Image_Raw.h"

#include "mediaStream/Crell/StringUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char* const kImageType = "Image_Raw";
static_assert(sizeof(IplImageHeader) == 144, "the IPL header record is 144 bytes");

struct MeaningEntry {
    const char* const* name;
    std::uint32_t channels;
};

const MeaningEntry kMeanings[] = {
    {&mirMONO, 1},   {&mirRGGB, 1},    {&mirBGGR, 1},    {&mirGRBG, 1},    {&mirGBRG, 1},    {&mirUYVY, 2},
    {&mirYUYV, 2},   {&mirRGB, 3},     {&mirBGR, 3},     {&mirYUV444, 3},  {&mirYUV422, 3},  {&mirYUV420, 3},
    {&mirYUV410, 3}, {&mirYUVJ444, 3}, {&mirYUVJ422, 3}, {&mirYUVJ420, 3}, {&mirYUVJ410, 3}, {&mirYUV420SemiPlanar, 3},
    {&mirHSV, 3},    {&mirLUV, 3},     {&mirXYZ, 3},     {&mirHLS, 3},     {&mirRGBA, 4},    {&mirBGRA, 4},
    {&mirABGR, 4},   {&mirARGB, 4},
};

const char* const kTypeWords[] = {"UINT1",  "UINT8",  "UINT16",  "UINT32", "SINT8",
                                  "SINT16", "SINT32", "FLOAT32", "FLOAT64"};
const char* const kLayoutWords[] = {"PIXEL", "PLANAR"};
const char* const kAlignmentWords[] = {"ALIGN1", "ALIGN4", "ALIGN8"};
const char* const kInterlaceWords[] = {"PROGRE", "TOPINT", "BOTINT"};
const char* const kBitDepthWords[] = {"BD1", "BD8", "BD9", "BD10", "BD11", "BD12", "BD16", "BDDEF"};
const std::uint32_t kTypeBits[] = {1, 8, 16, 32, 8, 16, 32, 32, 64};
const std::uint32_t kDepthBits[] = {1, 8, 9, 10, 11, 12, 16};

bool is(const MirFormat& f, const char* meaning)
{
    return std::strcmp(f.meaning, meaning) == 0;
}

std::uint64_t alignUp(std::uint64_t bytes, MirAlignment alignment)
{
    if (alignment == MirAlignment::ALIGN4)
        return (bytes + 3) / 4 * 4;
    if (alignment == MirAlignment::ALIGN8)
        return (bytes + 7) / 8 * 8;
    return bytes;
}

// Bytes of a line of `elements` single elements, aligned like the format.
std::uint64_t chromaLine(std::uint32_t elements, const MirFormat& f)
{
    return alignUp((static_cast<std::uint64_t>(elements) * Media_Image_Raw::getNumBitsForType(f.type) + 7) / 8,
                   f.alignment);
}

template <typename Index, std::size_t N>
bool lookUp(const char* const (&words)[N], const std::string& token, Index& out)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (token == words[i]) {
            out = static_cast<Index>(i);
            return true;
        }
    }
    return false;
}

MirFormat storedFormat(std::uint32_t width, const MirFormat& format)
{
    if (!Media_Image_Raw::isSupportedMeaning(format.meaning))
        throw std::string("Media_Image_Raw: Invalid meaning specification.");
    MirFormat stored = format;
    stored.alignment =
        Media_Image_Raw::maxAlignment(format.alignment, Media_Image_Raw::getMaxNaturalAlignment(width, format));
    return stored;
}

} // namespace

Media_Image_Raw::Media_Image_Raw(std::uint32_t width, std::uint32_t height, const MirFormat& format)
    : Morvel::Media(kImageType, sizeof(Media_Image_Raw), 1), m_width(width), m_height(height),
      m_format(storedFormat(width, format))
{
    const std::uint64_t bytes = getNumBytesForImage(width, height, m_format);
    if (bytes > 0xFFFFFFFFu)
        throw stringf("Media_Image_Raw: An image of %u x %u needs %llu bytes, more than a buffer holds.", width, height,
                      static_cast<unsigned long long>(bytes));
    allocBuffer(0, static_cast<std::uint32_t>(bytes));
}

Media_Image_Raw* Media_Image_Raw::copy() const
{
    Media_Image_Raw* image = new Media_Image_Raw(m_width, m_height, m_format);
    image->m_timestamp = m_timestamp;
    std::memcpy(image->getBuffer(0), getBuffer(0), getBufferSize(0));
    return image;
}

std::uint32_t Media_Image_Raw::getRowStepSize() const
{
    return getNumBytesPerLine(m_width, m_format);
}

std::uint32_t Media_Image_Raw::getColStepSize() const
{
    return getNumBitsPerPixel(m_format) / 8;
}

std::uint32_t Media_Image_Raw::getPlaneStepSize() const
{
    if (m_format.layout == MirLayout::PLANAR)
        return getRowStepSize() * m_height;
    return getNumBytesForType(m_format.type);
}

bool Media_Image_Raw::isSupportedMeaning(const char* meaning)
{
    for (const MeaningEntry& entry : kMeanings) {
        if (std::strcmp(*entry.name, meaning) == 0)
            return true;
    }
    return false;
}

std::uint32_t Media_Image_Raw::getNumChannels(const char* meaning)
{
    for (const MeaningEntry& entry : kMeanings) {
        if (std::strcmp(*entry.name, meaning) == 0)
            return entry.channels;
    }
    throw std::string("MIR::getNumChannels: Meaning not recognized.");
}

std::uint32_t Media_Image_Raw::getNumBitsForType(MirType type)
{
    const int index = static_cast<int>(type);
    if (index < 0 || index > 8)
        throw std::string("MIR::getBitsPerType: Type not recognized");
    return kTypeBits[index];
}

std::uint32_t Media_Image_Raw::getNumBytesForType(MirType type)
{
    return getNumBitsForType(type) / 8;
}

std::uint32_t Media_Image_Raw::getNumBitsPerPixel(const MirFormat& f)
{
    return getNumBitsForType(f.type) * (f.layout == MirLayout::PLANAR ? 1 : getNumChannels(f.meaning));
}

std::uint32_t Media_Image_Raw::getNumBitsForBitDepth(const MirFormat& f)
{
    const int code = static_cast<int>(f.bitDepth);
    if (f.bitDepth == MirBitDepth::BDDEF)
        return getNumBitsForType(f.type);
    if (code < 0 || code > 6)
        throw std::string("Unknown bitdepth");
    return kDepthBits[code];
}

std::uint32_t Media_Image_Raw::getNumBytesPerLine(std::uint32_t width, const MirFormat& f)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(width) * getNumBitsPerPixel(f);
    return static_cast<std::uint32_t>(alignUp((bits + 7) / 8, f.alignment));
}

MirAlignment Media_Image_Raw::getMaxNaturalAlignment(std::uint32_t width, const MirFormat& f)
{
    try {
        const std::uint64_t bits = static_cast<std::uint64_t>(width) * getNumBitsForType(f.type) *
                                   (f.layout == MirLayout::PLANAR ? 1 : getNumChannels(f.meaning));
        if (bits % 64 == 0)
            return MirAlignment::ALIGN8;
        if (bits % 32 == 0)
            return MirAlignment::ALIGN4;
        return MirAlignment::ALIGN1;
    } catch (const std::string& text) {
        throw stringf("MIR::getMaxNaturalAlignment: %s", text.c_str());
    }
}

MirAlignment Media_Image_Raw::maxAlignment(MirAlignment a, MirAlignment b)
{
    const auto rank = [](MirAlignment x) { return x == MirAlignment::ALIGN8 ? 2 : x == MirAlignment::ALIGN4 ? 1 : 0; };
    return rank(a) >= rank(b) ? (rank(a) == 0 ? MirAlignment::ALIGN1 : a) : b;
}

std::uint64_t Media_Image_Raw::getNumBytesForImage(std::uint32_t w, std::uint32_t h, const MirFormat& f)
{
    const std::uint64_t line = getNumBytesPerLine(w, f);
    if (f.layout != MirLayout::PLANAR)
        return line * h;
    if (is(f, mirYUV422))
        return (line + 2 * chromaLine(w / 2, f)) * h;
    if (is(f, mirYUV420) || is(f, mirYUV420SemiPlanar))
        return (line + chromaLine(w / 2, f)) * h;
    if (is(f, mirYUV410))
        return line * h + chromaLine(w / 4, f) * h / 2;
    return line * getNumChannels(f.meaning) * h;
}

std::string Media_Image_Raw::format2string(const MirFormat& f)
{
    std::string text = f.meaning;
    const int type = static_cast<int>(f.type), layout = static_cast<int>(f.layout),
              alignment = static_cast<int>(f.alignment), interlace = static_cast<int>(f.interlace),
              depth = static_cast<int>(f.bitDepth);
    if (type >= 0 && type < 9)
        text += std::string("|") + kTypeWords[type];
    if (layout >= 0 && layout < 2)
        text += std::string("|") + kLayoutWords[layout];
    if (alignment >= 0 && alignment < 3)
        text += std::string("|") + kAlignmentWords[alignment];
    if (interlace >= 0 && interlace < 3)
        text += std::string("|") + kInterlaceWords[interlace];
    if (depth >= 0 && depth < 8)
        text += std::string("|") + kBitDepthWords[depth];
    return text;
}

MirFormat Media_Image_Raw::string2format(const std::string& text)
{
    MirFormat f;
    const std::string line = text.substr(0, text.find('\n'));
    std::size_t from = 0;
    while (from <= line.size()) {
        std::size_t to = line.find('|', from);
        if (to == std::string::npos)
            to = line.size();
        const std::string token = line.substr(from, to - from);
        if (token.size() > 31)
            throw stringf("Mir::string2Format: Bad format specification: \"%s\".", text.c_str());
        if (isSupportedMeaning(token.c_str()))
            f.setMeaning(token.c_str());
        else if (!lookUp(kTypeWords, token, f.type) && !lookUp(kLayoutWords, token, f.layout) &&
                 !lookUp(kAlignmentWords, token, f.alignment) && !lookUp(kInterlaceWords, token, f.interlace))
            lookUp(kBitDepthWords, token, f.bitDepth);
        from = to + 1;
    }
    return f;
}

namespace {

void copyRows(const unsigned char* source, std::uint32_t sourceLine, unsigned char* destination,
              std::uint32_t destinationLine, std::uint32_t rowBytes, std::uint32_t rows)
{
    for (std::uint32_t row = 0; row < rows; ++row)
        std::memcpy(destination + static_cast<std::size_t>(row) * destinationLine,
                    source + static_cast<std::size_t>(row) * sourceLine, rowBytes);
}

} // namespace

void Media_Image_Raw::copyRegion(const Media_Image_Raw& src, Media_Image_Raw& dst, std::uint32_t srcX,
                                 std::uint32_t srcY, std::uint32_t dstX, std::uint32_t dstY, std::uint32_t w,
                                 std::uint32_t h)
{
    const MirFormat& sf = src.m_format;
    const MirFormat& df = dst.m_format;
    const auto unsupported = [](const MirFormat& f) {
        return is(f, mirYUV410) || (is(f, mirYUV420) && f.layout != MirLayout::PLANAR);
    };
    if (unsupported(sf) || unsupported(df))
        throw stringf("Media_Image_Raw::copyRegion: image format %s not supported", format2string(sf).c_str());
    if (std::strcmp(sf.meaning, df.meaning) != 0 || sf.interlace != df.interlace || sf.layout != df.layout ||
        sf.type != df.type)
        throw std::string("Media_Image_Raw::copyRegion: src and dst formats differ");
    if (static_cast<std::uint64_t>(srcX) + w > src.m_width || static_cast<std::uint64_t>(srcY) + h > src.m_height)
        throw std::string("Media_Image_Raw::copyRegion: region extends beyond src bounds");
    if (static_cast<std::uint64_t>(dstX) + w > dst.m_width || static_cast<std::uint64_t>(dstY) + h > dst.m_height)
        throw std::string("Media_Image_Raw::copyRegion: region extends beyond dst bounds");

    const std::uint32_t pixelBytes = src.getColStepSize();
    const std::uint32_t srcLine = src.getRowStepSize(), dstLine = dst.getRowStepSize();
    const unsigned char* s = src.getData();
    unsigned char* d = dst.getData();
    const bool planar = sf.layout == MirLayout::PLANAR;
    const bool yuv420 = is(sf, mirYUV420);
    const std::uint32_t planes = planar && !yuv420 ? getNumChannels(sf.meaning) : 1;
    for (std::uint32_t plane = 0; plane < planes; ++plane) {
        const unsigned char* sp = s + static_cast<std::size_t>(plane) * src.getPlaneStepSize() * (planar ? 1 : 0);
        unsigned char* dp = d + static_cast<std::size_t>(plane) * dst.getPlaneStepSize() * (planar ? 1 : 0);
        copyRows(sp + static_cast<std::size_t>(srcY) * srcLine + static_cast<std::size_t>(srcX) * pixelBytes, srcLine,
                 dp + static_cast<std::size_t>(dstY) * dstLine + static_cast<std::size_t>(dstX) * pixelBytes, dstLine,
                 w * pixelBytes, h);
    }
    if (!yuv420)
        return;
    // The U and V planes follow the luma plane, each a quarter of its size, with half its line.
    const std::size_t srcLuma = static_cast<std::size_t>(srcLine) * src.m_height;
    const std::size_t dstLuma = static_cast<std::size_t>(dstLine) * dst.m_height;
    const std::uint32_t srcHalf = srcLine / 2, dstHalf = dstLine / 2;
    for (int chroma = 0; chroma < 2; ++chroma) {
        const unsigned char* sp = s + srcLuma + chroma * (srcLuma / 4);
        unsigned char* dp = d + dstLuma + chroma * (dstLuma / 4);
        copyRows(sp + static_cast<std::size_t>(srcY / 2) * srcHalf + static_cast<std::size_t>(srcX / 2) * pixelBytes,
                 srcHalf,
                 dp + static_cast<std::size_t>(dstY / 2) * dstHalf + static_cast<std::size_t>(dstX / 2) * pixelBytes,
                 dstHalf, w / 2 * pixelBytes, h / 2);
    }
}

void Media_Image_Raw::getImageValInterp(double x, double y, void* out) const
{
    const bool bytes = m_format.type == MirType::UINT8;
    if (!bytes && m_format.type != MirType::FLOAT32)
        throw std::string("getImageValInterp: image type not supported");
    const double px = (static_cast<double>(m_width) - 1) * x, py = (static_cast<double>(m_height) - 1) * y;
    std::int64_t ix = static_cast<std::int64_t>(std::floor(px)), iy = static_cast<std::int64_t>(std::floor(py));
    if (ix >= static_cast<std::int64_t>(m_width) - 1 && ix > 0)
        --ix;
    if (iy >= static_cast<std::int64_t>(m_height) - 1 && iy > 0)
        --iy;
    const double fx = px - static_cast<double>(ix), fy = py - static_cast<double>(iy);
    const std::size_t col = getColStepSize(), row = getRowStepSize();
    const std::size_t channelStep =
        m_format.layout == MirLayout::PLANAR ? getPlaneStepSize() : getNumBytesForType(m_format.type);
    // A one-pixel-wide or -high image samples its only column or row twice.
    const std::size_t nextCol = m_width > 1 ? col : 0, nextRow = m_height > 1 ? row : 0;
    const unsigned char* base = getData() + static_cast<std::size_t>(iy) * row + static_cast<std::size_t>(ix) * col;
    const auto sample = [bytes](const unsigned char* at) -> double {
        if (bytes)
            return *at;
        float value;
        std::memcpy(&value, at, sizeof value);
        return value;
    };
    const std::uint32_t channels = getNumChannels(m_format.meaning);
    for (std::uint32_t c = 0; c < channels; ++c) {
        const unsigned char* p = base + c * channelStep;
        const double v = sample(p) * (1 - fx) * (1 - fy) + sample(p + nextCol) * fx * (1 - fy) +
                         sample(p + nextRow) * (1 - fx) * fy + sample(p + nextRow + nextCol) * fx * fy;
        if (bytes)
            static_cast<unsigned char*>(out)[c] = static_cast<unsigned char>(v);
        else
            static_cast<float*>(out)[c] = static_cast<float>(v);
    }
}

void Media_Image_Raw::convertToIPL(IplImageHeader& header) const
{
    std::memset(&header, 0, sizeof header);
    const MirFormat& f = m_format;
    const std::uint32_t channels = getNumChannels(f.meaning);
    const auto set = [&header](const char* model, const char* sequence) {
        std::memcpy(header.colorModel, model, std::min<std::size_t>(4, std::strlen(model)));
        std::memcpy(header.channelSeq, sequence, std::min<std::size_t>(4, std::strlen(sequence)));
    };
    if (is(f, mirMONO))
        set("GRAY", "GRAY");
    else if (is(f, mirRGB))
        set("RGB", "RGB");
    else if (is(f, mirBGR))
        set("RGB", "BGR");
    else if (is(f, mirRGBA) || is(f, mirBGRA) || is(f, mirABGR) || is(f, mirARGB)) {
        set("RGB", f.meaning);
        header.alphaChannel = 4;
    } else if (is(f, mirYUV444) || is(f, mirYUV420) || is(f, mirYUV410))
        set("YUV", "YUV");
    else if (is(f, mirHSV) || is(f, mirLUV) || is(f, mirXYZ) || is(f, mirHLS))
        set(f.meaning, f.meaning);
    else
        throw stringf("Media_Image_Raw::convertToIPL: MIR specifications not supported by IPL: %s.",
                      format2string(f).c_str());
    const bool oneOrFour = channels == 1 || channels == 4;
    int depth = 0;
    switch (f.type) {
    case MirType::UINT1:
        depth = channels == 1 ? 1 : 0;
        break;
    case MirType::UINT8:
        depth = 8;
        break;
    case MirType::UINT16:
        depth = 16;
        break;
    case MirType::SINT8:
        depth = oneOrFour ? static_cast<int>(0x80000008u) : 0;
        break;
    case MirType::SINT16:
        depth = oneOrFour ? static_cast<int>(0x80000010u) : 0;
        break;
    case MirType::SINT32:
        depth = channels == 4 ? static_cast<int>(0x80000020u) : 0;
        break;
    case MirType::FLOAT32:
        depth = oneOrFour ? 32 : 0;
        break;
    default:
        break;
    }
    if (depth == 0)
        throw std::string("Media_Image_Raw::convertToIPL: MIR specifications not supported by IPL.");
    const MirAlignment alignment = maxAlignment(f.alignment, getMaxNaturalAlignment(m_width, f));
    if (alignment == MirAlignment::ALIGN1)
        throw std::string("Media_Image_Raw::convertToIPL: 1-byte alignment not supported by IPL.");
    const bool planar = f.layout == MirLayout::PLANAR;
    header.nSize = static_cast<int>(sizeof(IplImageHeader));
    header.nChannels = static_cast<int>(channels);
    header.depth = depth;
    header.dataOrder = planar ? 1 : 0;
    header.align = alignment == MirAlignment::ALIGN8 ? 8 : 4;
    header.width = static_cast<int>(m_width);
    header.height = static_cast<int>(m_height);
    const std::uint64_t planeBits = static_cast<std::uint64_t>(getNumBitsPerPixel(f)) * m_width;
    header.widthStep = static_cast<int>(alignUp((planeBits + 7) / 8, alignment));
    header.imageSize = header.widthStep * header.height * (planar ? header.nChannels : 1);
    header.imageData = reinterpret_cast<char*>(getData());
    header.imageDataOrigin = header.imageData;
}
