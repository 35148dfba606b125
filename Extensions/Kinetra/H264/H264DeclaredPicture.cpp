#include "H264DeclaredPicture.h"

#include "FFMPEGDecoder.h"
#include "H264Parser.h"
#include "H264RepeatScan.h"
#include "H264SetMatch.h"
#include "H264SetMatchAvx2.h"
#include "H264SlotMixes.h"
#include "H264SlotMixesAvx2.h"
#include "H264StartCodeScan.h"
#include "H264StartCodeScanAvx2.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::uint8_t kSpsType = 7;
constexpr std::size_t kMaxKeptSet = 4096;

[[noreturn]] void unreadable(std::size_t at, const std::string& reason)
{
    const std::string where = "sequence parameter set at byte " + std::to_string(at);
    throw H264ParseError("H264DeclaredPicture::largestIn - " + where + " cannot be read: " + reason,
                         where + " cannot be read" + (reason.empty() ? std::string() : ": " + reason));
}

// The last set read on this thread, with what it costs: senders repeat one set in front of every
// intra picture, in unit after unit.
struct LastSet {
    std::vector<std::uint8_t> bytes;
    H264DeclaredPicture picture;
    std::uint64_t held = 0;
};

thread_local LastSet t_last;

constexpr std::size_t kNoSet = ~std::size_t{0};

inline std::uint64_t word(const std::uint8_t* at)
{
    std::uint64_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

inline std::uint32_t halfWord(const std::uint8_t* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

inline bool isCode(const std::uint8_t* at)
{
    return (at[0] | at[1] | (at[2] ^ 1)) == 0;
}

// Whether the length bytes at a equal those at b: 8 at a time, the last 8 overlapping, without a
// call for the short sets senders send.
inline bool sameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t length)
{
    if (length < 4)
        return length == 0 || (a[0] == b[0] && a[length / 2] == b[length / 2] && a[length - 1] == b[length - 1]);
    if (length < 8) {
        return ((halfWord(a) ^ halfWord(b)) | (halfWord(a + length - 4) ^ halfWord(b + length - 4))) == 0;
    }
    if (length > 64)
        return std::memcmp(a, b, length) == 0;
    const auto differ = [&](std::size_t at) { return word(a + at) ^ word(b + at); };
    // Up to 32 bytes in four words that may overlap; a set is rarely longer.
    if (length <= 16)
        return (differ(0) | differ(length - 8)) == 0;
    if (length <= 32)
        return (differ(0) | differ(8) | differ(length - 16) | differ(length - 8)) == 0;
    std::uint64_t any = 0;
    for (std::size_t i = 0; i + 8 < length; i += 8)
        any |= differ(i);
    return (any | differ(length - 8)) == 0;
}

// A set's bytes where they lie, with what the set costs.
struct SetView {
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    H264DeclaredPicture picture;
    std::uint64_t held = 0;

    bool holds(const std::uint8_t* at, std::size_t size) const
    {
        return size == length && size != 0 && sameBytes(at, bytes, size);
    }
};

// The different sets one unit has asked to be read, in the unit's own bytes, with what each
// costs: a unit that goes back and forth between sets reads each once and counts it once.
struct UnitSets {
    static constexpr std::size_t kSlots = std::size_t(1) << H264SlotMixes::kTableBits;
    // A set that does not lie in its own slot has the table mixed anew, a few times at most: so
    // few slots are taken that most draws put every set in its own, where the walk's look-up finds
    // it without a step past it.
    static constexpr int kRedraws = 8;
    struct Entry {
        SetView set;
        // The start code of its latest copy in the unit.
        std::size_t latestCode;
        // Its slot in the short sets' table or, longer than a short set, in the long ones'.
        std::size_t slot;
    };
    // A set of at most 16 bytes as findShort compares it, in its slot itself (H264SlotMixes'
    // key); length 0 when free.
    struct alignas(32) ShortSlot {
        std::uint64_t head;
        std::uint64_t tail;
        std::uint32_t length;
        std::uint32_t index;

        bool holds(const H264SlotMixes::ShortKey& key, std::size_t size) const
        {
            return ((head ^ key.head) | (tail ^ key.tail) | (length ^ size)) == 0;
        }
    };
    Entry entries[H264DeclaredPicture::kMaxSetsRead];
    std::size_t count = 0;
    H264SlotMixes mixes;
    ShortSlot shortSlots[kSlots] = {};
    // The longer sets: each slot the entry index plus one, 0 when free.
    std::uint8_t byHash[kSlots] = {};
    // Each short slot's set's key when the set lies in that slot itself, zero otherwise: the
    // four-at-once look-up compares a set with its own slot by the key alone, the slot's place
    // telling its length, and no set it looks for has a zero key, as each begins with its header.
    alignas(16) H264SlotMixes::ShortKey ownKeys[kSlots] = {};

    static bool isShort(std::size_t length) { return length <= H264SetMatch::kLongestSet; }
    static std::size_t nextSlot(std::size_t slot) { return (slot + 1) & (kSlots - 1); }

    void clear()
    {
        clearSlots();
        count = 0;
    }

    // Out of line: the walk asks only for the sets its guesses missed, and stays small without it.
    __attribute__((noinline)) Entry* find(const std::uint8_t* bytes, std::size_t length)
    {
        if (length == 0)
            return nullptr;
        if (isShort(length)) {
            const H264SlotMixes::ShortKey key = H264SlotMixes::keyOf(bytes, length);
            for (std::size_t slot = mixes.shortSlot(key, length); shortSlots[slot].length != 0; slot = nextSlot(slot)) {
                if (shortSlots[slot].holds(key, length))
                    return &entries[shortSlots[slot].index];
            }
            return nullptr;
        }
        for (std::size_t slot = mixes.longSlot(bytes, length); byHash[slot] != 0; slot = nextSlot(slot)) {
            if (entries[byHash[slot] - 1].set.holds(bytes, length))
                return &entries[byHash[slot] - 1];
        }
        return nullptr;
    }

    // find for a set of 1 to 16 bytes whose first 16 bytes may all be read, whatever its length:
    // its words are loaded whole, without a call or a branch on the length, which differs from set
    // to set.
    const SetView* findShort(const std::uint8_t* bytes, std::size_t length) const
    {
        const H264SlotMixes::ShortKey key = H264SlotMixes::keyOfWords(bytes, length);
        for (std::size_t slot = mixes.shortSlot(key, length); shortSlots[slot].length != 0; slot = nextSlot(slot)) {
            if (shortSlots[slot].holds(key, length))
                return &entries[shortSlots[slot].index].set;
        }
        return nullptr;
    }

    // Whether findShort finds the set, with the set's own slot looked at in place and those past
    // it out of line: nearly every set lies in its own, and the walk that asks set after set keeps
    // its few values (the table's mixes among them, the caller's copy) in registers.
    bool holdsShort(const std::uint8_t* bytes, std::size_t length, const H264SlotMixes& tableMixes) const
    {
        const H264SlotMixes::ShortKey key = H264SlotMixes::keyOfWords(bytes, length);
        const std::size_t slot = tableMixes.shortSlot(key, length);
        const ShortSlot& own = shortSlots[slot];
        return own.holds(key, length) || (own.length != 0 && holdsPast(slot, key, length));
    }

    // Whether the set lies in its own slot, which holdsShort looks at first.
    bool ownHolds(const std::uint8_t* bytes, std::size_t length, const H264SlotMixes& tableMixes) const
    {
        const H264SlotMixes::ShortKey key = H264SlotMixes::keyOfWords(bytes, length);
        return shortSlots[tableMixes.shortSlot(key, length)].holds(key, length);
    }

#if defined(__x86_64__)
    // ownHolds for four sets at offsets o0..o3 of bytes at once, each beginning with its header
    // byte, their lengths found from the codes (H264SlotMixesAvx2::fourAt: a set too long for a
    // short one has one no slot holds), and each compared with its own slot's key in ownKeys
    // alone: no length goes through a scalar register, and a key is only there when its set lies
    // in that slot, whose place, the key's slot plus the length, already tells the length.
    __attribute__((target("avx2"))) bool ownHoldFour(const std::uint8_t* bytes, std::size_t o0, std::size_t o1,
                                                     std::size_t o2, std::size_t o3, std::uint64_t codes,
                                                     std::uint64_t codesAfter, const H264SlotMixes& tableMixes) const
    {
        static_assert(sizeof(H264SlotMixes::ShortKey) == 16, "a key is one 16-byte load");
        const H264SlotMixesAvx2::FourAt four =
            H264SlotMixesAvx2::fourAt(bytes, o0, o1, o2, o3, codes, codesAfter, tableMixes);
        const __m256i places = _mm256_slli_epi64(four.places, 4);
        const __m128i low = _mm256_castsi256_si128(places), high = _mm256_extracti128_si256(places, 1);
        const char* const keys = reinterpret_cast<const char*>(ownKeys);
        const auto key = [&](long long place) __attribute__((target("avx2")))
        {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(keys + place));
        };
        // Lanes 0, 1, 2, 3 are sets 0, 2, 1, 3.
        const __m256i firstTwo = _mm256_inserti128_si256(_mm256_castsi128_si256(key(_mm_cvtsi128_si64(low))),
                                                         key(_mm_cvtsi128_si64(high)), 1);
        const __m256i lastTwo = _mm256_inserti128_si256(_mm256_castsi128_si256(key(_mm_extract_epi64(low, 1))),
                                                        key(_mm_extract_epi64(high, 1)), 1);
        const __m256i differ =
            _mm256_or_si256(_mm256_xor_si256(firstTwo, four.firstTwo), _mm256_xor_si256(lastTwo, four.lastTwo));
        return _mm256_testz_si256(differ, differ) != 0;
    }
#endif

    // The entry's set, which stays where it is until clear. The set is none of the unit's yet.
    const SetView* add(const SetView& set, std::size_t code)
    {
        entries[count] = {set, code, 0};
        ++count;
        if (!place(count - 1)) {
            // Sets that crowd one slot are a sender's making or chance: the table is mixed anew
            // until they go apart, which a draw or two does; past the draws it stays correct,
            // only slower.
            for (int draw = 0; draw < kRedraws; ++draw) {
                clearSlots();
                mixes = H264SlotMixes::drawn();
                bool own = true;
                for (std::size_t i = 0; i < count; ++i)
                    own = place(i) && own;
                if (own)
                    break;
            }
        }
        return &entries[count - 1].set;
    }

private:
    __attribute__((noinline)) bool holdsPast(std::size_t slot, const H264SlotMixes::ShortKey& key,
                                             std::size_t length) const
    {
        for (slot = nextSlot(slot); shortSlots[slot].length != 0; slot = nextSlot(slot)) {
            if (shortSlots[slot].holds(key, length))
                return true;
        }
        return false;
    }

    void clearSlots()
    {
        for (std::size_t i = 0; i < count; ++i) {
            if (isShort(entries[i].set.length)) {
                shortSlots[entries[i].slot].length = 0;
                ownKeys[entries[i].slot] = {};
            } else
                byHash[entries[i].slot] = 0;
        }
    }

    // Puts entry i in its table: whether it lies in its own slot.
    bool place(std::size_t i)
    {
        Entry& entry = entries[i];
        const std::uint8_t* const bytes = entry.set.bytes;
        const std::size_t length = entry.set.length;
        std::size_t distance = 0;
        if (isShort(length)) {
            const H264SlotMixes::ShortKey key = H264SlotMixes::keyOf(bytes, length);
            std::size_t slot = mixes.shortSlot(key, length);
            for (; shortSlots[slot].length != 0; slot = nextSlot(slot))
                ++distance;
            shortSlots[slot] = {key.head, key.tail, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(i)};
            if (distance == 0)
                ownKeys[slot] = key;
            entry.slot = slot;
        } else {
            std::size_t slot = mixes.longSlot(bytes, length);
            for (; byHash[slot] != 0; slot = nextSlot(slot))
                ++distance;
            byHash[slot] = static_cast<std::uint8_t>(i + 1);
            entry.slot = slot;
        }
        return distance == 0;
    }
};

