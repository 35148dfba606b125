#pragma once

#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "utilities/Exception.h"
#include "utilities/Version.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KinetraMediaStream {

// A video unit that breaks the unit's layout (a short trailer, counts that disagree, a slice
// index out of range, a generation of fewer than two values). The text names the field and the
// limit; the unit is refused and the sender's call fails with it.
class InvalidUnitException : public Utilities::Exception {
public:
    using Utilities::Exception::Exception;
};

namespace MediaStreamTranslations {

// The slice trailer at the end of a sliced unit's data, in memory. An unsliced unit is
// {0, 0, width, height, 0, 0, 1}.
struct FrameSlice {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t sliceIndex = 0;
    std::uint32_t frameNumber = 0;
    std::uint64_t sliceCount = 1;
};

// Senders before this version end their trailer with a 32-bit slice count (28 bytes); later ones
// with a 64-bit one (32 bytes).
const Version kWideTrailerVersion(7, 7, 0, 0);
constexpr std::size_t kNarrowTrailer = 28;
constexpr std::size_t kWideTrailer = 32;
// The slice's left and top edge; beyond this a source's rectangle would leave the integer range.
constexpr std::uint32_t kMaxCoordinate = 1u << 24;

std::size_t trailerLength(const Version& senderVersion);

// Reads the trailer (little-endian) from the last trailerBytes of data, checked before any read:
// data at least trailerBytes long, the trailer's slice count equal to sliceCount, the slice index
// below it, x and y at most kMaxCoordinate. Throws InvalidUnitException otherwise.
FrameSlice readSliceTrailer(const std::vector<std::uint8_t>& data, std::uint8_t sliceCount, std::size_t trailerBytes);

// The picture size from the first access unit of data that carries a sequence parameter set, as
// {0, 0, width, height, 0, 0, 1}. Throws Utilities::Exception "MediaStreamTranslations::
// extractSliceDataFromStream - Invalid frame slice dimensions" when there is none or a side is 0
// (and the parser's H264ParseError for a header it cannot read).
FrameSlice extractSliceDataFromStream(std::vector<std::uint8_t>& data);

// What the sequence parameter sets among the first length bytes of data ask a decoder to hold
// (H264DeclaredPicture::largestIn): the costliest picture, all zero without one. Reads only the
// parameter sets, so a unit costs one scan for start codes; throws InvalidUnitException (with a WARN
// line) naming a set that cannot be read, whose cost is then unknown.
H264DeclaredPicture largestDecodedPicture(const std::vector<std::uint8_t>& data, std::size_t length);

} // namespace MediaStreamTranslations
} // namespace KinetraMediaStream
