#include "platform/AudioQueue/AudioQueue.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {
namespace {

using Clock = std::chrono::steady_clock;

// What ALSA may buffer ahead of the speaker; the queue's own buffers carry the rest.
constexpr unsigned kDeviceLatencyUs = 100000;

std::atomic<bool> g_clocksHeld{false};

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

struct Slot {
    AudioQueueBuffer header;
    std::vector<unsigned char> storage;
};

} // namespace

// One ALSA PCM and the thread that moves the queue's buffers through it.
class AudioQueue::Backend {
public:
    Backend(bool output, const AudioStreamFormat& format, AudioQueueCallback callback, void* userData)
        : m_output(output), m_format(format), m_frameBytes(format.channelsPerFrame * 2), m_callback(callback),
          m_userData(userData)
    {
    }

    ~Backend() { halt(); }

    int open()
    {
        if (m_format.bitsPerChannel != 16 || m_format.channelsPerFrame == 0 || m_format.sampleRate == 0) {
            return -EINVAL;
        }
        snd_pcm_t* pcm = nullptr;
        int rc = snd_pcm_open(&pcm, "default", m_output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE, 0);
        if (rc < 0) {
            return rc;
        }
        m_pcm.reset(pcm);
        rc = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, m_format.channelsPerFrame,
                                m_format.sampleRate, 1, kDeviceLatencyUs);
        return rc < 0 ? rc : 0;
    }

    int allocate(std::uint32_t capacity, AudioQueueBuffer** buffer)
    {
        if (buffer == nullptr || capacity == 0) {
            return -EINVAL;
        }
        auto slot = std::make_unique<Slot>();
        slot->storage.assign(capacity, 0);
        slot->header.audioData = slot->storage.data();
        slot->header.audioDataBytesCapacity = capacity;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_scratch.resize(std::max<std::size_t>(m_scratch.size(), capacity / 2));
        *buffer = &slot->header;
        m_slots.push_back(std::move(slot));
        return 0;
    }

    int enqueue(AudioQueueBuffer* buffer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!owns(buffer) || buffer->audioDataByteSize > buffer->audioDataBytesCapacity) {
            return -EINVAL;
        }
        m_pending.push_back(buffer);
        m_wake.notify_all();
        return 0;
    }

    int start(AudioQueue* owner)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_thread.joinable()) {
            return 0;
        }
        const int rc = snd_pcm_prepare(m_pcm.get());
        if (rc < 0) {
            return rc;
        }
        m_stopping = false;
        m_draining = false;
        m_clockStart = Clock::now();
        m_clockFrames = 0;
        m_thread = std::thread([this, owner] { run(owner); });
        return 0;
    }

    int reset(AudioQueue* owner)
    {
        std::deque<AudioQueueBuffer*> discarded;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            discarded.swap(m_pending);
            // The buffer being played or filled comes back through the thread's own callback.
            m_wake.wait(lock, [this] { return m_inFlight == nullptr; });
        }
        for (AudioQueueBuffer* buffer : discarded) {
            m_callback(m_userData, owner, buffer);
        }
        return 0;
    }

    int setVolume(float volume)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_volume = volume;
        return 0;
    }

    int stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_output) {
                m_draining = true;
            } else {
                m_stopping = true;
            }
            m_wake.notify_all();
        }
        if (m_thread.joinable()) {
            m_thread.join();
        }
        const int rc = m_output ? snd_pcm_drain(m_pcm.get()) : snd_pcm_drop(m_pcm.get());
        return rc < 0 && rc != -EBADFD ? rc : 0;
    }

    void halt()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            m_wake.notify_all();
        }
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    bool owns(const AudioQueueBuffer* buffer) const
    {
        return std::any_of(m_slots.begin(), m_slots.end(),
                           [buffer](const std::unique_ptr<Slot>& slot) { return &slot->header == buffer; });
    }

    void run(AudioQueue* owner)
    {
        for (;;) {
            AudioQueueBuffer* buffer = nullptr;
            float volume = 1.0f;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_pending.empty() || m_draining; });
                if (m_stopping || (m_pending.empty() && m_draining)) {
                    return;
                }
                buffer = m_pending.front();
                m_pending.pop_front();
                m_inFlight = buffer;
                volume = m_volume;
            }
            const std::size_t frames = m_output ? play(*buffer, volume) : record(*buffer, volume);
            const bool stopped = !pace(frames);
            // Handed back before it stops being in flight, so that a reset returns only once
            // every buffer it waited for is back with its owner.
            if (!stopped) {
                m_callback(m_userData, owner, buffer);
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_inFlight = nullptr;
                m_wake.notify_all();
            }
            if (stopped) {
                return;
            }
        }
    }

    // Frames the buffer held; what the device refuses after a recovery is lost.
    std::size_t play(const AudioQueueBuffer& buffer, float volume)
    {
        const std::size_t frames = buffer.audioDataByteSize / m_frameBytes;
        const std::int16_t* samples = static_cast<const std::int16_t*>(buffer.audioData);
        if (volume != 1.0f) {
            const std::size_t count = frames * m_format.channelsPerFrame;
            for (std::size_t i = 0; i < count; ++i) {
                const float v = samples[i] * volume;
                m_scratch[i] = static_cast<std::int16_t>(std::max(-32767.0f, std::min(32767.0f, v)));
            }
            samples = m_scratch.data();
        }
        std::size_t done = 0;
        while (done < frames) {
            snd_pcm_sframes_t n =
                snd_pcm_writei(m_pcm.get(), samples + done * m_format.channelsPerFrame, frames - done);
            if (n == -EAGAIN) {
                continue;
            }
            if (n < 0 && snd_pcm_recover(m_pcm.get(), static_cast<int>(n), 1) < 0) {
                break;
            }
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            }
        }
        return frames;
    }

    std::size_t record(AudioQueueBuffer& buffer, float volume)
    {
        const std::size_t frames = buffer.audioDataBytesCapacity / m_frameBytes;
        std::memset(buffer.audioData, 0, buffer.audioDataBytesCapacity);
        std::int16_t* samples = static_cast<std::int16_t*>(buffer.audioData);
        std::size_t done = 0;
        while (done < frames) {
            snd_pcm_sframes_t n = snd_pcm_readi(m_pcm.get(), samples + done * m_format.channelsPerFrame, frames - done);
            if (n == -EAGAIN) {
                continue;
            }
            if (n < 0 && snd_pcm_recover(m_pcm.get(), static_cast<int>(n), 1) < 0) {
                break;
            }
            // A source that has run out (a file at its end) answers nothing: the rest stays silent.
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (volume != 1.0f) {
            for (std::size_t i = 0; i < done * m_format.channelsPerFrame; ++i) {
                samples[i] = static_cast<std::int16_t>(std::max(-32767.0f, std::min(32767.0f, samples[i] * volume)));
            }
        }
        buffer.audioDataByteSize = static_cast<std::uint32_t>(frames * m_frameBytes);
        return frames;
    }

    // Holds the buffer until the stream's clock has reached its end; a stream that fell behind
    // (the queue ran dry, or nobody gave it a buffer) starts its clock again. False when stopped.
    bool pace(std::size_t frames)
    {
        const Clock::time_point now = Clock::now();
        if (now > due(m_clockFrames)) {
            m_clockStart = now;
            m_clockFrames = 0;
        }
        m_clockFrames += frames;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_until(lock, due(m_clockFrames), [this] { return m_stopping; })) {
            return false;
        }
        while (g_clocksHeld.load()) {
            if (m_wake.wait_for(lock, std::chrono::milliseconds(2), [this] { return m_stopping; })) {
                return false;
            }
        }
        return true;
    }

    Clock::time_point due(std::uint64_t frames) const
    {
        return m_clockStart + std::chrono::microseconds(frames * 1000000 / m_format.sampleRate);
    }

    const bool m_output;
    const AudioStreamFormat m_format;
    const unsigned m_frameBytes;
    const AudioQueueCallback m_callback;
    void* const m_userData;
    PcmHandle m_pcm;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::deque<AudioQueueBuffer*> m_pending;
    AudioQueueBuffer* m_inFlight = nullptr;
    std::vector<std::int16_t> m_scratch;
    float m_volume = 1.0f;
    bool m_stopping = false;
    bool m_draining = false;
    std::thread m_thread;
    // The queue thread's own.
    Clock::time_point m_clockStart;
    std::uint64_t m_clockFrames = 0;
};