thread_local UnitSets t_unitSets;

// Reads the set at [begin, end) of data and enters it among the unit's sets: the entry's set.
__attribute__((noinline)) const SetView* readSet(const std::uint8_t* data, std::size_t begin, std::size_t end,
                                                 UnitSets& sets)
{
    if (sets.count == H264DeclaredPicture::kMaxSetsRead)
        unreadable(begin, "more than " + std::to_string(H264DeclaredPicture::kMaxSetsRead) +
                              " different sequence parameter sets in one unit");
    H264SpsDemand demand;
    try {
        demand = H264SpsReader::read(data + begin, end - begin);
    } catch (const H264ParseError& error) {
        unreadable(begin, error.reason());
    }
    SetView set;
    set.bytes = data + begin;
    set.length = end - begin;
    set.picture = H264DeclaredPicture::of(demand);
    set.held = set.picture.bytesHeld();
    return sets.add(set, begin - 3);
}

// The bits of a block at at for the positions from on.
std::uint64_t positionsFrom(std::size_t from, std::size_t at)
{
    if (from <= at)
        return ~std::uint64_t{0};
    return from - at >= H264StartCodeScan::kBlock ? 0 : ~std::uint64_t{0} << (from - at);
}

constexpr std::size_t kRepeatTries = 4;
// The longest set whose copies a block checks together, and the bytes from a block's start that
// such a check may read: a set behind a code at the block's last position, and the code after it.
constexpr std::size_t kShortSet = H264SetMatch::kLongestSet;
// The lean walk's keys are a short set's for the slot table, one length past it standing for a set
// too long (H264SlotMixesAvx2::fourAt).
static_assert(kShortSet == H264SlotMixes::kLongestShort, "a short set is the same for the match and the table");
constexpr std::size_t kBlockWithShortSet = H264StartCodeScan::kBlock + 3 + kShortSet + 3;

