#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

// For each length of a short set, the bytes of each of its two words that are the set's.
namespace H264SlotMixesWords {
constexpr std::size_t kLongestShort = 16;
struct Masks {
    std::uint64_t head[kLongestShort + 1];
    std::uint64_t tail[kLongestShort + 1];

    constexpr Masks() : head(), tail()
    {
        for (std::size_t length = 0; length <= kLongestShort; ++length) {
            head[length] = length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
            tail[length] = length <= 8    ? 0
                           : length >= 16 ? ~std::uint64_t{0}
                                          : (std::uint64_t{1} << (8 * (length - 8))) - 1;
        }
    }
};
inline constexpr Masks kMasks;

} // namespace H264SlotMixesWords

// Which slot of the picture check's table of a unit's sets (H264DeclaredPicture::largestIn) a set
// goes to: its words mixed by multipliers the table holds. A table starts with the first ones and
// draws others, which a sender cannot know, once sets crowd one of its slots; the first ones are
// here so that a benchmark can build sets that crowd them.
//
// Plain values; any thread (the draws come from a generator of the calling thread's own).
class H264SlotMixes {
public:
    // The slots of a table: 2^kTableBits.
    static constexpr unsigned kTableBits = 10;
    // The longest set that goes by its two words (shortSlot); a longer one goes by longSlot.
    static constexpr std::size_t kLongestShort = H264SlotMixesWords::kLongestShort;

    // A set of at most kLongestShort bytes as two words: its bytes 0 to 7 and 8 to 15 in the
    // machine's order, zero past its length.
    struct ShortKey {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
    };
    // The key of the length bytes at bytes (1 to kLongestShort), reading no others.
    static ShortKey keyOf(const std::uint8_t* bytes, std::size_t length)
    {
        ShortKey key;
        std::memcpy(&key.head, bytes, length < 8 ? length : 8);
        if (length > 8)
            std::memcpy(&key.tail, bytes + 8, length - 8);
        return key;
    }
    // keyOf from two whole words, kLongestShort bytes read whatever the length, without a branch on
    // it: each word's bytes past the length are masked off. Where words are not little-endian it
    // is keyOf.
    static ShortKey keyOfWords(const std::uint8_t* bytes, std::size_t length)
    {
        if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
            return keyOf(bytes, length);
        return {word(bytes) & H264SlotMixesWords::kMasks.head[length],
                word(bytes + 8) & H264SlotMixesWords::kMasks.tail[length]};
    }

    // Each 32-bit half of the two words times a 32-bit multiplier of its own, the products summed
    // in 32 bits: the top bits of such a sum go apart for any two keys under nearly every draw of
    // the multipliers, and vector lanes, whose products are of 32-bit halves, compute it as well
    // (H264SlotMixesAvx2). The length is added to the slot those bits give, without a product of
    // its own.
    std::size_t shortSlot(const ShortKey& key, std::size_t length) const
    {
        constexpr std::uint64_t kHalf = 0xFFFFFFFFu;
        const std::uint32_t sum =
            static_cast<std::uint32_t>((key.head & kHalf) * m_short[0] + (key.head >> 32) * m_short[1] +
                                       (key.tail & kHalf) * m_short[2] + (key.tail >> 32) * m_short[3]);
        return static_cast<std::size_t>(((sum >> (32 - kTableBits)) + length) & ((std::size_t(1) << kTableBits) - 1));
    }

    // The multipliers of the halves of a short set's words, in shortSlot's order.
    const std::uint64_t* shortMultipliers() const { return m_short; }

    // The slot of the length bytes at bytes (1 to kLongestShort), reading no others.
    std::size_t shortSlotOf(const std::uint8_t* bytes, std::size_t length) const
    {
        return shortSlot(keyOf(bytes, length), length);
    }

    // A longer set (more than kLongestShort bytes): every byte counts, so sets that share all but
    // their last bytes still go apart. Up to 32 bytes it is taken as words that may overlap, each
    // mixed on its own, so that the words do not wait for each other.
    std::size_t longSlot(const std::uint8_t* bytes, std::size_t length) const
    {
        std::uint64_t hash = (length + 1) * kFixed[0];
        if (length <= 32) {
            hash ^= word(bytes) * kFixed[1] ^ word(bytes + 8) * kFixed[2] ^ word(bytes + length - 16) * kFixed[3] ^
                    word(bytes + length - 8) * kFixed[4];
        } else {
            // Whole words, the last one overlapping the one before it.
            for (std::size_t at = 0; at + 8 < length; at += 8)
                hash = (hash ^ word(bytes + at)) * kFixed[1];
            hash = (hash ^ word(bytes + length - 8)) * kFixed[2];
        }
        hash = (hash ^ (hash >> 32)) * m_words;
        return static_cast<std::size_t>((hash ^ (hash >> 29)) >> (64 - kTableBits));
    }

    // Multipliers drawn from the calling thread's generator, seeded once from the system's.
    static H264SlotMixes drawn()
    {
        thread_local std::mt19937_64 random(std::random_device{}());
        H264SlotMixes mixes;
        for (std::uint64_t& multiplier : mixes.m_short)
            multiplier = (random() & 0xFFFFFFFFu) | 1;
        mixes.m_words = random() | 1;
        return mixes;
    }

private:
    static constexpr std::uint64_t kFixed[] = {0x9E3779B97F4A7C15ull, 0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull,
                                               0x87C37B91114253D5ull, 0x4CF5AD432745937Full};

    static std::uint64_t word(const std::uint8_t* at)
    {
        std::uint64_t value;
        std::memcpy(&value, at, sizeof(value));
        return value;
    }

    // The first mixes.
    alignas(32) std::uint64_t m_short[4] = {0xED558CCDull, 0x1A85EC53ull, 0x114253D5ull, 0x2745937Full};
    std::uint64_t m_words = 0xD6E8FEB86659FD93ull;
};
