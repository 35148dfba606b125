#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The container of one ZaDore payload: a 16-byte header of four little-endian 32-bit words (main,
// coefficient and skip part lengths, one unused), then the coefficient, main and skip parts, each
// padded to its length rounded up to a multiple of 4 plus 4 bytes, which lets word-wise readers
// fetch one word past their data.
struct ZaDorePayload {
    static constexpr size_t kHeaderSize = 16;

    const uint8_t* main_part = nullptr;
    size_t main_length = 0;
    const uint8_t* dct_part = nullptr;
    size_t dct_length = 0;
    const uint8_t* skip_part = nullptr;
    size_t skip_length = 0;

    static size_t padded(size_t length) { return ((length + 7) / 4) * 4; }

    // Locates the parts of a payload of `size` bytes; false (nothing located) when the header or a
    // part does not fit.
    bool parse(const uint8_t* data, size_t size)
    {
        if (size < kHeaderSize)
            return false;
        auto word = [data](size_t i) {
            return static_cast<size_t>(data[4 * i]) | static_cast<size_t>(data[4 * i + 1]) << 8 |
                   static_cast<size_t>(data[4 * i + 2]) << 16 | static_cast<size_t>(data[4 * i + 3]) << 24;
        };
        const size_t mainLength = word(0), dctLength = word(1), skipLength = word(2);
        const size_t available = size - kHeaderSize;
        // Each padded length is below 2^33, so the sum cannot wrap.
        if (padded(dctLength) + padded(mainLength) + padded(skipLength) > available)
            return false;
        dct_part = data + kHeaderSize;
        dct_length = dctLength;
        main_part = dct_part + padded(dctLength);
        main_length = mainLength;
        skip_part = main_part + padded(mainLength);
        skip_length = skipLength;
        return true;
    }

    // Builds a payload from the three parts.
    static std::vector<uint8_t> pack(const uint8_t* main, size_t mainLength, const uint8_t* dct, size_t dctLength,
                                     const uint8_t* skip, size_t skipLength)
    {
        std::vector<uint8_t> out(kHeaderSize + padded(dctLength) + padded(mainLength) + padded(skipLength), 0);
        const size_t lengths[4] = {mainLength, dctLength, skipLength, 0};
        for (size_t i = 0; i < 4; ++i)
            for (size_t b = 0; b < 4; ++b)
                out[4 * i + b] = static_cast<uint8_t>(lengths[i] >> (8 * b));
        uint8_t* p = out.data() + kHeaderSize;
        std::copy(dct, dct + dctLength, p);
        p += padded(dctLength);
        std::copy(main, main + mainLength, p);
        p += padded(mainLength);
        std::copy(skip, skip + skipLength, p);
        return out;
    }
};