// The lean walk's pass over sets the unit has met before: from the typed codes of the block at
// block (codes: all its codes) on through the blocks after it, each set is looked up in the unit's
// table and nothing else, until one that is not there, is longer than a short set or does not end
// in its block or the next (or the unit's last blocks). Each block's next is scanned with it, for
// the end of the block's last set. On return block and typed are the block and its codes still to
// walk and passed the code of the last set passed (kNoSet for none).
// When every set of a block was passed, the bytes from its last set's code on may repeat those from
// the set before it (a run of copies of one set, each with the same units behind it): each such
// repeat holds a copy of that set alone and is passed over with the rest of the run in one compare.
// A look that finds no repeat waits twice as many such blocks as the one before before the next
// (up to 63), so that a unit made to defeat it pays for few, and a run of copies is found after
// few of its blocks.
struct RepeatTries {
    std::size_t wait = 0;
    std::size_t backoff = 0;

    bool due()
    {
        if (wait == 0)
            return true;
        --wait;
        return false;
    }
    void found(bool repeats)
    {
        backoff = repeats ? 0 : std::min<std::size_t>(2 * backoff + 1, 63);
        wait = backoff;
    }
};

struct LeanPass {
    const std::uint8_t* data;
    std::size_t end;
    const UnitSets& sets;
    H264StartCodeScan::Form scan;
    H264RepeatScan::Form repeat;
    RepeatTries& tries;
    std::size_t block;
    std::uint64_t typed;
    std::uint64_t codes;
    std::size_t passed;
};

// The first code past the whole repeats of the stretch of period bytes before the set's code at
// code, kNoSet for none. A repeat is whole when the bytes up to its end and the code after it each
// equal the byte one period before. The repeats looked for end a block's reach before the unit's
// end, so that the block of the code past them may be scanned; the walk goes on over the rest.
inline std::size_t pastRepeatsOf(LeanPass& pass, std::size_t code, std::size_t period)
{
    std::size_t past = kNoSet;
    const std::size_t stop = pass.end - H264StartCodeScan::kReach;
    if (pass.end >= H264StartCodeScan::kReach && code + period + 3 <= stop) {
        const std::size_t differs = pass.repeat(pass.data, period, code, stop);
        if (differs >= code + period + 3)
            past = code + (differs - code - 3) / period * period;
    }
    pass.tries.found(past != kNoSet);
    return past;
}

// One body for each instruction set the pass is built for: a walk of sets drawn at random costs
// its few instructions per set, so that bit counts and shifts of one instruction each (where the
// processor has them) save a good part of it.
template <bool kFourAtOnce, typename Scan>
__attribute__((always_inline)) inline void leanPassBody(LeanPass& pass, Scan scan)
{
    constexpr std::size_t kBlock = H264StartCodeScan::kBlock;
    const std::uint8_t* const data = pass.data;
    const UnitSets& sets = pass.sets;
    const H264SlotMixes mixes = sets.mixes;
    std::size_t block = pass.block, passed = kNoSet;
    std::uint64_t typed = pass.typed, codes = pass.codes;
    // The bits past a set's end in the pair of blocks: a set that goes on past them is taken as
    // one too long for the pass, with the one compare that refuses a long one.
    constexpr std::uint64_t kTooFar = std::uint64_t{1} << (kShortSet + 1);
    while (block + kBlock + H264StartCodeScan::kReach <= pass.end) {
        const H264StartCodeScan::Masks ahead = scan(data + block + kBlock, kSpsType);
        // The codes of the block and the next one from three positions on, as two words: a set's
        // end is the first code past its header, and a shift of the pair by the set's offset (at
        // most 63) finds it without a branch on where it lies.
        const std::uint64_t low = codes >> 3 | ahead.codes << 61, next = ahead.codes >> 3, high = next << 1;
        const std::uint64_t blockTyped = typed;
        const auto lengthAt = [&](std::size_t offset) {
            return static_cast<std::size_t>(__builtin_ctzll((low >> offset | high << (63 - offset)) | kTooFar));
        };
        // Up to four sets a step, each looked for in its own slot with one branch for all: the
        // table puts nearly every set there, and the other cases go one set at a time. A step of
        // fewer sets looks the first one up again in the lanes left. A set too long for the pass
        // has a length one past a short set's here, which no slot holds. The four sets' lengths are
        // found in the lanes, from the pair of words, on the way to their slots.
#if defined(__x86_64__)
        if constexpr (kFourAtOnce) {
            while (typed != 0) {
                const std::size_t first = static_cast<std::size_t>(__builtin_ctzll(typed));
                const std::uint64_t afterFirst = typed & (typed - 1);
                const std::size_t second =
                    afterFirst != 0 ? static_cast<std::size_t>(__builtin_ctzll(afterFirst)) : first;
                const std::uint64_t afterSecond = afterFirst & (afterFirst - 1);
                const std::size_t third =
                    afterSecond != 0 ? static_cast<std::size_t>(__builtin_ctzll(afterSecond)) : first;
                const std::uint64_t afterThird = afterSecond & (afterSecond - 1);
                const std::size_t fourth =
                    afterThird != 0 ? static_cast<std::size_t>(__builtin_ctzll(afterThird)) : first;
                const std::uint8_t* const sets3 = data + block + 3;
                if (!sets.ownHoldFour(sets3, first, second, third, fourth, low, next, mixes))
                    break;
                passed = block + (afterThird != 0    ? fourth
                                  : afterSecond != 0 ? third
                                  : afterFirst != 0  ? second
                                                     : first);
                typed = afterThird & (afterThird - 1);
            }
        }
#endif
        while (!kFourAtOnce && (typed & (typed - 1)) != 0) {
            const std::size_t first = static_cast<std::size_t>(__builtin_ctzll(typed));
            const std::uint64_t rest = typed & (typed - 1);
            const std::size_t second = static_cast<std::size_t>(__builtin_ctzll(rest));
            const std::size_t firstLength = lengthAt(first), secondLength = lengthAt(second);
            if ((firstLength - 1 >= kShortSet) | (secondLength - 1 >= kShortSet) ||
                !(unsigned{sets.ownHolds(data + block + first + 3, firstLength, mixes)} &
                  unsigned{sets.ownHolds(data + block + second + 3, secondLength, mixes)}))
                break;
            passed = block + second;
            typed = rest & (rest - 1);
        }
        for (; typed != 0; typed &= typed - 1) {
            const std::size_t offset = static_cast<std::size_t>(__builtin_ctzll(typed));
            const std::size_t length = lengthAt(offset);
            if (length - 1 >= kShortSet)
                break;
            if (!sets.holdsShort(data + block + offset + 3, length, mixes))
                break;
            // Only the code is kept: the last set's end and entry are found again once, at the end.
            passed = block + offset;
        }
        // The block's last two sets, when it has two, may begin a run of copies of the stretch
        // from one to the other; the last is the one passed last.
        if (typed == 0 && (blockTyped & (blockTyped - 1)) != 0 && pass.tries.due()) {
            const std::uint64_t before = blockTyped & ~(std::uint64_t{1} << (passed - block));
            const std::size_t period = passed - (block + 63 - static_cast<std::size_t>(__builtin_clzll(before)));
            const std::size_t past = pastRepeatsOf(pass, passed, period);
            if (past != kNoSet) {
                // The walk goes on from the code past the repeats, in its own block.
                passed = past - period;
                block += (past - block) / kBlock * kBlock;
                const H264StartCodeScan::Masks masks = scan(data + block, kSpsType);
                typed = masks.typed & positionsFrom(past, block);
                codes = masks.codes;
                continue;
            }
        }
        if (typed != 0)
            break;
        block += kBlock;
        // A set passed is behind every block left, and no code begins inside it: the next block's
        // codes from the last set's bytes on are those still to walk.
        typed = ahead.typed & positionsFrom(passed + 3, block);
        codes = ahead.codes;
    }
    pass.block = block;
    pass.typed = typed;
    pass.codes = codes;
    if (passed != kNoSet)
        pass.passed = passed;
}

