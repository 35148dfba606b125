/*
 * Runs the capture loop on its own thread: run waits for permission, then repeats capture until a
 * stop is requested, pausing after each failure. capture pulls buffers from the recorder, pushes
 * them to the listener, and calls pauseAudio only if audio was sent. stop comes from another
 * thread and has to reach both the timed pause and getAudioBuffer.
 */
#include "receiver/audio/RecorderThread.h"

#include "crestal/CrestalRegistry.h"
#include "receiver/system/IConsoleStateAccessor.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <exception>

namespace OrvAudio {

RecorderThread::RecorderThread(IAudioListener& listener, std::shared_ptr<IRecorder> recorder,
                               std::shared_ptr<IMixer> mixer, std::chrono::milliseconds restartDelay)
    : m_listener(listener), m_recorder(std::move(recorder)), m_mixer(std::move(mixer)), m_restartDelay(restartDelay)
{
}

void RecorderThread::stop()
{
    {
        // Setting the flag under the mutex keeps pause from missing the wake-up between testing
        // the flag and going to sleep.
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    m_recorder->prepareToStop();
}

bool RecorderThread::pause(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(m_waitMutex);
    // True when the whole time passed, false as soon as a stop is requested.
    return !m_stopped.wait_for(lock, time, [this] { return m_stop.load(); });
}

void RecorderThread::waitForLogin()
{
    try {
        const auto accessor = Crestal::CrestalRegistry::instance()->get<Utilities::IConsoleStateAccessor>(
            Utilities::IConsoleStateAccessor::m_crestalName);
        const Utilities::IConsoleStatePtr state = accessor->getConsoleState();
        while (state && !m_stop && !state->isMicrophoneAllowed()) {
            // Permission is polled twice a second, and a stop ends the wait early.
            pause(std::chrono::milliseconds(500));
        }
    } catch (...) {
        // No console state is registered on this platform: capture goes on.
    }
}

void RecorderThread::run()
{
    waitForLogin();
    while (!m_stop) {
        if (capture()) {
            break;
        }
        // A microphone that keeps failing is tried less often, up to 32 restart delays apart.
        const int failures = ++m_failures;
        // With a delay of 1 s the waits are 1, 2, 4, 8, 16 and 32 s; from the sixth failure the
        // shift stays at 5.
        if (!pause(m_restartDelay * (1 << std::min(failures - 1, 5)))) {
            break;
        }
        LOG_INFO("RecorderThread::run - restarting capture");
    }
    // Also reached when a stop during waitForLogin skipped the loop, so stopRecording must accept
    // a recorder that is not running.
    m_recorder->stopRecording();
}

// True ends run, false asks for another attempt.
bool RecorderThread::capture()
{
    bool sending = false;
    try {
        m_recorder->startRecording();
        while (!m_stop) {
            const std::vector<unsigned char>& buffer = m_recorder->getAudioBuffer();
            // A stop wakes getAudioBuffer with an empty buffer; without this second test it would
            // be taken for a lost device.
            if (m_stop) {
                break;
            }
            if (!buffer.empty()) {
                sending = true;
                m_listener.sendAudio(buffer);
                continue;
            }
            // A recorder answers nothing only when it is not recording (it never started, or its
            // device went away): the capture is over and is started again.
            if (sending) {
                m_listener.pauseAudio();
                sending = false;
            }
            LOG_ERROR("the recorder delivers no audio, capture restarts");
            m_recorder->stopRecording();
            return false;
        }
        if (sending) {
            m_listener.pauseAudio();
        }
        m_recorder->stopRecording();
        return true;
    } catch (const Utilities::Exception& ex) {
        LOG_ERROR("RecorderThread::run - " << ex.what());
    } catch (const std::exception& ex) {
        LOG_ERROR("RecorderThread::run - " << ex.what());
    } catch (...) {
        LOG_ERROR("RecorderThread::run - unknown exception, recorder thread stopped");
    }
    // Cleaning up can throw as well, and an exception must not escape into run and skip the
    // restart.
    try {
        if (sending) {
            m_listener.pauseAudio();
        }
        m_recorder->stopRecording();
    } catch (...) {
        LOG_ERROR("RecorderThread::run - unknown exception, recorder thread stopped");
    }
    // A failure during a requested stop counts as finished, so no restart follows.
    return m_stop;
}

} // namespace OrvAudio
