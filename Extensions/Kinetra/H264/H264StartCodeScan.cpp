#include "H264StartCodeScan.h"
#include "H264StartCodeScanAvx2.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Lanes = std::uint8_t __attribute__((vector_size(16)));
using Masks = H264StartCodeScan::Masks;

Lanes load(const std::uint8_t* at)
{
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof(lanes));
    return lanes;
}

// Bit j of the result set when lane j of lanes is set.
std::uint64_t lanesToBits(Lanes lanes)
{
    std::uint8_t bytes[16];
    std::memcpy(bytes, &lanes, sizeof(bytes));
    std::uint64_t bits = 0;
    for (int j = 0; j < 16; ++j)
        bits |= std::uint64_t{bytes[j] & 1u} << j;
    return bits;
}

bool anyLane(Lanes lanes)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof(halves));
    return (halves[0] | halves[1]) != 0;
}

Masks portableLanes(const std::uint8_t* at, std::uint8_t type)
{
    const Lanes zero = {}, one = zero + 1, low = zero + 0x1F, wanted = zero + type;
    const Lanes codes = (load(at) == zero) & (load(at + 1) == zero) & (load(at + 2) == one);
    // Most blocks hold no code; only one that does pays for its bits.
    if (!anyLane(codes))
        return {};
    const Lanes typed = codes & ((load(at + 3) & low) == wanted);
    return {lanesToBits(codes), lanesToBits(typed)};
}

template <typename Lanes16> Masks wholeBlock(const std::uint8_t* block, std::uint8_t type, Lanes16 lanes)
{
    Masks masks;
    for (int quarter = 0; quarter < 4; ++quarter) {
        const Masks part = lanes(block + 16 * quarter, type);
        masks.codes |= part.codes << (16 * quarter);
        masks.typed |= part.typed << (16 * quarter);
    }
    return masks;
}

#if defined(__SSE2__)

// Bit j set where byte j of the 64 equals value (after the mask, when given).
std::uint64_t equalBits(const __m128i* lanes, __m128i value)
{
    std::uint64_t bits = 0;
    for (int quarter = 0; quarter < 4; ++quarter)
        bits |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lanes[quarter], value)))}
                << (16 * quarter);
    return bits;
}

// One pass over the block's 64 bytes: a bit for every zero and every 01, combined across
// positions; the three bytes past the block are read one at a time.
Masks bestBlock(const std::uint8_t* block, std::uint8_t type)
{
    __m128i lanes[4];
    for (int quarter = 0; quarter < 4; ++quarter)
        lanes[quarter] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * quarter));
    const auto past = [block](int i, std::uint8_t value, int shift) {
        return std::uint64_t{block[64 + i] == value} << shift;
    };
    const std::uint64_t zeros = equalBits(lanes, _mm_setzero_si128());
    // Two zeros in a row are rare in coded data; without them there is nothing more to look at.
    const std::uint64_t pairs = zeros & (zeros >> 1 | past(0, 0, 63));
    if (pairs == 0)
        return {};
    const std::uint64_t ones = equalBits(lanes, _mm_set1_epi8(1));
    const std::uint64_t codes = pairs & (ones >> 2 | past(0, 1, 62) | past(1, 1, 63));
    if (codes == 0)
        return {};
    __m128i masked[4];
    for (int quarter = 0; quarter < 4; ++quarter)
        masked[quarter] = _mm_and_si128(lanes[quarter], _mm_set1_epi8(0x1F));
    const std::uint64_t types = equalBits(masked, _mm_set1_epi8(static_cast<char>(type)));
    const auto pastType = [block, type](int i, int shift) {
        return std::uint64_t{(block[64 + i] & 0x1F) == type} << shift;
    };
    return {codes, codes & (types >> 3 | pastType(0, 61) | pastType(1, 62) | pastType(2, 63))};
}

#if defined(__x86_64__)
#define TELVANE_WIDE_SCAN 1

// Only run where the processor reports AVX2.
__attribute__((target("avx2"))) Masks wideBlock(const std::uint8_t* block, std::uint8_t type)
{
    return H264StartCodeScanAvx2::block(block, type);
}

bool wideAvailable()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

#endif

#else

Masks bestBlock(const std::uint8_t* block, std::uint8_t type)
{
    return wholeBlock(block, type, portableLanes);
}

#endif

#if defined(TELVANE_WIDE_SCAN)

H264StartCodeScan::Form processorsWidest()
{
    return wideAvailable() ? &wideBlock : &bestBlock;
}

#else

H264StartCodeScan::Form processorsWidest()
{
    return &bestBlock;
}

#endif

} // namespace

H264StartCodeScan::Masks H264StartCodeScan::scalarBlock(const std::uint8_t* block, std::uint8_t type)
{
    Masks masks;
    for (std::size_t j = 0; j < kBlock; ++j) {
        if (block[j] == 0 && block[j + 1] == 0 && block[j + 2] == 1) {
            masks.codes |= std::uint64_t{1} << j;
            if ((block[j + 3] & 0x1F) == type)
                masks.typed |= std::uint64_t{1} << j;
        }
    }
    return masks;
}

H264StartCodeScan::Masks H264StartCodeScan::portableBlock(const std::uint8_t* block, std::uint8_t type)
{
    return wholeBlock(block, type, portableLanes);
}

H264StartCodeScan::Masks H264StartCodeScan::vectorBlock(const std::uint8_t* block, std::uint8_t type)
{
    return bestBlock(block, type);
}

H264StartCodeScan::Masks H264StartCodeScan::widestBlock(const std::uint8_t* block, std::uint8_t type)
{
    return widestForm()(block, type);
}

H264StartCodeScan::Form H264StartCodeScan::widestForm()
{
    return processorsWidest();
}

void H264StartCodeScan::forEachBlock(const std::uint8_t* data, std::size_t length, std::uint8_t type, Visit visit,
                                     void* context, const bool* everyCode)
{
    std::size_t at = 0;
    while (at + kReach <= length) {
        const Masks masks = bestBlock(data + at, type);
        at = masks.typed != 0 || (masks.codes != 0 && *everyCode) ? visit(context, at, masks) : at + kBlock;
    }
    if (at >= length)
        return;
    // The tail, padded with bytes that end no code.
    // A jump may land up to kReach - 1 bytes in; a block read from there stays inside.
    std::uint8_t tail[2 * kReach];
    const std::size_t start = at, left = length - at;
    for (std::size_t i = 0; i < sizeof(tail); ++i)
        tail[i] = i < left ? data[start + i] : 0xFF;
    while (at < length) {
        const Masks masks = bestBlock(tail + (at - start), type);
        at = masks.typed != 0 || (masks.codes != 0 && *everyCode) ? visit(context, at, masks) : at + kBlock;
    }
}
