#include "receiver/audio/MacPlayer.h"

#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <cstring>

namespace OrvAudio {

MacPlayer::MacPlayer()
{
    m_resampler.setOutputFormat(kChannels, TypeInt16, kSampleRate);
}

MacPlayer::~MacPlayer()
{
    closeStream();
}

bool MacPlayer::isOpen()
{
    std::lock_guard<std::recursive_mutex> lock(m_streamMutex);
    return m_queue != nullptr;
}

bool MacPlayer::isDrained()
{
    std::lock_guard<std::recursive_mutex> lock(m_streamMutex);
    for (const AudioBuffer& slot : m_buffers) {
        if (!slot.available) {
            return false;
        }
    }
    return true;
}

void MacPlayer::setStreamVolume(double volume)
{
    m_resampler.setVolume(volume);
}

bool MacPlayer::applyFormat(const char* method, short channels, int samplesPerSecond)
{
    const std::string problem = Resampler::formatProblem(channels, samplesPerSecond, kChannels, kSampleRate);
    if (!problem.empty()) {
        LOG_ERROR("MacPlayer::" << method << ": stream format refused: " << problem);
        closeStream();
        return false;
    }
    m_resampler.setInputFormat(static_cast<unsigned long>(channels), TypeInt16,
                               static_cast<unsigned long>(samplesPerSecond));
    m_resampler.startStream();
    return true;
}

void MacPlayer::openStream(short channels, short, int samplesPerSecond)
{
    std::lock_guard<std::recursive_mutex> lock(m_streamMutex);
    if (m_queue) {
        LOG_WARN("MacPlayer::openStream: steam was not closed");
        closeStream();
    }
    if (!applyFormat("openStream", channels, samplesPerSecond)) {
        return;
    }
    Platform::AudioStreamFormat format;
    format.sampleRate = kSampleRate;
    format.channelsPerFrame = kChannels;
    format.bitsPerChannel = 16;
    int status = Platform::AudioQueue::newOutput(format, &MacPlayer::bufferFinished, this, m_queue);
    if (status != 0) {
        LOG_ERROR("MacPlayer::openStream: AudioQueueNewOutput failed, status " << status);
        m_queue.reset();
        return;
    }
    m_queue->setVolume(1.0f);
    if (allocateAudioBuffers() != 0) {
        closeStream();
        return;
    }
    status = m_queue->start();
    if (status != 0) {
        LOG_ERROR("MacPlayer::openStream: AudioQueueStart failed, status " << status);
        closeStream();
    }
}

int MacPlayer::allocateAudioBuffers()
{
    for (int i = 0; i <= kAudioBuffers; ++i) {
        AudioBuffer& slot = m_buffers[i];
        slot.buffer = nullptr;
        const int status = m_queue->allocateBuffer(i == 0 ? kSilenceBytes : kAudioBufferBytes, &slot.buffer);
        if (status != 0) {
            if (i == 0) {
                LOG_ERROR("MacPlayer::allocateAudioBuffers: Unable to allocate silence buffer, status " << status);
            } else {
                LOG_ERROR("MacPlayer::allocateAudioBuffers: Unable to allocate audio buffer " << i - 1 << ", status "
                                                                                              << status);
            }
            slot.buffer = nullptr;
            return status;
        }
        slot.buffer->userData = &slot;
        slot.buffer->audioDataByteSize = slot.buffer->audioDataBytesCapacity;
        std::memset(slot.buffer->audioData, 0, slot.buffer->audioDataBytesCapacity);
        slot.available = true;
    }
    return 0;
}

MacPlayer::AudioBuffer* MacPlayer::freeAudioBuffer()
{
    for (int i = 1; i <= kAudioBuffers; ++i) {
        if (m_buffers[i].buffer != nullptr && m_buffers[i].available) {
            return &m_buffers[i];
        }
    }
    return nullptr;
}

void MacPlayer::appendToStream(const std::vector<unsigned char>& block)
{
    std::lock_guard<std::recursive_mutex> lock(m_streamMutex);
    if (!m_queue || block.empty()) {
        return;
    }
    // Checked before converting, so that a sender's oversized block costs no memory.
    const std::size_t inFrames = m_resampler.inputFrameSize() == 0 ? 0 : block.size() / m_resampler.inputFrameSize();
    const std::size_t converted = m_resampler.outputFrames(inFrames) * kBytesPerFrame;
    if (converted > static_cast<std::size_t>(kAudioBuffers) * kAudioBufferBytes) {
        LOG_ERROR("MacPlayer::copyToAudioBuffer: input signal too large to fit in buffer: "
                  << converted << " bytes exceed the pool's " << kAudioBuffers * kAudioBufferBytes);
        return;
    }
    bool dry = true;
    for (int i = 1; i <= kAudioBuffers; ++i) {
        dry = dry && m_buffers[i].available;
    }
    if (dry && m_buffers[0].buffer != nullptr && m_buffers[0].available) {
        submitBuffer(m_buffers[0]);
    }
    m_resampler.resample(block, m_output);
    std::size_t offset = 0;
    while (offset < m_output.size()) {
        AudioBuffer* slot = freeAudioBuffer();
        if (slot == nullptr) {
            // A full pool drops a block quietly; only one cut short is worth a line.
            if (offset > 0) {
                LOG_ERROR("MacPlayer::copyToAudioBuffer: input signal too large to fit in buffer: "
                          << m_output.size() - offset << " bytes cut");
            }
            return;
        }
        const std::size_t bytes = std::min<std::size_t>(m_output.size() - offset, slot->buffer->audioDataBytesCapacity);
        std::memcpy(slot->buffer->audioData, m_output.data() + offset, bytes);
        slot->buffer->audioDataByteSize = static_cast<std::uint32_t>(bytes);
        offset += bytes;
        submitBuffer(*slot);
    }
}

void MacPlayer::submitBuffer(AudioBuffer& slot)
{
    slot.available = false;
    const int status = m_queue->enqueueBuffer(slot.buffer);
    if (status != 0) {
        LOG_ERROR("MacPlayer::submitBuffer: AudioQueueEnqueueBuffer failed, status " << status);
        slot.available = true;
    }
}

void MacPlayer::bufferFinished(void*, Platform::AudioQueue*, Platform::AudioQueueBuffer* buffer)
{
    AudioBuffer* slot = static_cast<AudioBuffer*>(buffer->userData);
    if (slot->available.exchange(true)) {
        LOG_ERROR("MacPlayer::bufferFinished: buffer already marked unused");
    }
}

void MacPlayer::startStream()
{
    std::lock_guard<std::recursive_mutex> lock(m_streamMutex);
    if (!m_queue) {
        return;
    }
    m_resampler.startStream();
    m_queue->reset();
}

void MacPlayer::setStreamFormat(short channels, short, int samplesPerSecond)
{
    std::lock_guard<std::recursive_mutex> lock(m_streamMutex);
    applyFormat("setStreamFormat", channels, samplesPerSecond);
}

void MacPlayer::pauseStream()
{
    std::lock_guard<std::recursive_mutex> lock(m_streamMutex);
}

void MacPlayer::closeStream()
{
    std::lock_guard<std::recursive_mutex> lock(m_streamMutex);
    // Destroying the queue ends its thread: no buffer comes back afterwards.
    m_queue.reset();
}

} // namespace OrvAudio
