#pragma once

#include <cstdint>
#include <memory>

// Audio queues as the audio player and the microphone recorder use them: a stream of fixed-size
// buffers that the caller fills (output) or that the device fills (input). The caller allocates
// the queue's buffers once, enqueues them, and gets each one back through the callback when it
// has been played or filled; the queue never reuses a buffer by itself.
//
// Samples are interleaved signed 16-bit integers in the machine's byte order. A queue runs one
// thread of its own, which makes the callbacks of played and filled buffers; reset hands the
// buffers it discards back on its caller's thread. A callback must not stop or destroy its queue. A queue
// never plays or records faster than its sample rate: a device without a clock of its own (a
// file or a null device) is paced by the wall clock, so buffers come back as a sound card's do.
//
// Every operation returns 0 on success, or a negative errno value of the device.
namespace Platform {

struct AudioStreamFormat {
    unsigned sampleRate = 44100;
    unsigned channelsPerFrame = 2;
    // Only 16 is supported.
    unsigned bitsPerChannel = 16;
};

struct AudioQueueBuffer {
    void* audioData = nullptr;
    std::uint32_t audioDataBytesCapacity = 0;
    // Output: the bytes to play, set by the caller. Input: the bytes recorded, set by the queue.
    std::uint32_t audioDataByteSize = 0;
    void* userData = nullptr;
};

class AudioQueue;
// Called on the queue's thread with a buffer that was played (output), filled (input) or
// discarded by reset.
using AudioQueueCallback = void (*)(void* userData, AudioQueue* queue, AudioQueueBuffer* buffer);

class AudioQueue {
public:
    // A queue on the default device of the system's audio configuration, stopped.
    static int newOutput(const AudioStreamFormat& format, AudioQueueCallback callback, void* userData,
                         std::unique_ptr<AudioQueue>& queue);
    static int newInput(const AudioStreamFormat& format, AudioQueueCallback callback, void* userData,
                        std::unique_ptr<AudioQueue>& queue);

    // Stops the queue at once (queued buffers are neither played nor handed back) and frees its
    // buffers. No callback runs once it has returned.
    ~AudioQueue();

    AudioQueue(const AudioQueue&) = delete;
    AudioQueue& operator=(const AudioQueue&) = delete;

    // A zeroed buffer owned by the queue, valid until the queue is destroyed.
    int allocateBuffer(std::uint32_t capacity, AudioQueueBuffer** buffer);
    // Hands a buffer to the queue; output buffers are played in the order enqueued.
    int enqueueBuffer(AudioQueueBuffer* buffer);
    int start();
    // Discards every queued buffer, handing each back through the callback before it returns.
    int reset();
    // A gain applied to every sample (1.0: unchanged).
    int setVolume(float volume);
    // Output: plays what is queued and returns when it has been played; input: stops recording.
    // Either way the thread has ended and no callback runs afterwards.
    int stop();

    // Tests only: while held, every queue's device clock stands still once its current buffer has
    // played, so no buffer comes back until the hold ends (a queue stopped meanwhile still stops).
    // What a test appends during a hold meets the buffers as they were, however slowly it runs.
    static void holdClocks(bool held);

    class Backend;

private:
    explicit AudioQueue(std::unique_ptr<Backend> backend);

    std::unique_ptr<Backend> m_backend;
};

} // namespace Platform
