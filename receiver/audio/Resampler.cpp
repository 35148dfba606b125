/*
 * Converts a block in stages over one output buffer: the chosen filter writes 16-bit samples for
 * each input channel, mono is then spread to stereo, and float output is widened in place. The
 * format setters only record values and frame sizes; startStream checks them with formatProblem,
 * computes the ratio and picks the filter that resample uses until the next startStream. Without a
 * filter, or with a frame size of zero, resample succeeds with an empty block.
 */
#include "receiver/audio/Resampler.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace OrvAudio {

const unsigned long TypeSize[3] = {1, 2, 4};

namespace {

// The range test keeps an unknown type from indexing past the table; its size of 0 gives a frame
// size of 0, which resample treats as nothing to convert.
unsigned long sizeOf(Type type)
{
    return type >= TypeUInt8 && type <= TypeFloat32 ? TypeSize[type] : 0;
}

// Exact comparison works because rates up to kMaxRate are exact as floats: 22050 to 44100 gives
// exactly 2, while 8000 to 48000 gives 6 and goes to the linear filter.
bool cubicRatio(float ratio)
{
    return ratio == 2.0f || ratio == 4.0f;
}

} // namespace

Resampler::Resampler() : m_linear(this), m_cubic(this) {}

std::string Resampler::formatProblem(long inputChannels, long inputRate, long outputChannels, long outputRate)
{
    std::ostringstream problem;
    const auto check = [&problem](const char* field, long value, long limit) {
        if (problem.tellp() == 0 && (value < 1 || value > limit)) {
            problem << field << " " << value << " is outside 1 to " << limit;
        }
    };
    check("input channels", inputChannels, kMaxChannels);
    check("input rate", inputRate, kMaxRate);
    check("output channels", outputChannels, kMaxChannels);
    check("output rate", outputRate, kMaxRate);
    // The ranges must have passed first, or an input rate of 0 would be divided by. Four channels
    // from 48000 to 96000 are refused (ratio 2), but from 44100 to 48000 they pass.
    if (problem.tellp() == 0 && inputChannels > 2 &&
        cubicRatio(static_cast<float>(outputRate) / static_cast<float>(inputRate))) {
        problem << "input channels " << inputChannels << " exceed 2 at rate " << inputRate << " to " << outputRate;
    }
    return problem.str();
}

int Resampler::setInputFormat(unsigned long channels, Type type, unsigned long rate)
{
    m_inputChannels = channels;
    m_inputType = type;
    m_inputRate = rate;
    m_inputFrameSize = channels * sizeOf(type);
    return 0;
}

int Resampler::setOutputFormat(unsigned long channels, Type type, unsigned long rate)
{
    m_outputChannels = channels;
    m_outputType = type;
    m_outputRate = rate;
    m_outputFrameSize = channels * sizeOf(type);
    return 0;
}

int Resampler::setVolume(double volume)
{
    // The volume comes from the sender: it is kept to a gain the filters' arithmetic can hold.
    if (!(volume == volume)) {
        // A NaN fails every comparison, so std::min below would turn it into kMaxVolume, the
        // loudest gain, instead of silence.
        volume = 0.0;
    }
    m_volume = static_cast<float>(std::max(-kMaxVolume, std::min(kMaxVolume, volume)));
    return 0;
}

short Resampler::bitsOf(Type type)
{
    return static_cast<short>(sizeOf(type) * 8);
}

void Resampler::startStream()
{
    if (!formatProblem(static_cast<long>(m_inputChannels), static_cast<long>(m_inputRate),
                       static_cast<long>(m_outputChannels), static_cast<long>(m_outputRate))
             .empty()) {
        // A ratio of 0 also makes outputFrames return 0 for small and large blocks alike.
        m_ratio = 0.0f;
        m_filter = nullptr;
        return;
    }
    m_ratio = static_cast<float>(m_outputRate) / static_cast<float>(m_inputRate);
    m_filter = cubicRatio(m_ratio) ? static_cast<Filter*>(&m_cubic) : static_cast<Filter*>(&m_linear);
    m_filter->reset();
}

unsigned long Resampler::outputFrames(unsigned long inFrames) const
{
    // Rounds to the nearest frame: 441 frames at ratio 0.5 give 220.5, which becomes 221.
    return static_cast<unsigned long>(static_cast<float>(inFrames) * m_ratio + 0.5f);
}

int Resampler::resample(const std::vector<unsigned char>& in, std::vector<unsigned char>& out)
{
    // Division drops an incomplete last frame: 4098 bytes of 16-bit stereo are 1024 frames, and
    // the last 2 bytes are ignored.
    const unsigned long inFrames = m_inputFrameSize == 0 ? 0 : in.size() / m_inputFrameSize;
    const unsigned long outFrames = m_filter == nullptr || m_outputFrameSize == 0 ? 0 : outputFrames(inFrames);
    const std::size_t bytes = outFrames * m_outputFrameSize;
    out.resize(bytes);
    if (out.size() != bytes) {
        return 1;
    }
    // The caller's buffer is reused, and resize keeps old bytes, so the previous block has to be
    // cleared.
    std::fill(out.begin(), out.end(), 0);
    if (outFrames == 0) {
        return 0;
    }
    short* y = reinterpret_cast<short*>(out.data());
    const short* x = reinterpret_cast<const short*>(in.data());
    for (unsigned long c = 0; c < m_inputChannels; ++c) {
        m_filter->resample(c, y, outFrames, x, inFrames);
    }
    if (m_inputChannels == 1 && m_outputChannels == 2) {
        // Copies each left sample to the right-hand slot beside it.
        copyData(y + 1, 2, y, 2, outFrames);
    }
    if (m_outputType == TypeFloat32) {
        copyData(reinterpret_cast<float*>(out.data()), 1, y, 1, outFrames * m_outputChannels);
    }
    return 0;
}

void Resampler::copyData(short* destination, unsigned long destinationStep, const short* source,
                         unsigned long sourceStep, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i) {
        destination[i * destinationStep] = source[i * sourceStep];
    }
}

void Resampler::copyData(float* destination, unsigned long destinationStep, const short* source,
                         unsigned long sourceStep, unsigned long count)
{
    // Maps -32768 to -1.0 and 32767 to just under 1.0.
    const auto convert = [](short s) { return static_cast<float>(s) * (1.0f / 32768.0f); };
    unsigned char* bytes = reinterpret_cast<unsigned char*>(destination);
    if (static_cast<const void*>(destination) == static_cast<const void*>(source)) {
        // In place: each float is wider than its sample, so the last is written first.
        for (unsigned long i = count; i-- > 0;) {
            // The sample is copied out before the write because float 0 covers samples 0 and 1;
            // float 1 covers samples 2 and 3, which are already converted by then.
            short s;
            std::memcpy(&s, reinterpret_cast<const unsigned char*>(source) + i * sourceStep * sizeof(short),
                        sizeof(short));
            const float v = convert(s);
            std::memcpy(bytes + i * destinationStep * sizeof(float), &v, sizeof(float));
        }
        return;
    }
    for (unsigned long i = 0; i < count; ++i) {
        destination[i * destinationStep] = convert(source[i * sourceStep]);
    }
}

} // namespace OrvAudio
