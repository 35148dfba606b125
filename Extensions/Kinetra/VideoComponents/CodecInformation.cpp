#include "CodecInformation.h"

#include "CityHash.h"

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B9ULL;

// The golden-ratio step with which each further field is folded into the key.
std::uint64_t combine(std::uint64_t key, std::uint64_t value)
{
    return key ^ (value + kGolden + (key << 6) + (key >> 2));
}

} // namespace

bool conditionalEqual(const CodecInformation& a, const CodecInformation& b)
{
    const bool bitsMatch = a.bits == b.bits || a.bits == ComponentBits::Any || b.bits == ComponentBits::Any;
    const bool chromaMatch = a.chroma == b.chroma || a.chroma == ChromaSampling::Any || b.chroma == ChromaSampling::Any;
    return a.name == b.name && a.lossless == b.lossless && bitsMatch && chromaMatch;
}

std::uint64_t codecKey(const CodecInformation& codec)
{
    std::uint64_t key = Kinetra::cityHash64(codec.name) + kGolden;
    key = combine(key, static_cast<std::uint64_t>(static_cast<std::int64_t>(codec.bits)));
    key = combine(key, static_cast<std::uint64_t>(static_cast<std::int64_t>(codec.chroma)));
    return combine(key, codec.lossless ? 1 : 0);
}
