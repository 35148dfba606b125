#pragma once

#include "receiver/audio/Filter.h"

// Catmull-Rom interpolation at exactly two or four output frames per input frame. The three most
// recent input samples are kept across blocks (one history for channel 0, one shared by the
// others), so consecutive blocks join without a seam; the output runs one input sample behind.
// It serves one or two input channels, each written to the output channel of the same index;
// an input channel without an output channel of its index is left out.
namespace OrvAudio {

class CubicSplineMQ : public Filter {
public:
    using Filter::Filter;

    void reset() override;
    void resample(unsigned long channel, short* out, unsigned long outFrames, const short* in,
                  unsigned long inFrames) override;

private:
    struct History {
        long long d = 0;
        long long e = 0;
        long long f = 0;
    };

    History m_first;
    History m_others;
};

} // namespace OrvAudio
