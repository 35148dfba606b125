/*
 * Decodes and checks the slice description carried at the end of a video unit, or derives one from
 * the H.264 headers when asked to. The sender's version selects the trailer length, which the
 * caller then hands to the trailer reader. Layout violations, and parameter sets that cannot be
 * read during the picture size scan, go through one helper that logs and throws.
 */
#include "MediaStreamTranslations.h"

#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "Extensions/Kinetra/H264/H264Parser.h"
#include "utilities/Log/LogStream.h"

#include <string>

namespace KinetraMediaStream {
namespace MediaStreamTranslations {

namespace {

// Goes from the last byte to the first, shifting as it goes: bytes 34 12 (hex) give 12, then 1234.
// Width may be at most 8; more would shift the high bytes out.
std::uint64_t readLittleEndian(const std::uint8_t* bytes, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

[[noreturn]] void refuse(const std::string& reason)
{
    LOG_WARN("Refused a video unit: " << reason);
    throw InvalidUnitException("MediaStream video unit: " + reason);
}

} // namespace

std::size_t trailerLength(const Version& senderVersion)
{
    return senderVersion < kWideTrailerVersion ? kNarrowTrailer : kWideTrailer;
}

FrameSlice readSliceTrailer(const std::vector<std::uint8_t>& data, std::uint8_t sliceCount, std::size_t trailerBytes)
{
    // Must come before the pointer arithmetic below, which would otherwise start ahead of the
    // buffer.
    if (data.size() < trailerBytes)
        refuse("data of " + std::to_string(data.size()) + " bytes is shorter than its " + std::to_string(trailerBytes) +
               "-byte slice trailer");
    // For 100 bytes of data and a 28-byte trailer, reading starts at offset 72.
    const std::uint8_t* trailer = data.data() + data.size() - trailerBytes;
    FrameSlice slice;
    slice.x = static_cast<std::uint32_t>(readLittleEndian(trailer, 4));
    slice.y = static_cast<std::uint32_t>(readLittleEndian(trailer + 4, 4));
    slice.width = static_cast<std::uint32_t>(readLittleEndian(trailer + 8, 4));
    slice.height = static_cast<std::uint32_t>(readLittleEndian(trailer + 12, 4));
    slice.sliceIndex = static_cast<std::uint32_t>(readLittleEndian(trailer + 16, 4));
    slice.frameNumber = static_cast<std::uint32_t>(readLittleEndian(trailer + 20, 4));
    // The count takes whatever follows the six 4-byte fields: 4 bytes of a 28-byte trailer, 8 of a
    // 32-byte one. trailerBytes must therefore come from trailerLength.
    slice.sliceCount = readLittleEndian(trailer + 24, trailerBytes - 24);
    if (slice.sliceCount != sliceCount)
        refuse("trailer sliceCount " + std::to_string(slice.sliceCount) + " differs from the unit's sliceCount " +
               std::to_string(sliceCount));
    // This also refuses a sliceCount of 0, since no index is below it.
    if (slice.sliceIndex >= sliceCount)
        refuse("sliceIndex " + std::to_string(slice.sliceIndex) + " is not below sliceCount " +
               std::to_string(sliceCount));
    if (slice.x > kMaxCoordinate || slice.y > kMaxCoordinate)
        refuse("slice position " + std::to_string(slice.x) + "," + std::to_string(slice.y) + " exceeds " +
               std::to_string(kMaxCoordinate));
    return slice;
}

FrameSlice extractSliceDataFromStream(std::vector<std::uint8_t>& data)
{
    const H264Parser parser(data);
    for (const auto& frame : parser.frames()) {
        if (!frame->hasSPSData())
            continue;
        const auto sps = frame->getSPSNal();
        const std::uint32_t width = sps->frameWidth(), height = sps->frameHeight();
        // A zero side ends the search, so later parameter sets are not tried and the throw below
        // is reached.
        if (width == 0 || height == 0)
            break;
        FrameSlice slice;
        slice.width = width;
        slice.height = height;
        return slice;
    }
    throw Utilities::Exception("MediaStreamTranslations::extractSliceDataFromStream - Invalid frame slice dimensions");
}

H264DeclaredPicture largestDecodedPicture(const std::vector<std::uint8_t>& data, std::size_t length)
{
    try {
        return H264DeclaredPicture::largestIn(data, length);
    } catch (const H264ParseError& error) {
        // refuse never returns, so this path needs no return value. Other exception types pass
        // through unchanged.
        refuse(error.reason());
    }
}

} // namespace MediaStreamTranslations
} // namespace KinetraMediaStream
