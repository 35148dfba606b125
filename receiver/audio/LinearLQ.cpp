#include "receiver/audio/LinearLQ.h"

#include "receiver/audio/Resampler.h"

#include <algorithm>

namespace OrvAudio {

void LinearLQ::resample(unsigned long channel, short* out, unsigned long outFrames, const short* in,
                        unsigned long inFrames)
{
    if (outFrames == 0 || inFrames == 0) {
        return;
    }
    const unsigned long inStep = m_resampler->inputChannels();
    const unsigned long outStep = m_resampler->outputChannels();
    const float mix = outStep < inStep ? static_cast<float>(outStep) / static_cast<float>(inStep) : 1.0f;
    const float gain = m_resampler->volume() * mix;
    const short* x = in + channel;
    short* y = out + (channel < outStep ? channel : 0);
    const auto put = [gain](short* sample, float v) {
        // Limited while still a float: a float beyond long's range has no integer value.
        const long value = static_cast<long>(std::max(-32767.0f, std::min(32767.0f, v * gain)));
        *sample = static_cast<short>(static_cast<unsigned short>(*sample + value));
    };
    const float span = static_cast<float>(inFrames - 1);
    const float last = static_cast<float>(outFrames - 1);
    for (unsigned long i = 0; i + 1 < outFrames; ++i) {
        const float pos = static_cast<float>(i) * span / last;
        const unsigned long m = std::min(static_cast<unsigned long>(pos), inFrames - 1);
        const unsigned long next = std::min(m + 1, inFrames - 1);
        const float f = pos - static_cast<float>(m);
        put(y + i * outStep, x[m * inStep] * (1.0f - f) + x[next * inStep] * f);
    }
    put(y + (outFrames - 1) * outStep, x[(inFrames - 1) * inStep]);
}

} // namespace OrvAudio
