/*
 * Computes a 64-bit hash of a byte string, with one of four routines chosen by length: up to 16,
 * 32 or 64 bytes, or longer. Inputs are read from both ends, so words overlap where the length is
 * no multiple of eight and no padding is needed. Sums and products wrap modulo 2^64, and the
 * result relies on that. No state is kept between calls.
 */
#include "CityHash.h"

#include <cstring>
#include <utility>

namespace Kinetra {
namespace {

// Changing a constant here, or a rotation below, changes the keys and breaks agreement with peers.
constexpr std::uint64_t k0 = 0xc3a5c85c97cb3127ULL;
constexpr std::uint64_t k1 = 0xb492b66fbe98f273ULL;
constexpr std::uint64_t k2 = 0x9ae16a3b2f90404fULL;
constexpr std::uint64_t k3 = 0xc949d7c7509e6557ULL;
constexpr std::uint64_t kMul = 0x9ddfea08eb382d69ULL;

using Pair = std::pair<std::uint64_t, std::uint64_t>;

// Words are read little-endian whatever the host, so the key is the same on every machine.
std::uint64_t fetch64(const unsigned char* p)
{
    std::uint64_t value = 0;
    // Runs from the last byte down, so p[0] ends in the low eight bits: 01 02 followed by zeros
    // gives 0x0201.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

std::uint32_t fetch32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t rotate(std::uint64_t value, int shift)
{
    // Zero is handled apart because shifting a 64-bit value by 64 is undefined.
    return shift == 0 ? value : (value >> shift) | (value << (64 - shift));
}

std::uint64_t shiftMix(std::uint64_t value)
{
    return value ^ (value >> 47);
}

// The arguments are not interchangeable: v is mixed in again in the second round.
std::uint64_t hashLen16(std::uint64_t u, std::uint64_t v)
{
    std::uint64_t a = (u ^ v) * kMul;
    a ^= a >> 47;
    std::uint64_t b = (v ^ a) * kMul;
    b ^= b >> 47;
    return b * kMul;
}

std::uint64_t hashLen0to16(const unsigned char* s, std::size_t len)
{
    // For 9 bytes the two words cover bytes 0-7 and 1-8.
    if (len > 8) {
        const std::uint64_t a = fetch64(s);
        const std::uint64_t b = fetch64(s + len - 8);
        // len is 9..16 here, so the rotation is never by zero.
        return hashLen16(a, rotate(b + len, static_cast<int>(len))) ^ b;
    }
    if (len >= 4) {
        // The shift is taken in 32 bits: the keys the peers compute drop the top bits of it.
        const std::uint32_t a = fetch32(s);
        // With a = 0x20000001 the shifted value is 8, not 0x100000008.
        return hashLen16(len + static_cast<std::uint32_t>(a << 3), fetch32(s + len - 4));
    }
    if (len > 0) {
        // Picks first, middle and last byte: for one byte all are s[0], for two they are s[0],
        // s[1], s[1].
        const std::uint32_t y = static_cast<std::uint32_t>(s[0]) + (static_cast<std::uint32_t>(s[len >> 1]) << 8);
        const std::uint32_t z = static_cast<std::uint32_t>(len) + (static_cast<std::uint32_t>(s[len - 1]) << 2);
        return shiftMix(y * k2 ^ z * k3) * k2;
    }
    // Empty input reads no byte, so a null data pointer does no harm.
    return k2;
}

std::uint64_t hashLen17to32(const unsigned char* s, std::size_t len)
{
    const std::uint64_t a = fetch64(s) * k1;
    const std::uint64_t b = fetch64(s + 8);
    const std::uint64_t c = fetch64(s + len - 8) * k2;
    const std::uint64_t d = fetch64(s + len - 16) * k0;
    return hashLen16(rotate(a - b, 43) + rotate(c, 30) + d, a + rotate(b ^ k3, 20) - c + len);
}

// Consumes exactly 32 bytes at s and folds them into the two seeds.
Pair weakHashLen32WithSeeds(const unsigned char* s, std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t w = fetch64(s);
    const std::uint64_t x = fetch64(s + 8);
    const std::uint64_t y = fetch64(s + 16);
    const std::uint64_t z = fetch64(s + 24);
    a += w;
    b = rotate(b + a + z, 21);
    // Keeps a as it is after the first word, since the next lines change it.
    const std::uint64_t c = a;
    a += x;
    a += y;
    b += rotate(a, 44);
    return {a + z, b + c};
}

// Two similar rounds, mainly over the first and the last 32 bytes, which overlap below 64; their
// results are then crossed.
std::uint64_t hashLen33to64(const unsigned char* s, std::size_t len)
{
    std::uint64_t z = fetch64(s + 24);
    std::uint64_t a = fetch64(s) + (len + fetch64(s + len - 16)) * k0;
    std::uint64_t b = rotate(a + z, 52);
    std::uint64_t c = rotate(a, 37);
    a += fetch64(s + 8);
    c += rotate(a, 7);
    a += fetch64(s + 16);
    const std::uint64_t vf = a + z;
    const std::uint64_t vs = b + rotate(a, 31) + c;
    a = fetch64(s + 16) + fetch64(s + len - 32);
    z += fetch64(s + len - 8);
    b = rotate(a + z, 52);
    c = rotate(a, 37);
    a += fetch64(s + len - 24);
    c += rotate(a, 7);
    a += fetch64(s + len - 16);
    const std::uint64_t wf = a + z;
    const std::uint64_t ws = b + rotate(a, 31) + c;
    const std::uint64_t r = shiftMix((vf + ws) * k2 + (wf + vs) * k0);
    return shiftMix(r * k0 + vs) * k2;
}

std::uint64_t hashLongerThan64(const unsigned char* s, std::size_t len)
{
    // The end is hashed first; the loop then keeps 56 bytes of state over 64-byte chunks.
    std::uint64_t x = fetch64(s + len - 40);
    // These reads reach back 64 bytes from the end, so they must precede any change to s or len.
    std::uint64_t y = fetch64(s + len - 16) + fetch64(s + len - 56);
    std::uint64_t z = hashLen16(fetch64(s + len - 48) + len, fetch64(s + len - 24));
    Pair v = weakHashLen32WithSeeds(s + len - 64, len, z);
    Pair w = weakHashLen32WithSeeds(s + len - 32, y + k1, x);
    x = x * k1 + fetch64(s);

    // Rounds down to a multiple of 64 below len: 65 and 128 give 64, 129 gives 128. The tail left
    // out was already hashed above, and len above 64 keeps the count from starting at zero.
    len = (len - 1) & ~static_cast<std::size_t>(63);
    do {
        x = rotate(x + y + v.first + fetch64(s + 8), 37) * k1;
        y = rotate(y + v.second + fetch64(s + 48), 42) * k1;
        x ^= w.second;
        y += v.first + fetch64(s + 40);
        z = rotate(z + w.first, 33) * k1;
        // v must be updated before w, because it needs the old w.first.
        v = weakHashLen32WithSeeds(s, v.second * k1, x + w.first);
        w = weakHashLen32WithSeeds(s + 32, z + w.second, y + fetch64(s + 16));
        std::swap(z, x);
        s += 64;
        len -= 64;
    } while (len != 0);
    return hashLen16(hashLen16(v.first, w.first) + shiftMix(y) * k1 + z, hashLen16(v.second, w.second) + x);
}

} // namespace

std::uint64_t cityHash64(std::string_view bytes)
{
    // Unsigned bytes keep values above 0x7f from being sign-extended when widened.
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t len = bytes.size();
    // The tests must stay in ascending order, as each routine relies on the minimum length the
    // earlier ones leave.
    if (len <= 16)
        return hashLen0to16(s, len);
    if (len <= 32)
        return hashLen17to32(s, len);
    if (len <= 64)
        return hashLen33to64(s, len);
    return hashLongerThan64(s, len);
}

} // namespace Kinetra
