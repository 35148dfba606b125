#include "MediaStreamTranslations.h"

#include "Extensions/Kinetra/H264/H264Parser.h"
#include "utilities/Log/LogStream.h"

#include <cstring>
#include <string>

namespace KinetraMediaStream {
namespace MediaStreamTranslations {

namespace {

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

// The offset of the byte after the next three-byte start code at or after from, or end.
std::size_t nextUnit(const std::uint8_t* data, std::size_t from, std::size_t end)
{
    while (from + 2 < end) {
        const void* one = std::memchr(data + from + 2, 1, end - from - 2);
        if (!one)
            return end;
        const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(one) - data);
        if (data[at - 1] == 0 && data[at - 2] == 0)
            return at + 1;
        from = at - 1;
    }
    return end;
}

} // namespace

std::size_t trailerLength(const Version& senderVersion)
{
    return senderVersion < kWideTrailerVersion ? kNarrowTrailer : kWideTrailer;
}

FrameSlice readSliceTrailer(const std::vector<std::uint8_t>& data, std::uint8_t sliceCount, std::size_t trailerBytes)
{
    if (data.size() < trailerBytes)
        refuse("data of " + std::to_string(data.size()) + " bytes is shorter than its " + std::to_string(trailerBytes) +
               "-byte slice trailer");
    const std::uint8_t* trailer = data.data() + data.size() - trailerBytes;
    FrameSlice slice;
    slice.x = static_cast<std::uint32_t>(readLittleEndian(trailer, 4));
    slice.y = static_cast<std::uint32_t>(readLittleEndian(trailer + 4, 4));
    slice.width = static_cast<std::uint32_t>(readLittleEndian(trailer + 8, 4));
    slice.height = static_cast<std::uint32_t>(readLittleEndian(trailer + 12, 4));
    slice.sliceIndex = static_cast<std::uint32_t>(readLittleEndian(trailer + 16, 4));
    slice.frameNumber = static_cast<std::uint32_t>(readLittleEndian(trailer + 20, 4));
    slice.sliceCount = readLittleEndian(trailer + 24, trailerBytes - 24);
    if (slice.sliceCount != sliceCount)
        refuse("trailer sliceCount " + std::to_string(slice.sliceCount) + " differs from the unit's sliceCount " +
               std::to_string(sliceCount));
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
        if (width == 0 || height == 0)
            break;
        FrameSlice slice;
        slice.width = width;
        slice.height = height;
        return slice;
    }
    throw Utilities::Exception("MediaStreamTranslations::extractSliceDataFromStream - Invalid frame slice dimensions");
}

DecodedPicture largestDecodedPicture(const std::vector<std::uint8_t>& data, std::size_t length)
{
    constexpr std::uint8_t kSpsType = 7;
    const std::size_t end = std::min(length, data.size());
    DecodedPicture largest;
    std::size_t unit = nextUnit(data.data(), 0, end);
    while (unit < end) {
        const std::size_t next = nextUnit(data.data(), unit, end);
        if ((data[unit] & 0x1F) == kSpsType) {
            // The set alone, behind a start code of its own: the parser reads nothing else.
            const std::size_t stop = next < end ? next - 3 : end;
            std::vector<std::uint8_t> set{0, 0, 1};
            set.insert(set.end(), data.begin() + static_cast<std::ptrdiff_t>(unit),
                       data.begin() + static_cast<std::ptrdiff_t>(stop));
            std::shared_ptr<H264NalUnit> sps;
            try {
                const H264Parser parser(set);
                if (!parser.frames().empty())
                    sps = parser.frames().front()->getSPSNal();
            } catch (const H264ParseError& error) {
                refuse(std::string("sequence parameter set at byte ") + std::to_string(unit) +
                       " cannot be read: " + error.reason());
            }
            if (!sps)
                refuse("sequence parameter set at byte " + std::to_string(unit) + " cannot be read");
            const std::uint64_t pixels = H264NalUnit::decodedPixels(sps->metadata().sps);
            if (pixels > largest.pixels)
                largest = {H264NalUnit::codedWidth(sps->metadata().sps), H264NalUnit::codedHeight(sps->metadata().sps),
                           pixels};
        }
        unit = next;
    }
    return largest;
}

} // namespace MediaStreamTranslations
} // namespace KinetraMediaStream
