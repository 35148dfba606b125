/*
 * Gives read-back tests the expected colour at a texture coordinate for an interpolation mode.
 * program() selects the formula; nearest() reads one texel, while the other filters are built from
 * linear() reads and so include its blending between texels. Every read ends in texel(), which
 * clamps positions beyond the border. Nothing changes after construction, and results stay floats,
 * not rounded to bytes.
 */
#pragma once

// What the renderer's programs compute, on the processor: OpenGL's nearest and linear texture
// reads with clamp-to-edge, and each program's formula over them, in floats. Read-back tests
// compare the view's pixels with these.

#include "utilities/Rendering/InterpolationMode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Utilities {
namespace Rendering {
namespace Testing {

using Rgba = std::array<float, 4>;

class ReferenceSampler {
public:
    // pixels: width x height values 0xAARRGGBB, row 0 at the top.
    ReferenceSampler(std::vector<unsigned int> pixels, int width, int height)
        : m_pixels(std::move(pixels)), m_width(width), m_height(height)
    {
    }

    // The program of the mode at texture coordinate (u, v).
    Rgba program(InterpolationMode mode, float u, float v) const
    {
        // Super and Lanzcos share the BiLinear formula. Auto yields four zeros.
        switch (mode) {
        case BasicNearest:
            return nearest(u, v);
        case BasicLinear:
            return linear(u, v);
        case BiLinear:
        case Super:
        case Lanzcos:
            return biLinear(u, v);
        case BiCubicTriang:
        case BiCubicBSpline:
        case BiCubicBell:
            return kernel(mode, u, v);
        case BiCubicCatMull:
            return catmullRom(u, v);
        case Auto:
            break;
        }
        return Rgba{};
    }

    // Needs a width and height of at least 1 and width x height stored values. The result is
    // ordered red, green, blue, alpha: 0x80FF0000 gives about {1, 0, 0, 0.502}.
    Rgba texel(int x, int y) const
    {
        x = std::clamp(x, 0, m_width - 1);
        y = std::clamp(y, 0, m_height - 1);
        const unsigned int p = m_pixels[static_cast<std::size_t>(y * m_width + x)];
        return Rgba{float((p >> 16) & 0xff) / 255.0f, float((p >> 8) & 0xff) / 255.0f, float(p & 0xff) / 255.0f,
                    float(p >> 24) / 255.0f};
    }

    Rgba nearest(float u, float v) const
    {
        return texel(static_cast<int>(std::floor(u * m_width)), static_cast<int>(std::floor(v * m_height)));
    }

    Rgba linear(float u, float v) const
    {
        // Texel centres lie at half-integers, hence the 0.5. At u = 0, x is -0.5, x0 is -1 and a
        // is 0.5; both columns clamp to 0, so the edge colour is unchanged. Truncating instead of
        // flooring would make a negative there.
        const float x = u * m_width - 0.5f, y = v * m_height - 0.5f;
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const float a = x - x0, b = y - y0;
        return mix(mix(texel(x0, y0), texel(x0 + 1, y0), a), mix(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), a), b);
    }

private:
    static Rgba mix(const Rgba& p, const Rgba& q, float t)
    {
        Rgba r{};
        for (int c = 0; c < 4; ++c)
            r[c] = p[c] * (1 - t) + q[c] * t;
        return r;
    }

    // Blends linear() reads taken at texel corners, not centres, so it is softer than linear().
    // With width 4 and u = 0.375, bu is 0.25 and a is 0.5; across, texels 0, 1 and 2 weigh 0.25,
    // 0.5 and 0.25, where linear() returns texel 1 alone.
    Rgba biLinear(float u, float v) const
    {
        const float W = float(m_width), H = float(m_height);
        const float bu = std::floor(u * W) / W, bv = std::floor(v * H) / H;
        const float a = u * W - std::floor(u * W), b = v * H - std::floor(v * H);
        return mix(mix(linear(bu, bv), linear(bu + 1 / W, bv), a),
                   mix(linear(bu, bv + 1 / H), linear(bu + 1 / W, bv + 1 / H), a), b);
    }

