#include "H264DeclaredPicture.h"

#include "H264NalUnit.h"
#include "H264Parser.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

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

[[noreturn]] void unreadable(std::size_t at, const std::string& reason)
{
    const std::string where = "sequence parameter set at byte " + std::to_string(at);
    throw H264ParseError("H264DeclaredPicture::largestIn - " + where + " cannot be read: " + reason,
                         where + " cannot be read" + (reason.empty() ? std::string() : ": " + reason));
}

} // namespace

H264DeclaredPicture H264DeclaredPicture::largestIn(const std::vector<std::uint8_t>& data, std::size_t length)
{
    constexpr std::uint8_t kSpsType = 7;
    const std::size_t end = std::min(length, data.size());
    H264DeclaredPicture largest;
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
                const H264Parser parser(set, H264Parser::Tools::ReadPastUnused);
                if (!parser.frames().empty())
                    sps = parser.frames().front()->getSPSNal();
            } catch (const H264ParseError& error) {
                unreadable(unit, error.reason());
            }
            if (!sps)
                unreadable(unit, std::string());
            const std::uint64_t pixels = H264NalUnit::decodedPixels(sps->metadata().sps);
            if (pixels > largest.pixels)
                largest = {H264NalUnit::codedWidth(sps->metadata().sps), H264NalUnit::codedHeight(sps->metadata().sps),
                           pixels};
        }
        unit = next;
    }
    return largest;
}