AudioQueue::AudioQueue(std::unique_ptr<Backend> backend) : m_backend(std::move(backend)) {}

AudioQueue::~AudioQueue() = default;

namespace {

int make(bool output, const AudioStreamFormat& format, AudioQueueCallback callback, void* userData,
         std::unique_ptr<AudioQueue::Backend>& backend)
{
    if (callback == nullptr) {
        return -EINVAL;
    }
    backend = std::make_unique<AudioQueue::Backend>(output, format, callback, userData);
    return backend->open();
}

} // namespace

int AudioQueue::newOutput(const AudioStreamFormat& format, AudioQueueCallback callback, void* userData,
                          std::unique_ptr<AudioQueue>& queue)
{
    std::unique_ptr<Backend> backend;
    const int rc = make(true, format, callback, userData, backend);
    if (rc == 0) {
        queue.reset(new AudioQueue(std::move(backend)));
    }
    return rc;
}

int AudioQueue::newInput(const AudioStreamFormat& format, AudioQueueCallback callback, void* userData,
                         std::unique_ptr<AudioQueue>& queue)
{
    std::unique_ptr<Backend> backend;
    const int rc = make(false, format, callback, userData, backend);
    if (rc == 0) {
        queue.reset(new AudioQueue(std::move(backend)));
    }
    return rc;
}

void AudioQueue::holdClocks(bool held)
{
    g_clocksHeld.store(held);
}

int AudioQueue::allocateBuffer(std::uint32_t capacity, AudioQueueBuffer** buffer)
{
    return m_backend->allocate(capacity, buffer);
}

int AudioQueue::enqueueBuffer(AudioQueueBuffer* buffer)
{
    return m_backend->enqueue(buffer);
}
int AudioQueue::start()
{
    return m_backend->start(this);
}
int AudioQueue::reset()
{
    return m_backend->reset(this);
}
int AudioQueue::setVolume(float volume)
{
    return m_backend->setVolume(volume);
}
int AudioQueue::stop()
{
    return m_backend->stop();
}

} // namespace Platform