using LeanForm = void (*)(LeanPass& pass);

void plainLeanPass(LeanPass& pass)
{
    leanPassBody<false>(pass, pass.scan);
}

#if defined(__x86_64__)

// With the AVX2 scan in the loop itself, whose values then stay in registers across blocks.
__attribute__((target("avx2,bmi,bmi2"))) void widestLeanPass(LeanPass& pass)
{
    leanPassBody<true>(
        pass, [](const std::uint8_t* block, std::uint8_t type)
                  __attribute__((target("avx2"))) { return H264StartCodeScanAvx2::block(block, type); });
}

LeanForm widestLeanForm()
{
    static const bool wide =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    return wide ? &widestLeanPass : &plainLeanPass;
}

#else

LeanForm widestLeanForm()
{
    return &plainLeanPass;
}

#endif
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
    // In 64 bits: a side near the 32-bit limit must not round up into a small one.
    const auto macroblocks = [](std::uint32_t side) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>((std::uint64_t{side} + 15) / 16 * 16, 0xFFFFFFF0u));
    };
    H264DeclaredPicture picture;
    picture.width = macroblocks(width);
    picture.height = macroblocks(height);
    picture.pixels = std::uint64_t{width} * height;
    return picture;
}

namespace {

constexpr std::uint64_t kUncountable = H264DeclaredPicture::kUncountableBytes;

// a * b + c, or kUncountable when it does not fit 64 bits or an operand is kUncountable.
std::uint64_t mulAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c)
{
    std::uint64_t product = 0, sum = 0;
    if (a == kUncountable || b == kUncountable || c == kUncountable || __builtin_mul_overflow(a, b, &product) ||
        __builtin_add_overflow(product, c, &sum))
        return kUncountable;
    return sum;
}

} // namespace

std::uint64_t H264DeclaredPicture::bytesHeld() const
{
    if (pixels == 0)
        return 0;
    // Samples per four pixels: luma alone, then 4:2:0, 4:2:2 and 4:4:4 chroma beside it.
    static constexpr std::uint64_t kSamplesPerFour[] = {4, 6, 8, 12};
    // Two 32-bit sides: their product fits 64 bits, what is made of it may not.
    const std::uint64_t coded = std::uint64_t{width} * height;
    const std::uint64_t sampleBytes = bitDepth > 8 ? 2 : 1;
    const std::uint64_t samples =
        mulAdd(coded, kSamplesPerFour[std::min<std::uint32_t>(chromaFormat, 3)] * sampleBytes, 0);
    const std::uint64_t picture =
        mulAdd(coded / 256, kMacroblockTableBytes, samples == kUncountable ? kUncountable : samples / 4);
    const std::uint64_t pictures = std::uint64_t{referenceFrames} + reorderFrames + 1;
    return mulAdd(pictures, picture, mulAdd(pixels, std::uint64_t{FFMPEGDecoder::kPoolFrames} * 4, 0));
}

namespace {

struct SetWalk;
using PassForm = std::uint64_t (*)(SetWalk& walk, std::size_t at, std::uint64_t next, std::uint64_t codes);
PassForm widestPassForm();

// One unit's walk: the sets' start codes and the code after each set.
struct SetWalk {
    SetWalk(const std::uint8_t* data, std::size_t size, UnitSets& unitSets, const LastSet& last)
        : bytes(data), end(size), sets(unitSets), kept{last.bytes.data(), last.bytes.size(), last.picture, last.held}
    {
    }

    const std::uint8_t* bytes;
    std::size_t end;
    UnitSets& sets;
    // The processor's widest kernels, looked up once a unit.
    const H264StartCodeScan::Form scan = H264StartCodeScan::widestForm();
    const H264SetMatch::Form match = H264SetMatch::widestForm();
    const H264SetMatch::PairForm matchPair = H264SetMatch::widestPairForm();
    const H264RepeatScan::Form repeat = H264RepeatScan::widestForm();
    const LeanForm leanForm = widestLeanForm();
    const PassForm passForm = widestPassForm();
    RepeatTries leanTries;
    // The thread's kept set.
    SetView kept;
    // The set met last: the kept one until the unit's first set, then one of the unit's (in sets).
    const SetView* last = &kept;
    // The unit's different set met before it, for a sender going back and forth between two; null
    // until there is one.
    const SetView* previous = nullptr;
    // The latest changes of the last set, each the set it became, and the cycle they go round.
    static constexpr std::size_t kChanges = 8;
    const SetView* changes[kChanges] = {};
    std::size_t changeCount = 0;
    std::size_t period = 0;
    H264DeclaredPicture largest;
    std::uint64_t largestBytes = 0;
    // The header byte of the set whose end is the next start code, and whether there is one (when
    // the walk needs every code).
    std::size_t open = kNoSet;
    bool waiting = false;
    // Codes before it were seen: the walk goes on from there.
    std::size_t from = 0;
    // The code in front of the last set met.
    std::size_t lastCode = kNoSet;
    // Repeats looked for in vain: a unit that never repeats stops paying for the look.
    std::size_t repeatTries = 0;

    void count(const SetView& set)
    {
        if (set.held > largestBytes) {
            largest = set.picture;
            largestBytes = set.held;
        }
    }

