#pragma once

#include "receiver/audio/IRecorder.h"

#include "platform/AudioQueue/AudioQueue.h"

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

// The platform's recorder: an input audio queue on the default microphone, in the fixed format
// mono 16-bit 22050 Hz, rotating three buffers of 40 ms. The queue's thread appends each filled
// buffer to a FIFO; getAudioBuffer copies the oldest into the current vector and hands the buffer
// straight back to the queue.
//
// Threads: the capture thread (start, get, stop); the queue's thread (the completion callback);
// prepareToStop from any thread. m_mutex guards the queue and the FIFO; the queue is stopped
// outside it, and stopRecording returns only once the queue's thread has ended, so no completion
// reaches a recorder that is stopped or destroyed.
namespace OrvAudio {

class MacRecorder : public IRecorder {
public:
    static constexpr int kBuffers = 3;

    MacRecorder();
    ~MacRecorder() override;

    // Deprecated: the format is fixed.
    void setFormat(short channels, short bitsPerChannel, int samplesPerSecond) override;
    bool setDevice(AudioDevice device) override { return device == AudioDeviceDefaultRecording; }
    void startRecording() override;
    const std::vector<unsigned char>& getAudioBuffer() override;
    void stopRecording() override;
    bool isTavixRemoteAudioDevice() override { return false; }
    short getChannels() override { return m_channels; }
    short getBitsPerChannel() override { return m_bitsPerChannel; }
    int getSamplesPerSec() override { return m_samplesPerSecond; }
    // Wakes a waiting getAudioBuffer, which then answers an empty buffer.
    void prepareToStop() override;
    bool isRecording();

    // 40 ms of audio in the recorder's format.
    std::size_t bufferSize() const;

private:
    static void bufferFinishedCallback(void* userData, Platform::AudioQueue* queue, Platform::AudioQueueBuffer* buffer);
    void queueBuffer(Platform::AudioQueue& queue, Platform::AudioQueueBuffer* buffer);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::unique_ptr<Platform::AudioQueue> m_queue;
    std::list<Platform::AudioQueueBuffer*> m_filled;
    std::vector<unsigned char> m_current;
    bool m_stopRequested = false;
    const short m_channels = 1;
    const short m_bitsPerChannel = 16;
    const int m_samplesPerSecond = 22050;
};

} // namespace OrvAudio
