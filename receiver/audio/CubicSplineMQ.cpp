#include "receiver/audio/CubicSplineMQ.h"

#include "receiver/audio/Resampler.h"

namespace OrvAudio {
namespace {

short scaled(long long x, long long gain)
{
    const long long v = x * gain;
    if (v > 16777215) {
        return 32767;
    }
    if (v < -16777215) {
        return -32767;
    }
    return static_cast<short>(v / 512);
}

} // namespace

void CubicSplineMQ::reset()
{
    m_first = History();
    m_others = History();
}

void CubicSplineMQ::resample(unsigned long channel, short* out, unsigned long outFrames, const short* in,
                             unsigned long inFrames)
{
    const unsigned long inStep = m_resampler->inputChannels();
    const unsigned long outStep = m_resampler->outputChannels();
    if (channel >= outStep || inFrames == 0) {
        return;
    }
    History& h = channel == 0 ? m_first : m_others;
    const long long gain = static_cast<long long>(m_resampler->volume() * 512.0);
    const short* x = in + channel;
    short* y = out + channel;
    long long d = h.d;
    long long e = h.e;
    long long f = h.f;
    if (outFrames == 2 * inFrames) {
        for (unsigned long i = 0; i < inFrames; ++i) {
            const long long s = x[i * inStep];
            y[0] = scaled((9 * e + 9 * f - d - s) / 16, gain);
            y[outStep] = scaled(f, gain);
            y += 2 * outStep;
            d = e;
            e = f;
            f = s;
        }
    } else if (outFrames == 4 * inFrames) {
        for (unsigned long i = 0; i < inFrames; ++i) {
            const long long s = x[i * inStep];
            y[0] = scaled((111 * e + 29 * f - 9 * d - 3 * s) / 128, gain);
            y[outStep] = scaled((9 * e + 9 * f - d - s) / 16, gain);
            y[2 * outStep] = scaled((29 * e + 111 * f - 3 * d - 9 * s) / 128, gain);
            y[3 * outStep] = scaled(f, gain);
            y += 4 * outStep;
            d = e;
            e = f;
            f = s;
        }
    } else {
        return;
    }
    h.d = d;
    h.e = e;
    h.f = f;
}

} // namespace OrvAudio