    // The unit's set met now becomes the last one, counted.
    void meet(const SetView* set)
    {
        if (set != last) {
            previous = last == &kept ? nullptr : last;
            changes[changeCount++ % kChanges] = set;
        }
        last = set;
        count(*set);
    }

    // The thread's kept set met as the unit's first, behind the code at code: it costs what it
    // cost without being read again, but it is one of the unit's different sets like any other,
    // so that the limit on them counts the same whatever the thread read before.
    void enterKept(std::size_t code)
    {
        if (last != &kept)
            return;
        if (sets.count == H264DeclaredPicture::kMaxSetsRead)
            unreadable(code + 3, "more than " + std::to_string(H264DeclaredPicture::kMaxSetsRead) +
                                     " different sequence parameter sets in one unit");
        SetView set = kept;
        set.bytes = bytes + code + 3;
        last = sets.add(set, code);
    }

    // Counts the open set, which ends at stop; where the walk goes on. A set met before in the unit
    // may begin a repeat of everything since that copy (a sender going back and forth between
    // sets), which is passed over whole as with repeats of the last set.
    std::size_t closeSet(std::size_t stop)
    {
        const std::size_t code = open - 3;
        open = kNoSet;
        waiting = false;
        return countSet(code, stop);
    }

    // Counts the set behind the code at code, which ends at stop and is not a copy of the last one
    // followed by a code; where the walk goes on.
    std::size_t countSet(std::size_t code, std::size_t stop)
    {
        const std::size_t length = stop - (code + 3);
        std::size_t earlier = kNoSet;
        // A set opened here is not a copy of the last one followed by a code (copyOfLast), so the
        // unit's own sets are looked at first; the last one can still match at the unit's end.
        if (UnitSets::Entry* seen = sets.find(bytes + code + 3, length)) {
            earlier = seen->latestCode;
            seen->latestCode = code;
            meet(&seen->set);
        } else if (!last->holds(bytes + code + 3, length)) {
            meet(readSet(bytes, code + 3, stop, sets));
        } else {
            enterKept(code);
        }
        count(*last);
        if (earlier == kNoSet || repeatTries >= kRepeatTries)
            return stop;
        const std::size_t past = pastRepeats(earlier, code);
        if (past == code) {
            ++repeatTries;
            return stop;
        }
        lastCode = past - (code - earlier);
        return past;
    }

    // Whether the set behind a code ending at begin is a copy of set followed by a code. No code
    // begins inside a set, so such a copy ends there.
    bool copyAt(std::size_t begin, const SetView& set) const
    {
        const std::size_t length = set.length, stop = begin + length;
        return length != 0 && stop + 3 <= end && isCode(bytes + stop) && sameBytes(bytes + begin, set.bytes, length);
    }

    // Where the set behind the code at code ends when the unit has met it before: the last set,
    // the one before it (either not when it is tried, which is not a copy), or one of the unit's
    // others that ends in the block at block (codes: its codes), which then becomes the last.
    // kNoSet for a set not met, or one whose end the block does not show.
    __attribute__((noinline)) std::size_t metBefore(std::size_t code, std::size_t block, std::uint64_t codes,
                                                    const SetView* tried)
    {
        const std::size_t begin = code + 3;
        if (last != tried && copyAt(begin, *last)) {
            noteMeet(true);
            return begin + last->length;
        }
        if (previous != nullptr && previous != tried && copyAt(begin, *previous)) {
            noteMeet(true);
            meet(previous);
            return begin + last->length;
        }
        const std::size_t stop = metInTable(code, block, codes);
        if (stop != kNoSet)
            noteMeet(false);
        return stop;
    }

    // The set expected at the next change of the last set, when the changes so far go round a
    // cycle of sets (two for a sender going back and forth); null otherwise.
    const SetView* expectedChange() const { return period == 0 ? nullptr : changes[(changeCount - period) % kChanges]; }

    // The shortest cycle the latest change closes, 0 for none.
    void findPeriod()
    {
        period = 0;
        const SetView* const newest = changes[(changeCount - 1) % kChanges];
        for (std::size_t length = 2; length < kChanges && length < changeCount; ++length) {
            if (changes[(changeCount - 1 - length) % kChanges] == newest) {
                period = length;
                return;
            }
        }
    }

    // Where the set behind the code at code ends when it is one the unit has met (metBefore) but,
    // unless changing, not a copy of the last one. A sender going round a cycle of sets is expected
    // to go on doing so: changing says whether the last set just changed along the cycle, so that
    // the cycle's next set is looked at first, and afterwards whether it did again.
    std::size_t otherMet(std::size_t code, std::size_t block, std::uint64_t codes, bool& changing)
    {
        const SetView* const expected = changing ? expectedChange() : last;
        if (changing && copyAt(code + 3, *expected)) {
            noteMeet(true);
            meet(expected);
            return code + 3 + expected->length;
        }
        const SetView* const before = last;
        const std::size_t setEnd = metBefore(code, block, codes, expected);
        if (setEnd == kNoSet)
            return kNoSet;
        if (last != before)
            findPeriod();
        changing = last != before && period != 0;
        return setEnd;
    }

    // Once the sets met before are mostly neither the last, the one before it nor the next of a
    // cycle (a sender drawing them at random), the walk looks each up in the unit's table at once:
    // trying those first would cost more than it saves. tableMeets counts the sets only the table
    // found, guessedMeets those found otherwise.
    static constexpr std::size_t kLeanAfter = 64;
    bool lean = false;
    std::size_t tableMeets = 0, guessedMeets = 0;

    void noteMeet(bool guessed)
    {
        if (guessed)
            ++guessedMeets;
        else if (++tableMeets > kLeanAfter + 2 * guessedMeets)
            lean = true;
    }
    // Where the set behind the code at code ends when it is one of the unit's sets and ends in
    // the block at block (codes: its codes), which then becomes the last; kNoSet otherwise.
    std::size_t metInTable(std::size_t code, std::size_t block, std::uint64_t codes)
    {
        const std::size_t begin = code + 3;
        const std::uint64_t after = codes & positionsFrom(begin, block);
        if (after == 0)
            return kNoSet;
        const std::size_t stop = block + static_cast<std::size_t>(__builtin_ctzll(after));
        UnitSets::Entry* seen = sets.find(bytes + begin, stop - begin);
        if (seen == nullptr)
            return kNoSet;
        meet(&seen->set);
        return stop;
    }

