// Samples for the encoder kernels' twin tests: any value within +-limit, or only the two extremes
// with random signs, which push a transform's sums and a cell's steps furthest.
#pragma once

#include <cstdint>
#include <random>

class ReruzSampleDraw {
public:
    ReruzSampleDraw(int32_t limit, bool extremes) : m_limit(limit), m_extremes(extremes), m_any(-limit, limit) {}

    int32_t operator()(std::mt19937& random)
    {
        if (m_extremes)
            return (random() & 1) ? m_limit : -m_limit;
        return m_any(random);
    }

private:
    int32_t m_limit;
    bool m_extremes;
    std::uniform_int_distribution<int32_t> m_any;
};
