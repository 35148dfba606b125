#pragma once

#include "receiver/audio/AudioTypes.h"
#include "receiver/audio/CubicSplineMQ.h"
#include "receiver/audio/LinearLQ.h"

#include <string>
#include <vector>

// Converts blocks of interleaved 16-bit PCM from one channel count and sample rate to another,
// with a volume, and can widen the result to 32-bit float. Ratios of exactly 2 and 4 go through
// the cubic filter, every other ratio through the linear one. Calling order: both formats, then
// startStream(), then resample() per block; a format change needs startStream() again, the volume
// applies from the next block. One user at a time; no lock. resample allocates only when a block
// is larger than every block before it.
namespace OrvAudio {

extern const unsigned long TypeSize[3];

class Resampler {
public:
    // The largest channel count and rate a stream may name.
    static constexpr unsigned long kMaxChannels = 8;
    static constexpr unsigned long kMaxRate = 192000;
    // The largest gain; a volume beyond it is limited to it, one that is not a number is 0.
    static constexpr double kMaxVolume = 64.0;

    Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Empty when the conversion serves the two formats, else why not (the field and its limit).
    static std::string formatProblem(long inputChannels, long inputRate, long outputChannels, long outputRate);

    int setInputFormat(unsigned long channels, Type type, unsigned long rate);
    int setOutputFormat(unsigned long channels, Type type, unsigned long rate);
    short getInputFormatNumberOfChannels() const { return static_cast<short>(m_inputChannels); }
    short getInputFormatBitsPerChannel() const { return bitsOf(m_inputType); }
    int getInputFormatSamplesPerSecond() const { return static_cast<int>(m_inputRate); }
    int setVolume(double volume);
    double getStreamVolume() const { return m_volume; }

    // Chooses the filter for the current formats and resets it. Formats the conversion does not
    // serve (formatProblem) leave no filter: blocks then convert to nothing.
    void startStream();
    // 0 on success, 1 when out could not take the converted size.
    int resample(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);
    // Output frames a block of inFrames input frames converts to.
    unsigned long outputFrames(unsigned long inFrames) const;

    static void copyData(short* destination, unsigned long destinationStep, const short* source,
                         unsigned long sourceStep, unsigned long count);
    static void copyData(float* destination, unsigned long destinationStep, const short* source,
                         unsigned long sourceStep, unsigned long count);

    unsigned long inputChannels() const { return m_inputChannels; }
    unsigned long outputChannels() const { return m_outputChannels; }
    unsigned long inputFrameSize() const { return m_inputFrameSize; }
    float volume() const { return m_volume; }
    float ratio() const { return m_ratio; }

private:
    static short bitsOf(Type type);

    unsigned long m_inputChannels = 0;
    Type m_inputType = TypeInt16;
    unsigned long m_inputRate = 0;
    unsigned long m_inputFrameSize = 0;
    unsigned long m_outputChannels = 0;
    Type m_outputType = TypeInt16;
    unsigned long m_outputRate = 0;
    unsigned long m_outputFrameSize = 0;
    Filter* m_filter = nullptr;
    LinearLQ m_linear;
    CubicSplineMQ m_cubic;
    float m_ratio = 0.0f;
    float m_volume = 1.0f;
};

} // namespace OrvAudio