    // The lean walk's pass over sets the unit has met before: from the typed codes next of the
    // block at at (codes: all its codes) on through the blocks after it, each set is looked up in
    // the unit's table and nothing else, until one that is not there, is longer than a short set
    // or does not end in its block or the next (or the unit's last blocks). Each block's next is
    // scanned with it, for the end of the block's last set. Returns what passCopies returns.
    std::uint64_t leanPass(std::size_t at, std::uint64_t next, std::uint64_t codes)
    {
        LeanPass pass{bytes, end, sets, scan, repeat, leanTries, at, next, codes, kNoSet};
        leanForm(pass);
        const std::size_t block = pass.block, passed = pass.passed;
        const std::uint64_t typed = pass.typed;
        if (passed == kNoSet)
            return next;
        // The last set passed is a short one the table holds, followed by a code.
        std::size_t after = passed + 3;
        while (!isCode(bytes + after))
            ++after;
        const SetView* const met = sets.findShort(bytes + passed + 3, after - (passed + 3));
        // Each set of the table was counted when it was read.
        meet(met);
        lastCode = passed;
        if (block == at) {
            from = after;
            return typed;
        }
        from = typed != 0 ? std::max(after, block) : std::max(block + H264StartCodeScan::kBlock, after);
        return 0;
    }

    // The patterns of the two short sets checked last a block at a time, each made once while it
    // is one of them.
    struct ShortPatterns {
        H264SetMatch::Set sets[2];
        const SetView* madeOf[2] = {nullptr, nullptr};
        std::size_t older = 0;
        // Whether the last block needed both sets: a sender going back and forth between two has
        // the block matched with both in one pass.
        bool both = false;

        // The pattern of kept, when it is one, is not made over: a pair's two stay apart.
        const H264SetMatch::Set& of(const SetView* set, const SetView* kept = nullptr)
        {
            for (std::size_t which = 0; which < 2; ++which) {
                if (madeOf[which] == set)
                    return sets[which];
            }
            const std::size_t which = madeOf[older] == kept && kept != nullptr ? older ^ 1 : older;
            older = which ^ 1;
            sets[which] = H264SetMatch::of(set->bytes, set->length);
            madeOf[which] = set;
            return sets[which];
        }
    };

    static bool isShort(const SetView* set) { return set != nullptr && set->length != 0 && set->length <= kShortSet; }

    // Whether every set of the block at block (typed: their codes, codes: all its codes) is a copy
    // of the last set or, when both are short, of the one before it, followed by a code; each
    // set's copies found at once. Then the block's last set becomes the last one, and code and
    // after are its code and where it ends.
    template <typename Match, typename MatchPair>
    __attribute__((always_inline)) bool blockOfCopies(std::size_t block, std::uint64_t typed, std::uint64_t codes,
                                                      ShortPatterns& patterns, std::size_t& code, std::size_t& after,
                                                      Match match, MatchPair matchPair)
    {
        if (!isShort(last) || block + kBlockWithShortSet > end)
            return false;
        const std::uint8_t* const sets = bytes + block + 3;
        // Each set but the block's last ends at a code inside the block; the last may end past it.
        const std::size_t top = 63 - static_cast<std::size_t>(__builtin_clzll(typed));
        const std::uint64_t others = typed & ~(std::uint64_t{1} << top);
        if (patterns.both && isShort(previous)) {
            const H264SetMatch::Set& lastPattern = patterns.of(last);
            const H264SetMatch::Pair found = matchPair(sets, lastPattern, patterns.of(previous, last));
            std::uint64_t ended = found.first & codes >> (3 + last->length);
            const SetView* topSet = (found.first >> top & 1) != 0 && isCode(sets + top + last->length) ? last : nullptr;
            patterns.both = (others & ~ended) != 0 || topSet == nullptr;
            ended |= found.second & codes >> (3 + previous->length);
            if (topSet == nullptr && (found.second >> top & 1) != 0 && isCode(sets + top + previous->length))
                topSet = previous;
            if ((others & ~ended) != 0 || topSet == nullptr)
                return false;
            return passBlock(block, top, topSet, code, after);
        }
        const std::uint64_t copies = match(sets, patterns.of(last));
        std::uint64_t ended = copies & codes >> (3 + last->length);
        const SetView* topSet = (copies >> top & 1) != 0 && isCode(sets + top + last->length) ? last : nullptr;
        if ((others & ~ended) != 0 || topSet == nullptr) {
            if (!isShort(previous))
                return false;
            patterns.both = true;
            const std::uint64_t otherCopies = match(sets, patterns.of(previous, last));
            ended |= otherCopies & codes >> (3 + previous->length);
            if (topSet == nullptr && (otherCopies >> top & 1) != 0 && isCode(sets + top + previous->length))
                topSet = previous;
            if ((others & ~ended) != 0 || topSet == nullptr)
                return false;
        }
        return passBlock(block, top, topSet, code, after);
    }

    // A sender going back and forth between two short sets, the last and the one before it: from
    // the block at block on (typed: its codes still to walk, codes: all its codes), two blocks a
    // step are matched with both and passed while every set in them is a copy of either followed
    // by a code. Which of the two ends a block goes back and forth, and a step that waited for it
    // would wait for the whole match of the step before; but whether a block is passed depends on
    // its bytes alone, so the step takes the codes after its copies from the blocks scanned ahead
    // and finds its last set, and how often the last set changed, with bit operations. No code
    // begins inside a set, so every code of a block after the first is still to walk, and at most
    // one of the two sets ends at a code behind a given one. On return block, typed and codes are
    // those of the first block not passed; passed and after as blockOfCopies leaves them when a
    // block was passed.
    struct PairState {
        std::size_t block;
        std::uint64_t typed;
        std::uint64_t codes;
        std::size_t passed;
        std::size_t after;
    };
    template <typename Scan, typename MatchTwo>
    __attribute__((always_inline)) void pairRun(PairState& state, ShortPatterns& patterns, Scan scan, MatchTwo matchTwo)
    {
        constexpr std::size_t kBlock = H264StartCodeScan::kBlock;
        const SetView* const one = last;
        const SetView* const other = previous;
        const H264SetMatch::Set& onePattern = patterns.of(one);
        const H264SetMatch::Set& otherPattern = patterns.of(other, one);
        const std::size_t oneShift = 3 + one->length, otherShift = 3 + other->length;
        // The copies followed by a code, the codes of a block and of the next one from shift on.
        const auto ended = [](std::uint64_t copies, std::uint64_t here, std::uint64_t next, std::size_t shift) {
            return copies & (here >> shift | next << (64 - shift));
        };
        std::size_t at = state.block, top = kNoSet, changed = 0;
        std::uint64_t firstTyped = state.typed, firstCodes = state.codes;
        bool oneLast = true;
        // The last set of a block with sets (oneEnded: where copies of one end), which the step
        // takes without waiting.
        const auto passOne = [&](std::size_t base, std::uint64_t sets, std::uint64_t oneEnded) {
            const std::size_t highest = 63 - static_cast<std::size_t>(__builtin_clzll(sets | 1));
            const bool isOne = sets != 0 ? (oneEnded >> highest & 1) != 0 : oneLast;
            changed += isOne != oneLast;
            oneLast = isOne;
            top = sets != 0 ? base + highest : top;
        };
        while (at + 2 * kBlock + H264StartCodeScan::kReach <= end) {
            const H264StartCodeScan::Masks second = scan(bytes + at + kBlock, kSpsType);
            const H264StartCodeScan::Masks third = scan(bytes + at + 2 * kBlock, kSpsType);
            const H264SetMatch::TwoBlocks found = matchTwo(bytes + at + 3, onePattern, otherPattern);
            const std::uint64_t oneFirst = ended(found.blocks[0].first, firstCodes, second.codes, oneShift);
            const std::uint64_t oneSecond = ended(found.blocks[1].first, second.codes, third.codes, oneShift);
            const std::uint64_t endsFirst =
                oneFirst | ended(found.blocks[0].second, firstCodes, second.codes, otherShift);
            const std::uint64_t endsSecond =
                oneSecond | ended(found.blocks[1].second, second.codes, third.codes, otherShift);
            if ((firstTyped & ~endsFirst) != 0)
                break;
            passOne(at, firstTyped, oneFirst);
            if ((second.typed & ~endsSecond) != 0) {
                at += kBlock;
                firstTyped = second.typed;
                firstCodes = second.codes;
                break;
            }
            passOne(at + kBlock, second.typed, oneSecond);
            at += 2 * kBlock;
            firstTyped = third.typed;
            firstCodes = third.codes;
        }
        state.block = at;
        state.typed = firstTyped;
        state.codes = firstCodes;
        if (top == kNoSet)
            return;
        // The last set went back and forth changed times, each change one meet would note.
        for (std::size_t k = changed > kChanges ? changed - kChanges : 0; k < changed; ++k)
            changes[(changeCount + k) % kChanges] = k % 2 == 0 ? other : one;
        changeCount += changed;
        last = oneLast ? one : other;
        previous = oneLast ? other : one;
        count(*last);
        state.passed = top;
        state.after = top + 3 + last->length;
    }

