#pragma once

// One palette event of a ZaDore palette block: the event's colour, picked from the colour cache
// by the prediction and the cache bits, then the prefix code E(0) of the run of predicted pixels
// up to the next event. Inline in the decoder's pixel loop.
#include "video/ZaDore/ZaDoreBitReader.h"

#include <cstdint>

namespace ZaDoreKernels {

enum class EventRead { Read, TooLong, Overrun };

// The reference: the colour, then the run, each read on its own. colors is the palette size f
// (1 to 8), cache the colour cache (at least eight entries), p the predicted pixel.
inline EventRead paletteEventSerial(ZaDoreBitReader& reader, uint32_t p, int colors, const uint32_t* cache,
                                    uint32_t& color, uint32_t& run)
{
    const uint32_t* c = cache;
    uint32_t index = 0;
    switch (colors) {
    case 1:
        index = 0;
        break;
    case 2:
        if (p == c[0])
            index = 1;
        else if (p == c[1])
            index = 0;
        else
            index = reader.bit();
        break;
    case 3:
        // A hit on the prediction leaves the other two colours, in cache order, for one bit.
        if (p == c[0])
            index = reader.bit() ? 1 : 2;
        else if (p == c[1])
            index = reader.bit() ? 0 : 2;
        else if (p == c[2])
            index = reader.bit() ? 0 : 1;
        else
            index = reader.bits(2);
        break;
    case 4:
        index = reader.bits(2);
        break;
    default:
        index = reader.bits(3);
        break;
    }
    // The coded position names a cache slot, not a palette entry: with three colours two bits
    // reach slot 3, with five to seven colours three bits reach slot 7, and both are in the cache.
    color = c[index];
    if (!reader.prefix(0, run))
        return EventRead::TooLong;
    return reader.overrun() ? EventRead::Overrun : EventRead::Read;
}

// The palette sizes that read their colour alike: 5 to 8 colours all take three bits.
constexpr int paletteKind(int colors)
{
    return colors >= 5 ? 5 : colors;
}

// The same from one look at the window, without a branch on the prediction or on the code: the
// cache bits and the code are measured together and taken at once. Kind is paletteKind(f). A code
// the window cannot hold whole, too long or reaching past the part goes the serial way, which
// reports it.
// The cache bits and the length of the whole event in the window top, and the cache slot.
struct EventShape {
    uint32_t index;
    uint32_t cacheBits;
    uint32_t zeros;
    uint32_t total;
};

template <int Kind> [[gnu::always_inline]] inline EventShape eventShape(uint64_t top, uint32_t p, const uint32_t* cache)
{
    static_assert(Kind >= 1 && Kind <= 5, "a palette kind");
    uint32_t index = 0, cacheBits = 0;
    if constexpr (Kind == 2) {
        const bool hit0 = p == cache[0], hit1 = p == cache[1];
        cacheBits = (hit0 | hit1) ? 0 : 1;
        index = hit0 ? 1 : (hit1 ? 0 : static_cast<uint32_t>(top >> 63));
    } else if constexpr (Kind == 3) {
        const bool hit0 = p == cache[0], hit1 = p == cache[1], hit2 = p == cache[2];
        const bool hit = hit0 | hit1 | hit2;
        const uint32_t bit = static_cast<uint32_t>(top >> 63);
        // The two colours left by a hit on slot 0, 1 or 2, the first of them for a 1 bit, packed
        // two bits a slot: (first, second) = (1, 2), (0, 2), (0, 1).
        const uint32_t hitSlot = hit0 ? 0 : (hit1 ? 1 : 2);
        const uint32_t others = (0x1u << 0 | 0x2u << 2) | (0x0u << 4 | 0x2u << 6) | (0x0u << 8 | 0x1u << 10);
        const uint32_t pick = (others >> (4 * hitSlot + 2 * (1 - bit))) & 3;
        cacheBits = hit ? 1 : 2;
        index = hit ? pick : static_cast<uint32_t>(top >> 62);
    } else if constexpr (Kind == 4) {
        cacheBits = 2;
        index = static_cast<uint32_t>(top >> 62);
    } else if constexpr (Kind == 5) {
        cacheBits = 3;
        index = static_cast<uint32_t>(top >> 61);
    }
    // E(0): a 1 for 0, else L zeros and the L bits of the value.
    const uint64_t code = top << cacheBits;
    const uint32_t zeros = code == 0 ? 64 : static_cast<uint32_t>(__builtin_clzll(code));
    return {index, cacheBits, zeros, cacheBits + (zeros == 0 ? 1 : 2 * zeros)};
}

// The same from one look at the window, without a branch on the prediction or on the code: the
// cache bits and the code are measured together and taken at once. Kind is paletteKind(f). The
// window is filled only when the event does not fit in what it holds (bits beyond what it holds
// read as 0, so such an event measures too long); a code still too long or reaching past the part
// goes the serial way, which reports it.
template <int Kind>
[[gnu::always_inline]] inline EventRead paletteEvent(ZaDoreBitReader& reader, uint32_t p, const uint32_t* cache,
                                                     uint32_t& color, uint32_t& run)
{
    // An event is taken at once when it lies within the part and below the window's 64th bit
    // (a shift takes at most 63); that also bounds zeros by 31.
    const auto fits = [&reader](const EventShape& e) {
        return e.total + reader.pastEndBits() <= reader.available() && e.total < 64;
    };
    EventShape e = eventShape<Kind>(reader.window(), p, cache);
    if (!fits(e)) [[unlikely]] {
        reader.fill();
        e = eventShape<Kind>(reader.window(), p, cache);
        if (!fits(e))
            return paletteEventSerial(reader, p, Kind, cache, color, run);
    }
    color = cache[e.index];
    // zeros is at most 31 here, so no shift reaches 64; zeros == 0 gives 0.
    const uint64_t code = reader.window() << e.cacheBits;
    run = static_cast<uint32_t>(((code << e.zeros) >> 32) >> (32 - e.zeros));
    reader.consume(e.total);
    return EventRead::Read;
}

} // namespace ZaDoreKernels
