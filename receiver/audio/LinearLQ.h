#pragma once

#include "receiver/audio/Filter.h"

// Linear interpolation for any ratio: each block is stretched or squeezed end to end (its first
// and last output frames are its first and last input frames), and nothing carries over to the
// next block. Surplus input channels are mixed into output channel 0 at a reduced gain.
namespace OrvAudio {

class LinearLQ : public Filter {
public:
    using Filter::Filter;

    void resample(unsigned long channel, short* out, unsigned long outFrames, const short* in,
                  unsigned long inFrames) override;
};

} // namespace OrvAudio
