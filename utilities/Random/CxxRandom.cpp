#include "CxxRandom.h"

#include <array>
#include <cstring>
#include <iomanip>
#include <mutex>
#include <random>
#include <sstream>

namespace Cxx {

void* (*volatile memset_func)(void*, int, std::size_t) = std::memset;

unsigned char generateChar()
{
    std::random_device device("/dev/urandom");
    std::mt19937 generator(device());
    std::uniform_int_distribution<int> distribution(0, 255);
    return static_cast<unsigned char>(distribution(generator));
}

namespace {

// The generator and the lock its draws take; made on first use.
struct SharedGenerator {
    SharedGenerator()
    {
        // The whole state comes from the system's random device, not one 32-bit value: a single
        // word would leave only 2^32 possible sequences of identifiers.
        std::random_device device("/dev/urandom");
        std::array<std::uint32_t, 16> words{};
        for (auto& word : words) {
            word = device();
        }
        std::seed_seq seed(words.begin(), words.end());
        engine.seed(seed);
    }
    std::mutex mutex;
    std::mt19937_64 engine;
};

SharedGenerator& sharedGenerator()
{
    // An object, not a leaked allocation: an extension library carries its own copy of this code,
    // and its generator must go when the library is closed.
    static SharedGenerator generator;
    return generator;
}

} // namespace

template <typename T> T randomNumber(T min, T max)
{
    std::uniform_int_distribution<T> distribution(min, max);
    SharedGenerator& generator = sharedGenerator();
    std::lock_guard<std::mutex> lock(generator.mutex);
    return distribution(generator.engine);
}

template std::uint64_t randomNumber<std::uint64_t>(std::uint64_t, std::uint64_t);

std::string generateUUID()
{
    static const char digits[] = "0123456789abcdef";
    const std::uint64_t r1 = randomNumber<std::uint64_t>(0, UINT64_MAX);
    const std::uint64_t r2 = randomNumber<std::uint64_t>(0, UINT64_MAX);
    std::array<unsigned char, 16> bytes{};
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<unsigned char>(r1 >> (8 * i));
        bytes[8 + i] = static_cast<unsigned char>(r2 >> (8 * i));
    }
    std::string text(36, '-');
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (at == 8 || at == 13 || at == 18 || at == 23) {
            ++at;
        }
        text[at++] = digits[bytes[i] >> 4];
        text[at++] = digits[bytes[i] & 0x0f];
    }
    return text;
}

std::string generateHex(unsigned count)
{
    std::ostringstream out;
    out << std::hex;
    for (unsigned i = 0; i < count; ++i) {
        out << std::setw(2) << std::setfill('0') << static_cast<int>(generateChar());
    }
    return out.str();
}

void wipe(std::string& text)
{
    text.resize(text.capacity());
    if (!text.empty()) {
        memset_func(&text[0], 0, text.size());
    }
    text.clear();
}

} // namespace Cxx
