#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Signals and measures the audio tests share.
namespace OrvAudio {
namespace Testing {

using Bytes = std::vector<unsigned char>;

inline std::vector<std::int16_t> toneSamples(double frequency, double amplitude, unsigned rate, unsigned channels,
                                             std::size_t frames, std::size_t first = 0)
{
    std::vector<std::int16_t> s;
    for (std::size_t i = first; i < first + frames; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / rate)));
        for (unsigned c = 0; c < channels; ++c) {
            s.push_back(v);
        }
    }
    return s;
}

inline Bytes bytesOf(const std::vector<std::int16_t>& s)
{
    Bytes b(s.size() * 2);
    std::memcpy(b.data(), s.data(), b.size());
    return b;
}

inline std::vector<std::int16_t> samplesOf(const Bytes& b)
{
    std::vector<std::int16_t> s(b.size() / 2);
    std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}

// One channel of interleaved samples.
inline std::vector<double> channel(const std::vector<std::int16_t>& s, unsigned channels, unsigned c)
{
    std::vector<double> x;
    for (std::size_t i = c; i < s.size(); i += channels) {
        x.push_back(s[i]);
    }
    return x;
}

// The power of x at a frequency (Goertzel), per sample.
inline double powerAt(const std::vector<double>& x, double frequency, unsigned rate)
{
    const double w = 2 * M_PI * frequency / rate;
    double re = 0;
    double im = 0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        re += x[n] * std::cos(w * n);
        im -= x[n] * std::sin(w * n);
    }
    return (re * re + im * im) / (static_cast<double>(x.size()) * x.size());
}

inline double rms(const std::vector<double>& x)
{
    double sum = 0;
    for (double v : x) {
        sum += v * v;
    }
    return x.empty() ? 0 : std::sqrt(sum / x.size());
}

} // namespace Testing
} // namespace OrvAudio