    // Weight at distance t in texels; kernel() passes -2 to 2. At t = 0, 1 and 2 the triangle
    // gives 1, 0.5, 0, the B-spline 2/3, 1/6, 0, and the bell 0.75, 0.28125, 0.
    static float K(InterpolationMode mode, float t)
    {
        if (mode == BiCubicTriang) {
            const float s = t / 2;
            return s <= 0 ? s + 1 : 1 - s;
        }
        if (mode == BiCubicBSpline) {
            const float f = std::fabs(t);
            if (f <= 1)
                return 2.0f / 3.0f + f * f * f / 2 - f * f;
            if (f <= 2)
                return (2 - f) * (2 - f) * (2 - f) / 6;
            return 1;
        }
        const float s = 0.75f * t;
        if (s >= -1.5f && s <= -0.5f)
            return 0.5f * (s + 1.5f) * (s + 1.5f);
        if (s > -0.5f && s <= 0.5f)
            return 0.75f - s * s;
        if (s > 0.5f && s <= 1.5f)
            return 0.5f * (s - 1.5f) * (s - 1.5f);
        return 0;
    }

    Rgba kernel(InterpolationMode mode, float u, float v) const
    {
        const float W = float(m_width), H = float(m_height);
        const float bu = std::floor(u * W) / W, bv = std::floor(v * H) / H;
        const float a = u * W - std::floor(u * W), b = v * H - std::floor(v * H);
        Rgba sum{};
        float weights = 0;
        for (int m = -1; m <= 2; ++m) {
            for (int n = -1; n <= 2; ++n) {
                const Rgba s = linear(bu + m / W, bv + n / H);
                const float w = K(mode, m - a) * K(mode, -(n - b));
                for (int c = 0; c < 4; ++c)
                    sum[c] += s[c] * w;
                weights += w;
            }
        }
        // The weights need not sum to 1. For the triangle with a = b = 0, each axis adds 0.5 + 1 +
        // 0.5 + 0 = 2, so the total is 4 and the undivided sum would be four times too large.
        for (int c = 0; c < 4; ++c)
            sum[c] /= weights;
        return sum;
    }

    // Covers 4 x 4 texels with nine linear() reads by merging the two middle columns, and rows,
    // into one read each.
    Rgba catmullRom(float u, float v) const
    {
        const float N[2] = {float(m_width), float(m_height)};
        float pos[2][3], w[2][3];
        const float p[2] = {u * N[0], v * N[1]};
        for (int axis = 0; axis < 2; ++axis) {
            const float c = std::floor(p[axis] - 0.5f) + 0.5f, f = p[axis] - c;
            // At f = 0.5 these are -0.0625, 0.5625, 0.5625 and -0.0625. The middle read then has
            // weight 1.125 and sits 0.5 past c, where linear() blends both texels in the ratio w1
            // to w2.
            const float w0 = f * (-0.5f + f * (1 - 0.5f * f)), w1 = 1 + f * f * (-2.5f + 1.5f * f),
                        w2 = f * (0.5f + f * (2 - 1.5f * f)), w3 = f * f * (-0.5f + 0.5f * f);
            pos[axis][0] = (c - 1) / N[axis];
            pos[axis][1] = (c + w2 / (w1 + w2)) / N[axis];
            pos[axis][2] = (c + 2) / N[axis];
            w[axis][0] = w0;
            w[axis][1] = w1 + w2;
            w[axis][2] = w3;
        }
        Rgba sum{};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const Rgba s = linear(pos[0][i], pos[1][j]);
                for (int c = 0; c < 4; ++c)
                    sum[c] += s[c] * w[0][i] * w[1][j];
            }
        // The weights on each axis sum to 1, so no division is needed. The outer ones can be
        // negative, so a channel may fall outside 0 to 1; it is not clamped here.
        return sum;
    }

    std::vector<unsigned int> m_pixels;
    int m_width;
    int m_height;
};

} // namespace Testing
} // namespace Rendering
} // namespace Utilities
