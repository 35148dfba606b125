#include "CxxRandom.h"

#include <cstring>
#include <iomanip>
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
