#include "receiver/audio/MacRecorder.h"

#include "utilities/Log/LogStream.h"

#include <cstring>

namespace OrvAudio {

MacRecorder::MacRecorder()
{
    m_current.resize(bufferSize());
}

MacRecorder::~MacRecorder()
{
    stopRecording();
}

std::size_t MacRecorder::bufferSize() const
{
    return static_cast<std::size_t>(m_channels * m_samplesPerSecond * (m_bitsPerChannel / 8) / 25.0);
}

void MacRecorder::setFormat(short, short, int)
{
    LOG_ERROR("OrvAudio::MacRecorder::setFormat - deprecated method");
}

bool MacRecorder::isRecording()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue != nullptr;
}

void MacRecorder::startRecording()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue) {
            LOG_ERROR("OrvAudio::MacRecorder::startRecording - recording already started");
            return;
        }
        m_stopRequested = false;
    }
    Platform::AudioStreamFormat format;
    format.sampleRate = static_cast<unsigned>(m_samplesPerSecond);
    format.channelsPerFrame = static_cast<unsigned>(m_channels);
    format.bitsPerChannel = static_cast<unsigned>(m_bitsPerChannel);
    std::unique_ptr<Platform::AudioQueue> queue;
    int status = Platform::AudioQueue::newInput(format, &MacRecorder::bufferFinishedCallback, this, queue);
    if (status != 0) {
        LOG_ERROR("OrvAudio::MacRecorder::startRecording - failed to create audio queue: " << status);
        return;
    }
    if (!queue) {
        LOG_ERROR("OrvAudio::MacRecorder::startRecording - AudioQueueNewInput returned null pointer");
        return;
    }
    queue->setVolume(1.0f);
    for (int i = 0; i < kBuffers; ++i) {
        Platform::AudioQueueBuffer* buffer = nullptr;
        status = queue->allocateBuffer(static_cast<std::uint32_t>(bufferSize()), &buffer);
        if (status != 0) {
            LOG_ERROR("failed to allocate audio buffer: " << status);
            continue;
        }
        queueBuffer(*queue, buffer);
    }
    status = queue->start();
    if (status != 0) {
        LOG_ERROR("OrvAudio::MacRecorder::startRecording - failed to start audio stream: " << status);
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue = std::move(queue);
}

void MacRecorder::queueBuffer(Platform::AudioQueue& queue, Platform::AudioQueueBuffer* buffer)
{
    std::memset(buffer->audioData, 0, buffer->audioDataBytesCapacity);
    buffer->audioDataByteSize = 0;
    const int status = queue.enqueueBuffer(buffer);
    if (status != 0) {
        LOG_ERROR("OrvAudio::MacRecorder::queueBuffer - failed to queue audio buffer: " << status);
    }
}

void MacRecorder::bufferFinishedCallback(void* userData, Platform::AudioQueue*, Platform::AudioQueueBuffer* buffer)
{
    if (userData == nullptr) {
        return;
    }
    MacRecorder& self = *static_cast<MacRecorder*>(userData);
    {
        std::lock_guard<std::mutex> lock(self.m_mutex);
        self.m_filled.push_back(buffer);
    }
    self.m_wake.notify_one();
}

const std::vector<unsigned char>& MacRecorder::getAudioBuffer()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (!m_queue || m_stopRequested) {
            m_current.clear();
            return m_current;
        }
        if (!m_filled.empty()) {
            Platform::AudioQueueBuffer* buffer = m_filled.front();
            m_filled.pop_front();
            const unsigned char* bytes = static_cast<const unsigned char*>(buffer->audioData);
            m_current.assign(bytes, bytes + buffer->audioDataByteSize);
            queueBuffer(*m_queue, buffer);
            return m_current;
        }
        m_wake.wait(lock);
    }
}

void MacRecorder::prepareToStop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
}

void MacRecorder::stopRecording()
{
    std::unique_ptr<Platform::AudioQueue> queue;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        queue = std::move(m_queue);
    }
    m_wake.notify_all();
    if (!queue) {
        return;
    }
    // Outside the lock: the queue's last completion may be waiting for it.
    const int status = queue->stop();
    if (status != 0) {
        LOG_ERROR("OrvAudio::MacRecorder::stopRecording - failed to destroy audio stream: " << status);
    }
    queue.reset();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_filled.clear();
}

} // namespace OrvAudio
