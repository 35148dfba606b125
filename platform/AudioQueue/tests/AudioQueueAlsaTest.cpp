#include "platform/AudioQueue/AudioQueue.h"
#include "platform/AudioQueue/testing/AlsaFileDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using Platform::AudioQueue;
using Platform::AudioQueueBuffer;
using Platform::AudioStreamFormat;
using Platform::Testing::AlsaFileDevice;
using Platform::Testing::WavAudio;

// Records the buffers handed back, in order, and lets a test wait for a count.
struct Returns {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<AudioQueueBuffer*> buffers;
    std::vector<std::vector<std::int16_t>> contents;

    static void callback(void* user, AudioQueue*, AudioQueueBuffer* buffer)
    {
        Returns& self = *static_cast<Returns*>(user);
        std::lock_guard<std::mutex> lock(self.mutex);
        self.buffers.push_back(buffer);
        const std::int16_t* s = static_cast<const std::int16_t*>(buffer->audioData);
        self.contents.emplace_back(s, s + buffer->audioDataByteSize / 2);
        self.changed.notify_all();
    }

    bool waitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return buffers.size() >= count; });
    }
};

AudioStreamFormat format(unsigned rate, unsigned channels)
{
    AudioStreamFormat f;
    f.sampleRate = rate;
    f.channelsPerFrame = channels;
    return f;
}

void fill(AudioQueueBuffer* buffer, std::int16_t base)
{
    std::int16_t* s = static_cast<std::int16_t*>(buffer->audioData);
    for (std::uint32_t i = 0; i < buffer->audioDataBytesCapacity / 2; ++i) {
        s[i] = static_cast<std::int16_t>(base + i);
    }
    buffer->audioDataByteSize = buffer->audioDataBytesCapacity;
}

class AudioQueueAlsaTest : public ::testing::Test {
protected:
    void SetUp() override { AlsaFileDevice::instance(); }
};

TEST_F(AudioQueueAlsaTest, AnOutputQueuePlaysItsBuffersInOrderAtTheStreamsRate)
{
    Returns returns;
    std::unique_ptr<AudioQueue> queue;
    ASSERT_EQ(AudioQueue::newOutput(format(44100, 2), &Returns::callback, &returns, queue), 0);
    std::vector<AudioQueueBuffer*> buffers(3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(queue->allocateBuffer(7056, &buffers[i]), 0);
        fill(buffers[i], static_cast<std::int16_t>(i * 5000));
    }
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(queue->start(), 0);
    for (AudioQueueBuffer* b : buffers) {
        ASSERT_EQ(queue->enqueueBuffer(b), 0);
    }
    ASSERT_TRUE(returns.waitFor(3));
    // Three buffers of 40 ms cannot come back sooner than a sound card plays them.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(110));
    EXPECT_EQ(returns.buffers, buffers);
    ASSERT_EQ(queue->stop(), 0);
    queue.reset();

    const WavAudio played = AlsaFileDevice::instance().played();
    EXPECT_EQ(played.rate, 44100u);
    EXPECT_EQ(played.channels, 2u);
    ASSERT_EQ(played.samples.size(), 3u * 3528);
    for (std::size_t i = 0; i < played.samples.size(); ++i) {
        ASSERT_EQ(played.samples[i], static_cast<std::int16_t>((i / 3528) * 5000 + i % 3528)) << i;
    }
}

TEST_F(AudioQueueAlsaTest, ResetHandsBackWhatIsQueuedBeforeItReturns)
{
    Returns returns;
    std::unique_ptr<AudioQueue> queue;
    ASSERT_EQ(AudioQueue::newOutput(format(44100, 2), &Returns::callback, &returns, queue), 0);
    std::vector<AudioQueueBuffer*> buffers(5);
    for (AudioQueueBuffer*& b : buffers) {
        ASSERT_EQ(queue->allocateBuffer(15876, &b), 0);
        fill(b, 0);
    }
    ASSERT_EQ(queue->start(), 0);
    for (AudioQueueBuffer* b : buffers) {
        ASSERT_EQ(queue->enqueueBuffer(b), 0);
    }
    ASSERT_EQ(queue->reset(), 0);
    {
        std::lock_guard<std::mutex> lock(returns.mutex);
        EXPECT_EQ(returns.buffers.size(), 5u);
    }
    AudioQueueBuffer foreign;
    EXPECT_LT(queue->enqueueBuffer(&foreign), 0);
}

TEST_F(AudioQueueAlsaTest, AnInputQueueFillsItsBuffersFromTheSourceThenWithSilence)
{
    WavAudio source{22050, 1, {}};
    for (int i = 0; i < 1000; ++i) {
        source.samples.push_back(static_cast<std::int16_t>(i * 7 - 3000));
    }
    const std::string wav = AlsaFileDevice::instance().folder() + "/source.wav";
    Platform::Testing::writeWav(wav, source);
    AlsaFileDevice::instance().feedWav(wav);

    Returns returns;
    std::unique_ptr<AudioQueue> queue;
    ASSERT_EQ(AudioQueue::newInput(format(22050, 1), &Returns::callback, &returns, queue), 0);
    std::vector<AudioQueueBuffer*> buffers(2);
    for (AudioQueueBuffer*& b : buffers) {
        ASSERT_EQ(queue->allocateBuffer(1764, &b), 0);
        ASSERT_EQ(queue->enqueueBuffer(b), 0);
    }
    ASSERT_EQ(queue->start(), 0);
    ASSERT_TRUE(returns.waitFor(2));
    // Stopped from outside the callback: whatever is in flight completes or is dropped, and
    // nothing comes back afterwards.
    ASSERT_EQ(queue->stop(), 0);
    std::vector<std::int16_t> got;
    {
        std::lock_guard<std::mutex> lock(returns.mutex);
        for (const auto& c : returns.contents) {
            got.insert(got.end(), c.begin(), c.end());
        }
    }
    ASSERT_GE(got.size(), 1764u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], i < 1000 ? source.samples[i] : 0) << i;
    }
    const std::size_t after = returns.buffers.size();
    queue.reset();
    EXPECT_EQ(returns.buffers.size(), after);
}

TEST_F(AudioQueueAlsaTest, FormatsTheQueueCannotPlayAreRefused)
{
    Returns returns;
    std::unique_ptr<AudioQueue> queue;
    EXPECT_LT(AudioQueue::newOutput(format(44100, 0), &Returns::callback, &returns, queue), 0);
    EXPECT_LT(AudioQueue::newOutput(format(0, 2), &Returns::callback, &returns, queue), 0);
    AudioStreamFormat eight = format(44100, 2);
    eight.bitsPerChannel = 8;
    EXPECT_LT(AudioQueue::newInput(eight, &Returns::callback, &returns, queue), 0);
    EXPECT_FALSE(queue);
}

} // namespace