    // The block's sets were passed, the last of them topSet behind the code at top.
    __attribute__((always_inline)) bool passBlock(std::size_t block, std::size_t top, const SetView* topSet,
                                                  std::size_t& code, std::size_t& after)
    {
        if (topSet != last)
            meet(topSet);
        code = block + top;
        after = code + 3 + topSet->length;
        return true;
    }

    // Once repeats are no longer looked for, the walk passes by itself over sets the unit has met
    // before (metBefore), from the typed codes next of the block at at (codes: all its codes) on
    // through the blocks after it, until a set not met or whose end lies past its block (or the
    // unit's last blocks). No code begins inside a set, so the typed codes are the sets' own, in
    // order, and the other units between them are passed over with the block. A short last set's
    // copies in a block are found together (H264SetMatch), at a cost that does not depend on how
    // many there are; a block where they are not all copies of it is walked set by set. Returns the
    // typed codes of the block at at still to walk, none when the walk goes on past the block (at
    // from).
    std::uint64_t passCopies(std::size_t at, std::uint64_t next, std::uint64_t codes)
    {
        if (lean)
            return leanPass(at, next, codes);
        return passForm(*this, at, next, codes);
    }

    // passCopies' walk with the scan and the match it is given, for each instruction set it is
    // built for: a block of copies of two sets costs its scan and two matches, so that a call for
    // each would cost a good part of it.
    template <typename Scan, typename Match, typename MatchPair, typename PairRun>
    __attribute__((always_inline)) std::uint64_t passCopiesWith(std::size_t at, std::uint64_t next, std::uint64_t codes,
                                                                Scan scan, Match match, MatchPair matchPair,
                                                                PairRun runPair)
    {
        const std::uint8_t* const data = bytes;
        const std::size_t stop = end;
        ShortPatterns patterns;
        std::size_t block = at, passed = kNoSet, after = from;
        std::uint64_t typed = next;
        bool changing = false;
        for (;;) {
            std::size_t length = last->length;
            const bool withBoth = patterns.both;
            if (typed != 0 && blockOfCopies(block, typed, codes, patterns, passed, after, match, matchPair)) {
                // While blocks are matched with both sets, a block of copies is followed by the
                // next block itself, scanned before the block's last set is known: which of the two
                // ends it goes back and forth, and a next block placed at its end would wait for
                // the whole match. That set ends at most a short set's length into the next block,
                // and no code begins inside a set, so every code the next block shows is still to
                // walk.
                if (withBoth) {
                    if (block + H264StartCodeScan::kBlock + H264StartCodeScan::kReach > stop) {
                        typed = 0;
                        break;
                    }
                    block += H264StartCodeScan::kBlock;
                    const H264StartCodeScan::Masks masks = scan(data + block, kSpsType);
                    typed = masks.typed;
                    codes = masks.codes;
                    // The blocks after it two at a time, out of line: the walk of one set's copies
                    // keeps its registers.
                    if (patterns.both && typed != 0 && isShort(last) && isShort(previous)) {
                        PairState state{block, typed, codes, passed, after};
                        runPair(*this, state, patterns);
                        block = state.block;
                        typed = state.typed;
                        codes = state.codes;
                        passed = state.passed;
                        after = state.after;
                    }
                    continue;
                }
                typed = 0;
            }
            while (typed != 0) {
                if (!changing) {
                    const std::uint8_t* const set = last->bytes;
                    for (; typed != 0; typed &= typed - 1) {
                        const std::size_t code = block + static_cast<std::size_t>(__builtin_ctzll(typed));
                        const std::size_t setEnd = code + 3 + length;
                        if (setEnd + 3 > stop || !isCode(data + setEnd) || !sameBytes(data + code + 3, set, length))
                            break;
                        passed = code;
                        after = setEnd;
                    }
                    if (typed == 0)
                        break;
                }
                const std::size_t code = block + static_cast<std::size_t>(__builtin_ctzll(typed));
                const std::size_t setEnd = otherMet(code, block, codes, changing);
                if (setEnd == kNoSet)
                    break;
                length = last->length;
                passed = code;
                after = setEnd;
                typed &= typed - 1;
            }
            const std::size_t following = std::max(block + H264StartCodeScan::kBlock, after);
            if (typed != 0 || following + H264StartCodeScan::kReach > stop)
                break;
            block = following;
            const H264StartCodeScan::Masks masks = scan(data + block, kSpsType);
            typed = masks.typed & positionsFrom(after, block);
            codes = masks.codes;
        }
        if (passed == kNoSet)
            return next;
        count(*last);
        lastCode = passed;
        if (block == at) {
            from = after;
            return typed;
        }
        // The blocks up to the one at block were seen: the walk goes on from the set in it that is
        // not a copy, or past it.
        from = typed != 0 ? std::max(after, block) : std::max(block + H264StartCodeScan::kBlock, after);
        return 0;
    }

