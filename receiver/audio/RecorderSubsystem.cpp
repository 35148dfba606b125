/*
 * Shares one recorder among listeners: the capture thread calls sendAudio and pauseAudio here, and
 * fanOut repeats each call to a snapshot of the list. addAudioListener and removeAudioListener
 * take the same call mutex as fanOut, so a listener's setup and its final pause cannot overlap a
 * delivery. The thread is joined with neither mutex held, except for one already found dead.
 */
#include "receiver/audio/RecorderSubsystem.h"

#include "receiver/audio/AudioFactory.h"

#include "utilities/Log/LogStream.h"

#include <algorithm>

namespace OrvAudio {

// An empty factory is replaced by createRecorder, so m_factory can be called without a test.
RecorderSubsystem::RecorderSubsystem(RecorderFactory factory, std::chrono::milliseconds restartDelay)
    : m_factory(factory ? std::move(factory) : RecorderFactory(&createRecorder)), m_restartDelay(restartDelay)
{
}

RecorderSubsystem::~RecorderSubsystem()
{
    RecorderThreadPtr thread;
    {
        IceUtil::Mutex::Lock lock(m_mutex);
        // The thread is taken out under the lock but joined outside it, because a fan-out in
        // progress needs m_mutex. The join must finish before the members go, as the thread calls
        // back into this object.
        thread.swap(m_thread);
        m_listeners.clear();
    }
    if (thread) {
        thread->stop();
        thread->getThreadControl().join();
    }
}

// The caller holds m_mutex. Failure is reported only by a null m_recorder, which addAudioListener
// tests next.
void RecorderSubsystem::createRecorderAndMixer(RecordMode mode)
{
    try {
        m_recorder = m_factory();
    } catch (...) {
        LOG_ERROR("RecorderSubsystem::createRecorderAndMixer - createRecorder failed");
        m_recorder.reset();
        return;
    }
    if (!m_recorder) {
        LOG_ERROR("RecorderSubsystem::createRecorderAndMixer - createRecorder failed");
        return;
    }
    if (mode == RecordModeDefault) {
        if (m_recorder->setDevice(AudioDeviceDefaultRecording)) {
            LOG_INFO("OrvAudio::RecorderSubsystem::createRecorderAndMixer - recording from default microphone");
        } else {
            LOG_INFO("OrvAudio::RecorderSubsystem::createRecorderAndMixer - Default record device not found");
            m_recorder.reset();
        }
    }
}

RecorderThreadPtr RecorderSubsystem::startCaptureThread(const std::shared_ptr<IRecorder>& recorder,
                                                        const std::shared_ptr<IMixer>& mixer)
{
    RecorderThreadPtr thread = new RecorderThread(*this, recorder, mixer, m_restartDelay);
    thread->start();
    return thread;
}

bool RecorderSubsystem::addAudioListener(std::shared_ptr<IAudioListener> listener, RecordMode mode)
{
    if (!listener) {
        return false;
    }
    // Held to the end, so no fan-out reaches the new listener before it has its format and volume.
    std::lock_guard<std::mutex> calls(m_callMutex);
    short channels = 0;
    short bits = 0;
    int rate = 0;
    {
        IceUtil::Mutex::Lock lock(m_mutex);
        if (!m_recorder) {
            createRecorderAndMixer(mode);
            m_mode = mode;
        }
        // The mode is fixed by the listener that made the recorder. A later one asking for another
        // mode is refused until the last removal releases the recorder.
        if (!m_recorder || m_mode != mode) {
            LOG_ERROR("RecorderSubsystem::addAudioListener - No valid recorder or recorder in wrong mode");
            return false;
        }
        channels = m_recorder->getChannels();
        bits = m_recorder->getBitsPerChannel();
        rate = m_recorder->getSamplesPerSec();
    }
    // Mode 0 has no mixer to ask for a volume.
    listener->setSendAudioFormat(channels, bits, rate);
    listener->setVolume(1.0);

    RecorderThreadPtr dead;
    IceUtil::Mutex::Lock lock(m_mutex);
    // Adding the same listener twice keeps one entry, so it gets each buffer once and a single
    // removal is enough.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) {
        m_listeners.push_back(listener);
    }
    if (m_thread && !m_thread->isAlive()) {
        LOG_ERROR("RecorderSubsystem::addAudioListener - the capture thread had ended; it is started again");
        // The thread has already ended, so joining under the locks does not wait for a fan-out.
        m_thread->getThreadControl().join();
        m_thread = nullptr;
    }
    if (!m_thread) {
        try {
            m_thread = startCaptureThread(m_recorder, m_mixer);
        } catch (...) {
            LOG_ERROR("RecorderSubsystem::addAudioListener - Caught (...) while creating or starting recorder thread.");
            m_thread = nullptr;
            // The listener stays in the list here, so the caller still has to remove it.
            return false;
        }
    }
    return true;
}

void RecorderSubsystem::removeAudioListener(const std::shared_ptr<IAudioListener>& listener)
{
    RecorderThreadPtr thread;
    {
        std::lock_guard<std::mutex> calls(m_callMutex);
        bool found = false;
        {
            IceUtil::Mutex::Lock lock(m_mutex);
            const auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
            found = it != m_listeners.end();
            if (found) {
                m_listeners.erase(it);
            }
            if (m_listeners.empty()) {
                thread.swap(m_thread);
                // Drops only this object's reference; the capture thread holds its own and can
                // still stop the recorder.
                m_recorder.reset();
                m_mixer.reset();
            }
        }
        if (found) {
            // Comes after the erase and under m_callMutex, so no sendAudio can follow this pause.
            // A listener that was not found, including null, is not called.
            listener->pauseAudio();
        }
    }
    // Without the locks: the capture thread may be waiting for one to finish its fan-out.
    if (thread) {
        thread->stop();
        thread->getThreadControl().join();
    }
}

template <typename Call> void RecorderSubsystem::fanOut(Call call)
{
    // Also guards m_calling. The mutex is not recursive, so a listener must not add or remove
    // listeners from inside one of these calls.
    std::lock_guard<std::mutex> calls(m_callMutex);
    {
        IceUtil::Mutex::Lock lock(m_mutex);
        m_calling.assign(m_listeners.begin(), m_listeners.end());
    }
    for (const std::shared_ptr<IAudioListener>& listener : m_calling) {
        call(*listener);
    }
    // Releases the references but keeps the capacity, so a removed listener is not kept alive
    // until the next buffer.
    m_calling.clear();
}

void RecorderSubsystem::sendAudio(const std::vector<unsigned char>& buffer)
{
    fanOut([&buffer](IAudioListener& listener) { listener.sendAudio(buffer); });
}

void RecorderSubsystem::pauseAudio()
{
    fanOut([](IAudioListener& listener) { listener.pauseAudio(); });
}

void RecorderSubsystem::setVolume(double volume)
{
    fanOut([volume](IAudioListener& listener) { listener.setVolume(volume); });
}

void RecorderSubsystem::setSendAudioFormat(short channels, short bitsPerChannel, int samplesPerSecond)
{
    fanOut([=](IAudioListener& listener) { listener.setSendAudioFormat(channels, bitsPerChannel, samplesPerSecond); });
}

std::size_t RecorderSubsystem::listenerCount()
{
    IceUtil::Mutex::Lock lock(m_mutex);
    return m_listeners.size();
}

bool RecorderSubsystem::isCapturing()
{
    IceUtil::Mutex::Lock lock(m_mutex);
    // Also true while the thread waits between two capture attempts.
    return m_thread && m_thread->isAlive();
}

} // namespace OrvAudio
