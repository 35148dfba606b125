#include "receiver/audio/Resampler.h"
#include "receiver/audio/tests/AudioTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using OrvAudio::Resampler;
using OrvAudio::Testing::Bytes;
using Samples = std::vector<short>;

Bytes bytesOf(const Samples& s)
{
    return OrvAudio::Testing::bytesOf(s);
}

Samples samplesOf(const Bytes& b)
{
    return OrvAudio::Testing::samplesOf(b);
}

// An interleaved tone, each channel at its own frequency and phase.
Samples tone(unsigned long channels, unsigned long rate, unsigned long frames, unsigned long first)
{
    Samples s;
    for (unsigned long i = first; i < first + frames; ++i) {
        for (unsigned long c = 0; c < channels; ++c) {
            s.push_back(
                static_cast<short>(std::lround(20000.0 * std::sin(2 * M_PI * (440.0 + 110 * c) * i / rate + c))));
        }
    }
    return s;
}

// The reference conversion, written from the definitions in double precision: a block stretched
// end to end by linear interpolation, or a Catmull-Rom spline through the whole stream (one
// sample behind, starting from zeros) at 2 or 4 points per input interval.
Samples reference(const Samples& in, unsigned long inChannels, unsigned long outChannels, double ratio,
                  std::vector<std::vector<double>>& history)
{
    const unsigned long inFrames = in.size() / inChannels;
    const auto at = [&](unsigned long frame, unsigned long c) {
        return static_cast<double>(in[frame * inChannels + c]);
    };
    Samples out;
    if (ratio == 2.0 || ratio == 4.0) {
        const unsigned long steps = static_cast<unsigned long>(ratio);
        out.assign(inFrames * steps * outChannels, 0);
        for (unsigned long c = 0; c < inChannels; ++c) {
            std::vector<double>& h = history[c];
            for (unsigned long i = 0; i < inFrames; ++i) {
                const double p0 = h[0], p1 = h[1], p2 = h[2], p3 = at(i, c);
                for (unsigned long k = 1; k <= steps; ++k) {
                    const double t = static_cast<double>(k) / steps;
                    const double v = 0.5 * (2 * p1 + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                                            (-p0 + 3 * p1 - 3 * p2 + p3) * t * t * t);
                    out[((i * steps) + k - 1) * outChannels + c] = static_cast<short>(std::trunc(v));
                }
                h = {p1, p2, p3};
            }
        }
    } else {
        const unsigned long outFrames = static_cast<unsigned long>(std::floor(inFrames * ratio + 0.5));
        out.assign(outFrames * outChannels, 0);
        for (unsigned long c = 0; c < inChannels; ++c) {
            for (unsigned long i = 0; i < outFrames; ++i) {
                const double pos = outFrames == 1 ? 0.0 : static_cast<double>(i) * (inFrames - 1) / (outFrames - 1);
                const unsigned long m = std::min(static_cast<unsigned long>(pos), inFrames - 1);
                const double f = pos - m;
                const double v = at(m, c) * (1 - f) + (m + 1 < inFrames ? at(m + 1, c) * f : 0.0);
                out[i * outChannels + c] = static_cast<short>(std::trunc(v));
            }
        }
    }
    if (inChannels == 1 && outChannels == 2) {
        for (std::size_t i = 0; i < out.size(); i += 2) {
            out[i + 1] = out[i];
        }
    }
    return out;
}

struct Conversion {
    const char* name;
    unsigned long inRate;
    unsigned long outRate;
    unsigned long inChannels;
    unsigned long outChannels;
    unsigned long blockFrames;
    unsigned long expectedOutFrames;
    // The linear filter's single-precision position may round a sample the other way.
    int tolerance;
};

const Conversion kConversions[] = {
    {"Ratio1Mono", 44100, 44100, 1, 1, 1764, 1764, 0},
    {"Ratio1Stereo", 44100, 44100, 2, 2, 1764, 1764, 0},
    {"Ratio2MonoToStereo", 22050, 44100, 1, 2, 882, 1764, 0},
    {"Ratio2Stereo", 22050, 44100, 2, 2, 882, 1764, 0},
    {"Ratio4Mono", 11025, 44100, 1, 1, 441, 1764, 0},
    {"Ratio4Stereo", 11025, 44100, 2, 2, 441, 1764, 0},
    {"Ratio0_91875Mono", 48000, 44100, 1, 1, 480, 441, 1},
    {"Ratio0_91875Stereo", 48000, 44100, 2, 2, 480, 441, 1},
    {"Ratio0_91875MonoToStereo", 48000, 44100, 1, 2, 1920, 1764, 1},
};

class ResamplerTableTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(ResamplerTableTest, ConsecutiveBlocksMatchTheReference)
{
    const Conversion& c = GetParam();
    Resampler resampler;
    resampler.setInputFormat(c.inChannels, OrvAudio::TypeInt16, c.inRate);
    resampler.setOutputFormat(c.outChannels, OrvAudio::TypeInt16, c.outRate);
    resampler.startStream();
    const double ratio = static_cast<double>(c.outRate) / c.inRate;
    std::vector<std::vector<double>> history(c.inChannels, std::vector<double>(3, 0.0));
    Bytes out;
    for (unsigned long block = 0; block < 3; ++block) {
        const Samples in = tone(c.inChannels, c.inRate, c.blockFrames, block * c.blockFrames);
        ASSERT_EQ(resampler.resample(bytesOf(in), out), 0);
        ASSERT_EQ(out.size(), c.expectedOutFrames * c.outChannels * 2);
        const Samples got = samplesOf(out);
        const Samples want = reference(in, c.inChannels, c.outChannels, ratio, history);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_LE(std::abs(got[i] - want[i]), c.tolerance) << "block " << block << " sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, ResamplerTableTest, ::testing::ValuesIn(kConversions),
                         [](const ::testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });

Bytes convert(Resampler& r, const Samples& in)
{
    Bytes out;
    r.resample(bytesOf(in), out);
    return out;
}

Resampler& configured(Resampler& r, unsigned long inCh, unsigned long inRate, unsigned long outCh,
                      unsigned long outRate)
{
    r.setInputFormat(inCh, OrvAudio::TypeInt16, inRate);
    r.setOutputFormat(outCh, OrvAudio::TypeInt16, outRate);
    r.startStream();
    return r;
}

TEST(ResamplerTest, VolumeScalesClipsAndIsLimited)
{
    Resampler linear;
    configured(linear, 1, 44100, 1, 44100);
    linear.setVolume(0.5);
    EXPECT_EQ(samplesOf(convert(linear, {1000, -1000, 20001})), (Samples{500, -500, 10000}));
    linear.setVolume(2.0);
    EXPECT_EQ(samplesOf(convert(linear, {1000, 20000, -20000})), (Samples{2000, 32767, -32767}));
    linear.setVolume(1.0);
    EXPECT_EQ(samplesOf(convert(linear, {-32768})), (Samples{-32767}));
    // A sender's absurd volume is held to the largest gain, and one that is not a number to 0.
    linear.setVolume(1e300);
    EXPECT_EQ(linear.getStreamVolume(), Resampler::kMaxVolume);
    EXPECT_EQ(samplesOf(convert(linear, {1000, -1000})), (Samples{32767, -32767}));
    linear.setVolume(std::nan(""));
    EXPECT_EQ(samplesOf(convert(linear, {1000})), (Samples{0}));

    // The cubic filter applies the volume in steps of 1/512.
    Resampler cubic;
    configured(cubic, 1, 22050, 1, 44100);
    cubic.setVolume(0.3);
    const Samples out = samplesOf(convert(cubic, {0, 10000, 10000, 10000}));
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[5], static_cast<short>(10000LL * 153 / 512));
}

TEST(ResamplerTest, ChannelsAreMixedDuplicatedOrWidened)
{
    Resampler down;
    configured(down, 2, 48000, 1, 44100);
    EXPECT_EQ(samplesOf(convert(down, {1000, 3000})), (Samples{2000}));

    Resampler up;
    configured(up, 1, 44100, 2, 44100);
    EXPECT_EQ(samplesOf(convert(up, {7, -9})), (Samples{7, 7, -9, -9}));

    Resampler wide;
    wide.setInputFormat(1, OrvAudio::TypeInt16, 44100);
    wide.setOutputFormat(1, OrvAudio::TypeFloat32, 44100);
    wide.startStream();
    const Bytes out = convert(wide, {16384, -32768});
    ASSERT_EQ(out.size(), 8u);
    float f[2];
    std::memcpy(f, out.data(), 8);
    EXPECT_EQ(f[0], 0.5f);
    // The filter limits -32768 to -32767 before widening.
    EXPECT_EQ(f[1], -32767.0f / 32768.0f);
}

TEST(ResamplerTest, ShortBlocksAndUnstartedStreamsGiveNothing)
{
    Resampler r;
    r.setInputFormat(2, OrvAudio::TypeInt16, 44100);
    r.setOutputFormat(2, OrvAudio::TypeInt16, 44100);
    EXPECT_TRUE(convert(r, {1, 2}).empty());
    r.startStream();
    Bytes out(9, 0xff);
    EXPECT_EQ(r.resample(Bytes{1, 2, 3}, out), 0);
    EXPECT_TRUE(out.empty());
}

struct Hostile {
    const char* name;
    long inChannels;
    long inRate;
    long outChannels;
    long outRate;
    const char* problem;
};

const Hostile kHostile[] = {
    {"NoChannels", 0, 22050, 2, 44100, "input channels 0 is outside 1 to 8"},
    {"NegativeChannels", -1, 22050, 2, 44100, "input channels -1 is outside 1 to 8"},
    {"RateZero", 2, 0, 2, 44100, "input rate 0 is outside 1 to 192000"},
    {"HugeRate", 2, 2000000000, 2, 44100, "input rate 2000000000 is outside 1 to 192000"},
    {"OutputRateZero", 1, 22050, 1, 0, "output rate 0 is outside 1 to 192000"},
    {"SixChannelsAtRatio2", 6, 22050, 2, 44100, "input channels 6 exceed 2 at rate 22050 to 44100"},
    {"ThreeChannelsAtRatio4", 3, 11025, 2, 44100, "input channels 3 exceed 2 at rate 11025 to 44100"},
};

class ResamplerHostileFormatTest : public ::testing::TestWithParam<Hostile> {};

TEST_P(ResamplerHostileFormatTest, IsNamedAndConvertsToNothing)
{
    const Hostile& h = GetParam();
    EXPECT_EQ(Resampler::formatProblem(h.inChannels, h.inRate, h.outChannels, h.outRate), h.problem);
    Resampler r;
    r.setInputFormat(static_cast<unsigned long>(h.inChannels), OrvAudio::TypeInt16,
                     static_cast<unsigned long>(h.inRate));
    r.setOutputFormat(static_cast<unsigned long>(h.outChannels), OrvAudio::TypeInt16,
                      static_cast<unsigned long>(h.outRate));
    r.startStream();
    EXPECT_TRUE(convert(r, Samples(600, 1000)).empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, ResamplerHostileFormatTest, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

TEST(ResamplerTest, SixChannelsAtAnotherRatioMixIntoTheOutput)
{
    EXPECT_EQ(Resampler::formatProblem(6, 48000, 2, 44100), "");
}

} // namespace
