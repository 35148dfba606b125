#pragma once

#include "receiver/audio/IAudioListener.h"
#include "receiver/audio/IRecorder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// A recorder without a device, for the recorder subsystem's tests and benchmarks: each
// getAudioBuffer answers the next buffer of a counter pattern after a pause of its period (none:
// as fast as asked), optionally throwing at chosen calls, as a failing device does.
namespace OrvAudio {
namespace Testing {

class FakeRecorder : public IRecorder {
public:
    explicit FakeRecorder(std::chrono::microseconds period = std::chrono::milliseconds(2), std::size_t bytes = 1764)
        : m_period(period), m_current(bytes)
    {
    }

    // The calls of getAudioBuffer (counting from 1) that throw.
    void throwAt(std::vector<int> calls) { m_throwAt = std::move(calls); }

    void setFormat(short, short, int) override {}
    bool setDevice(AudioDevice device) override { return device == AudioDeviceDefaultRecording; }
    void startRecording() override
    {
        ++m_starts;
        m_recording = true;
    }
    const std::vector<unsigned char>& getAudioBuffer() override
    {
        const int call = ++m_calls;
        for (int at : m_throwAt) {
            if (at == call) {
                throw std::runtime_error("the fake microphone failed");
            }
        }
        if (m_period.count() > 0) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait_for(lock, m_period, [this] { return m_stopping; });
        }
        if (!m_recording || m_stopping) {
            m_empty.clear();
            return m_empty;
        }
        for (std::size_t i = 0; i < m_current.size(); ++i) {
            m_current[i] = static_cast<unsigned char>(call + i);
        }
        return m_current;
    }
    void stopRecording() override
    {
        m_recording = false;
        ++m_stops;
    }
    bool isTavixRemoteAudioDevice() override { return false; }
    short getChannels() override { return 1; }
    short getBitsPerChannel() override { return 16; }
    int getSamplesPerSec() override { return 22050; }
    void prepareToStop() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
    }

    int starts() const { return m_starts; }
    int stops() const { return m_stops; }

private:
    const std::chrono::microseconds m_period;
    std::vector<unsigned char> m_current;
    std::vector<unsigned char> m_empty;
    std::vector<int> m_throwAt;
    std::atomic<int> m_calls{0};
    std::atomic<int> m_starts{0};
    std::atomic<int> m_stops{0};
    std::atomic<bool> m_recording{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

// Records what the subsystem tells it.
class RecordingListener : public IAudioListener {
public:
    void sendAudio(const std::vector<unsigned char>&) override { note("sendAudio"); }
    void pauseAudio() override { note("pauseAudio"); }
    void setVolume(double volume) override { note("setVolume " + std::to_string(volume)); }
    void setSendAudioFormat(short channels, short bits, int rate) override
    {
        note("setSendAudioFormat " + std::to_string(channels) + " " + std::to_string(bits) + " " +
             std::to_string(rate));
    }

    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::size_t count(const std::string& call) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t n = 0;
        for (const std::string& c : m_calls) {
            n += c == call ? 1 : 0;
        }
        return n;
    }
    bool waitFor(const std::string& call, std::size_t n, int limitMs = 10000) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs), [&] {
            std::size_t seen = 0;
            for (const std::string& c : m_calls) {
                seen += c == call ? 1 : 0;
            }
            return seen >= n;
        });
    }

private:
    void note(const std::string& call)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(call);
        }
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_calls;
};

} // namespace Testing
} // namespace OrvAudio
