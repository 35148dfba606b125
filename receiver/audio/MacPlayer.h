#pragma once

#include "receiver/audio/IPlayer.h"
#include "receiver/audio/Resampler.h"

#include "platform/AudioQueue/AudioQueue.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The platform's player: an output audio queue that always plays 44100 Hz stereo 16-bit, fed
// from a fixed pool of one 40 ms silence buffer and five 90 ms audio buffers, with every block
// converted by the resampler. At most five blocks and the silence are queued; a block that
// arrives while the pool is full is dropped, so latency stays bounded. The silence goes ahead of
// the first block after the queue has run dry, giving the next block time to arrive.
//
// Threads: the playback session's (one call at a time, under its lock); the queue's thread runs
// bufferFinished, which only marks its buffer available. m_streamMutex guards the queue and the
// pool. A stream's format must be one the resampler serves (Resampler::formatProblem): another
// is refused with an ERROR line and leaves the stream closed. A block is played across as many
// free buffers as it needs; one that could not fit the whole pool is refused before it is
// converted, and what finds no free buffer is cut.
namespace OrvAudio {

class MacPlayer : public IPlayer {
public:
    static constexpr unsigned kSampleRate = 44100;
    static constexpr unsigned kChannels = 2;
    static constexpr unsigned kBytesPerFrame = 4;
    static constexpr std::uint32_t kSilenceBytes = 7056;
    static constexpr std::uint32_t kAudioBufferBytes = 15876;
    static constexpr int kAudioBuffers = 5;

    MacPlayer();
    ~MacPlayer() override;

    bool setDevice(AudioDevice device) override { return device == AudioDeviceDefaultOutput; }
    void setStreamVolume(double volume) override;
    void openStream(short channels, short bitsPerChannel, int samplesPerSecond) override;
    void startStream() override;
    void appendToStream(const std::vector<unsigned char>& block) override;
    void setStreamFormat(short channels, short bitsPerChannel, int samplesPerSecond) override;
    void pauseStream() override;
    void closeStream() override;

    short getNumberOfChannels() const { return m_resampler.getInputFormatNumberOfChannels(); }
    short getBitsPerChannel() const { return m_resampler.getInputFormatBitsPerChannel(); }
    int getSamplesPerSecond() const { return m_resampler.getInputFormatSamplesPerSecond(); }
    double getStreamVolume() const { return m_resampler.getStreamVolume(); }
    bool isOpen();
    // Whether nothing of the stream is queued (every buffer is back).
    bool isDrained();

private:
    struct AudioBuffer {
        std::atomic<bool> available{true};
        Platform::AudioQueueBuffer* buffer = nullptr;
    };

    static void bufferFinished(void* userData, Platform::AudioQueue* queue, Platform::AudioQueueBuffer* buffer);
    // A new input format; false (with the stream closed) when it is refused.
    bool applyFormat(const char* method, short channels, int samplesPerSecond);
    int allocateAudioBuffers();
    void submitBuffer(AudioBuffer& buffer);
    AudioBuffer* freeAudioBuffer();

    std::recursive_mutex m_streamMutex;
    std::unique_ptr<Platform::AudioQueue> m_queue;
    Resampler m_resampler;
    std::vector<unsigned char> m_output;
    AudioBuffer m_buffers[1 + kAudioBuffers];
};

} // namespace OrvAudio
