#pragma once

// Generated desktop-like test content for the codec round trips and benchmarks: pixels are
// 32-bit words with the colour in the low 24 bits (0xRRGGBB).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Testing {

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    Image() = default;
    Image(uint32_t w, uint32_t h, uint32_t fill = 0) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    uint32_t& at(uint32_t x, uint32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t* row(uint32_t y) { return pixels.data() + static_cast<size_t>(y) * width; }
    std::vector<uint32_t*> rows()
    {
        std::vector<uint32_t*> r(height);
        for (uint32_t y = 0; y < height; ++y)
            r[y] = row(y);
        return r;
    }
};

// A small deterministic generator, so that content is the same on every machine.
class Random {
public:
    explicit Random(uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    uint32_t below(uint32_t n) { return n ? next() % n : 0; }

private:
    uint32_t m_state;
};

inline uint32_t rgb(int r, int g, int b)
{
    auto clamp = [](int v) { return static_cast<uint32_t>(std::min(255, std::max(0, v))); };
    return clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

inline void fillRect(Image& image, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint32_t color)
{
    for (uint32_t y = y0; y < std::min(image.height, y0 + h); ++y)
        for (uint32_t x = x0; x < std::min(image.width, x0 + w); ++x)
            image.at(x, y) = color;
}

// Large areas of a few solid colours.
inline Image flatImage(uint32_t w, uint32_t h, uint32_t seed = 1)
{
    Random random(seed);
    const uint32_t colors[4] = {0x3A6EA5, 0xF0F0F0, 0x202020, 0xD4D0C8};
    Image image(w, h, colors[0]);
    for (int i = 0; i < 6; ++i) {
        // One draw a statement: the order of a call's arguments is the compiler's choice, and the
        // image must be the same with every compiler.
        const uint32_t x = random.below(w);
        const uint32_t y = random.below(h);
        const uint32_t rw = 1 + random.below(w);
        const uint32_t rh = 1 + random.below(h);
        fillRect(image, x, y, rw, rh, colors[random.below(4)]);
    }
    return image;
}

// Lines of glyph-like strokes on a light background, in four colours (text, two anti-aliasing
// greys, background): every 8x8 cell has few colours, so the palette paths code it.
inline Image textImage(uint32_t w, uint32_t h, uint32_t seed = 2)
{
    Random random(seed);
    const uint32_t paper = 0xFFFFFF, ink = 0x101010, greys[2] = {0x909090, 0xC8C8C8};
    Image image(w, h, paper);
    for (uint32_t line = 2; line + 9 < h; line += 14) {
        for (uint32_t x = 2; x + 5 < w;) {
            const uint32_t glyph = 3 + random.below(4);
            if (random.below(6) == 0) {
                x += glyph + 2;
                continue;
            }
            for (uint32_t gy = 0; gy < 10; ++gy)
                for (uint32_t gx = 0; gx < glyph; ++gx) {
                    const uint32_t bits = random.next();
                    if ((gx == 0 || gy == 0 || gy == 9 || (bits & 7) == 0) && (bits & 0x30))
                        image.at(x + gx, line + gy) = (bits & 0x300) ? ink : greys[(bits >> 10) & 1];
                }
            x += glyph + 1;
        }
    }
    return image;
}

// Smooth colour ramps across the image.
inline Image gradientImage(uint32_t w, uint32_t h)
{
    Image image(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            image.at(x, y) =
                rgb(static_cast<int>(255 * x / std::max(1u, w - 1)), static_cast<int>(255 * y / std::max(1u, h - 1)),
                    static_cast<int>(128 + 100 * std::sin((x + y) * 0.02)));
    return image;
}

// Photo-like content: smooth shapes with fine grain noise.
inline Image photoImage(uint32_t w, uint32_t h, uint32_t seed = 3)
{
    Random random(seed);
    Image image(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const double fx = x * 0.045, fy = y * 0.06;
            const int base =
                static_cast<int>(110 + 60 * std::sin(fx) * std::cos(fy) + 40 * std::sin(0.3 * fx + 0.7 * fy));
            const int grain = static_cast<int>(random.below(25)) - 12;
            image.at(x, y) = rgb(base + 40 + grain, base + grain / 2, base - 30 + grain);
        }
    return image;
}

// A desktop: a window with a title bar, text, a photo and a gradient panel on a flat background.
inline Image desktopImage(uint32_t w, uint32_t h, uint32_t seed = 4)
{
    Image image = flatImage(w, h, seed);
    const Image text = textImage(w / 2, h / 2, seed + 1);
    const Image photo = photoImage(w / 3, h / 3, seed + 2);
    const Image ramp = gradientImage(w / 4, h / 5);
    fillRect(image, w / 12, h / 12, w / 2, h / 24 + 1, 0x0A246A);
    auto paste = [&image](const Image& part, uint32_t x0, uint32_t y0) {
        for (uint32_t y = 0; y < part.height && y0 + y < image.height; ++y)
            for (uint32_t x = 0; x < part.width && x0 + x < image.width; ++x)
                image.at(x0 + x, y0 + y) = part.at(x, y);
    };
    paste(text, w / 12, h / 12 + h / 24 + 1);
    paste(photo, w / 2 + w / 8, h / 10);
    paste(ramp, w / 2 + w / 8, h / 2 + h / 8);
    return image;
}

// Peak signal-to-noise ratio over the three channels, in dB (1000 for identical images).
inline double psnr(const Image& a, const Image& b)
{
    double error = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift = 0; shift <= 16; shift += 8) {
            const int d =
                static_cast<int>((a.pixels[i] >> shift) & 0xFF) - static_cast<int>((b.pixels[i] >> shift) & 0xFF);
            error += d * d;
        }
    if (error == 0)
        return 1000;
    const double mse = error / (3.0 * static_cast<double>(a.pixels.size()));
    return 10 * std::log10(255.0 * 255.0 / mse);
}

// Pixels compared on their colour only (the decoders write bits 24-31 as 0).
inline bool sameColors(const Image& a, const Image& b)
{
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if ((a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF))
            return false;
    return true;
}

} // namespace Testing
