#include "H264DeclaredPicture.h"

#include "FFMPEGDecoder.h"
#include "H264Parser.h"
#include "H264StartCodeScan.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::uint8_t kSpsType = 7;

[[noreturn]] void unreadable(std::size_t at, const std::string& reason)
{
    const std::string where = "sequence parameter set at byte " + std::to_string(at);
    throw H264ParseError("H264DeclaredPicture::largestIn - " + where + " cannot be read: " + reason,
                         where + " cannot be read" + (reason.empty() ? std::string() : ": " + reason));
}

// The last set read on this thread: senders repeat one set in front of every intra picture, and a
// unit may repeat it many times over.
struct LastSet {
    std::vector<std::uint8_t> bytes;
    H264SpsDemand demand;
};

thread_local LastSet t_last;

// Reads the set at [begin, end) of data, or takes the last one's reading when its bytes are equal.
// reads counts the sets read for the unit.
H264SpsDemand demandOf(const std::uint8_t* data, std::size_t begin, std::size_t end, std::size_t& reads)
{
    const std::size_t length = end - begin;
    if (length == t_last.bytes.size() && length != 0 && std::memcmp(data + begin, t_last.bytes.data(), length) == 0)
        return t_last.demand;
    if (++reads > H264DeclaredPicture::kMaxSetsRead)
        unreadable(begin, "more than " + std::to_string(H264DeclaredPicture::kMaxSetsRead) +
                              " different sequence parameter sets in one unit");
    t_last.bytes.clear();
    H264SpsDemand demand;
    try {
        demand = H264SpsReader::read(data + begin, length);
    } catch (const H264ParseError& error) {
        unreadable(begin, error.reason());
    }
    t_last.bytes.assign(data + begin, data + end);
    t_last.demand = demand;
    return demand;
}

} // namespace

H264DeclaredPicture H264DeclaredPicture::of(const H264SpsDemand& demand)
{
    H264DeclaredPicture picture;
    picture.width = demand.codedWidth;
    picture.height = demand.codedHeight;
    picture.pixels = demand.pixels;
    picture.chromaFormat = demand.chromaFormat;
    picture.bitDepth = demand.bitDepth;
    picture.referenceFrames = demand.referenceFrames;
    picture.reorderFrames = demand.reorderFrames;
    return picture;
}

H264DeclaredPicture H264DeclaredPicture::ofSize(std::uint32_t width, std::uint32_t height)
{
    H264DeclaredPicture picture;
    picture.width = (width + 15) / 16 * 16;
    picture.height = (height + 15) / 16 * 16;
    picture.pixels = std::uint64_t{width} * height;
    return picture;
}

std::uint64_t H264DeclaredPicture::bytesHeld() const
{
    if (pixels == 0)
        return 0;
    // Samples per four pixels: luma alone, then 4:2:0, 4:2:2 and 4:4:4 chroma beside it.
    static constexpr std::uint64_t kSamplesPerFour[] = {4, 6, 8, 12};
    const std::uint64_t coded = std::uint64_t{width} * height;
    const std::uint64_t sampleBytes = bitDepth > 8 ? 2 : 1;
    const std::uint64_t picture = coded * kSamplesPerFour[std::min<std::uint32_t>(chromaFormat, 3)] * sampleBytes / 4 +
                                  coded / 256 * kMacroblockTableBytes;
    const std::uint64_t pictures = std::uint64_t{referenceFrames} + reorderFrames + 1;
    return pictures * picture + std::uint64_t{FFMPEGDecoder::kPoolFrames} * 4 * pixels;
}

H264DeclaredPicture H264DeclaredPicture::largestIn(const std::vector<std::uint8_t>& data, std::size_t length)
{
    const std::size_t end = std::min(length, data.size());
    const std::uint8_t* bytes = data.data();
    H264DeclaredPicture largest;
    std::uint64_t largestBytes = 0;
    std::size_t reads = 0;
    // The set whose end is the next start code; 0 while none is open (no set starts at byte 0).
    std::size_t openSet = 0;
    const auto closeSet = [&](std::size_t stop) {
        const H264DeclaredPicture picture = of(demandOf(bytes, openSet, stop, reads));
        const std::uint64_t held = picture.bytesHeld();
        if (held > largestBytes) {
            largest = picture;
            largestBytes = held;
        }
        openSet = 0;
    };
    H264StartCodeScan::forEach(bytes, end, [&](std::size_t unit) {
        if (openSet != 0)
            closeSet(unit - 3);
        if (unit < end && (bytes[unit] & 0x1F) == kSpsType)
            openSet = unit;
    });
    if (openSet != 0)
        closeSet(end);
    return largest;
}