    // Where the set behind the code at code ends when its bytes are those of the last set met,
    // followed by a code (so that it ends there); kNoSet otherwise.
    std::size_t copyOfLast(std::size_t code) const
    {
        const std::size_t length = last->length, stop = code + 3 + length;
        if (length == 0 || stop + 3 > end || bytes[stop] != 0 || bytes[stop + 1] != 0 || bytes[stop + 2] != 1)
            return kNoSet;
        return sameBytes(bytes + code + 3, last->bytes, length) ? stop : kNoSet;
    }

    // The set whose code is at first was read, and the next set's code is at second: when the
    // bytes from second on repeat those from first to second, and the code after them too, each
    // repeat holds a copy of that set alone and costs what it cost, so it is passed over whole. The
    // first code past the repeats.
    std::size_t pastRepeats(std::size_t first, std::size_t second) const
    {
        // A repeat is whole when the bytes up to its end and the code after it each equal the
        // byte one period before: one compare of the run with itself finds where the last ends.
        const std::size_t period = second - first;
        if (second + period + 3 > end)
            return second;
        const std::size_t differs = repeat(bytes, period, second, end);
        if (differs < second + period + 3)
            return second;
        return second + (differs - second - 3) / period * period;
    }

    // Only the codes in front of a set and the one after each set are visited, so a unit of codes
    // back to back costs its scan alone.
    static std::size_t visit(void* context, std::size_t at, const H264StartCodeScan::Masks& masks)
    {
        SetWalk& walk = *static_cast<SetWalk*>(context);
        for (;;) {
            if (walk.open != kNoSet) {
                const std::uint64_t after = masks.codes & positionsFrom(walk.open, at);
                if (after == 0)
                    break;
                const std::size_t code = at + static_cast<std::size_t>(__builtin_ctzll(after));
                walk.lastCode = walk.open - 3;
                walk.from = std::max(code, walk.closeSet(code));
            }
            std::uint64_t next = masks.typed & positionsFrom(walk.from, at);
            if (next != 0 && walk.repeatTries >= kRepeatTries)
                next = walk.passCopies(at, next, masks.codes);
            if (next == 0)
                break;
            const std::size_t code = at + static_cast<std::size_t>(__builtin_ctzll(next));
            const std::size_t copyEnd = walk.copyOfLast(code);
            if (copyEnd == kNoSet) {
                // A set that ends in this block is counted at once; one that goes on waits for
                // the block that holds its end.
                const std::uint64_t after = masks.codes & positionsFrom(code + 3, at);
                if (after != 0) {
                    walk.lastCode = code;
                    const std::size_t stop = at + static_cast<std::size_t>(__builtin_ctzll(after));
                    walk.from = std::max(stop, walk.countSet(code, stop));
                    continue;
                }
                walk.open = code + 3;
                walk.waiting = true;
                continue;
            }
            // The set costs what the last one cost; what follows may repeat all since that one.
            walk.enterKept(code);
            walk.count(*walk.last);
            std::size_t stop = copyEnd;
            if (walk.lastCode != kNoSet && walk.repeatTries < kRepeatTries) {
                stop = walk.pastRepeats(walk.lastCode, code);
                if (stop == code) {
                    ++walk.repeatTries;
                    stop = copyEnd;
                } else {
                    walk.lastCode = stop - (code - walk.lastCode);
                    walk.from = stop;
                    continue;
                }
            }
            walk.lastCode = code;
            walk.from = stop;
        }
        return std::max(at + H264StartCodeScan::kBlock, walk.from);
    }
};

__attribute__((noinline)) void plainPairRun(SetWalk& walk, SetWalk::PairState& state, SetWalk::ShortPatterns& patterns)
{
    walk.pairRun(state, patterns, walk.scan, &H264SetMatch::widestTwoBlocks);
}

std::uint64_t plainPass(SetWalk& walk, std::size_t at, std::uint64_t next, std::uint64_t codes)
{
    return walk.passCopiesWith(at, next, codes, walk.scan, walk.match, walk.matchPair, &plainPairRun);
}

#if defined(__x86_64__)

__attribute__((noinline, target("avx2,bmi,bmi2"))) void widestPairRun(SetWalk& walk, SetWalk::PairState& state,
                                                                      SetWalk::ShortPatterns& patterns)
{
    walk.pairRun(
        state, patterns, [](const std::uint8_t* block, std::uint8_t type) __attribute__((target("avx2"))) {
            return H264StartCodeScanAvx2::block(block, type);
        },
        [](const std::uint8_t* block, const H264SetMatch::Set& first, const H264SetMatch::Set& second)
            __attribute__((target("avx2"))) { return H264SetMatchAvx2::twoBlocks(block, first, second); });
}

// With the AVX2 scan and matches in the loop itself.
__attribute__((target("avx2,bmi,bmi2"))) std::uint64_t widestPass(SetWalk& walk, std::size_t at, std::uint64_t next,
                                                                  std::uint64_t codes)
{
    return walk.passCopiesWith(
        at, next, codes, [](const std::uint8_t* block, std::uint8_t type) __attribute__((target("avx2"))) {
            return H264StartCodeScanAvx2::block(block, type);
        },
        [](const std::uint8_t* block, const H264SetMatch::Set& set)
            __attribute__((target("avx2"))) { return H264SetMatchAvx2::block(block, set); },
        [](const std::uint8_t* block, const H264SetMatch::Set& first, const H264SetMatch::Set& second)
            __attribute__((target("avx2"))) { return H264SetMatchAvx2::pair(block, first, second); },
        &widestPairRun);
}

PassForm widestPassForm()
{
    static const bool wide =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    return wide ? &widestPass : &plainPass;
}

#else

PassForm widestPassForm()
{
    return &plainPass;
}

#endif
} // namespace

H264DeclaredPicture H264DeclaredPicture::largestIn(const std::vector<std::uint8_t>& data, std::size_t length)
{
    const std::size_t end = std::min(length, data.size());
    // The unit's sets lie in its own bytes: the thread's list of them holds nothing past the call.
    UnitSets& sets = t_unitSets;
    SetWalk walk(data.data(), end, sets, t_last);
    try {
        H264StartCodeScan::forEachBlock(data.data(), end, kSpsType, &SetWalk::visit, &walk, &walk.waiting);
        if (walk.open != kNoSet)
            walk.closeSet(end);
    } catch (...) {
        sets.clear();
        // The set being read when the unit was refused is not kept either.
        t_last.bytes.clear();
        throw;
    }
    // The thread keeps the unit's last set for the next unit, when it is a short one: a real one is
    // some tens of bytes, and a longer one costs only its fields to read again.
    if (walk.last->bytes != t_last.bytes.data()) {
        if (walk.last->length <= kMaxKeptSet)
            t_last.bytes.assign(walk.last->bytes, walk.last->bytes + walk.last->length);
        else
            t_last.bytes.clear();
        t_last.picture = walk.last->picture;
        t_last.held = walk.last->held;
    }
    sets.clear();
    return walk.largest;
}
