#pragma once

// One interpolation filter of the resampler. It reads its owner's formats and volume on every
// call; it converts one channel of a block of interleaved 16-bit samples per call. Not
// thread-safe: the resampler's one user calls it.
namespace OrvAudio {

class Resampler;

class Filter {
public:
    explicit Filter(const Resampler* owner) : m_resampler(owner) {}
    virtual ~Filter() = default;

    // Forgets what earlier blocks left behind.
    virtual void reset() {}
    // Writes channel `channel` of outFrames output frames from inFrames input frames.
    virtual void resample(unsigned long channel, short* out, unsigned long outFrames, const short* in,
                          unsigned long inFrames) = 0;

protected:
    const Resampler* m_resampler;
};

} // namespace OrvAudio
