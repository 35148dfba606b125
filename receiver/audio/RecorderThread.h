#pragma once

#include "receiver/audio/IAudioListener.h"
#include "receiver/audio/IMixer.h"
#include "receiver/audio/IRecorder.h"

#include <IceUtil/Thread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// The process's capture thread: waits until the console allows the microphone, starts the
// recorder and hands every captured buffer to the listener (the recorder subsystem), with one
// pauseAudio when capture stops producing. A capture that fails (an exception) is logged,
// stopped and started again after the restart delay, until the thread is stopped.
namespace OrvAudio {

class RecorderThread : public IceUtil::Thread {
public:
    RecorderThread(IAudioListener& listener, std::shared_ptr<IRecorder> recorder, std::shared_ptr<IMixer> mixer,
                   std::chrono::milliseconds restartDelay = std::chrono::seconds(1));

    void run() override;
    // Any thread; the capture loop ends at its next buffer, or at once when the recorder wakes it.
    virtual void stop();
    // Captures ended by a failure so far.
    int failures() const { return m_failures; }

private:
    void waitForLogin();
    // True when the capture ended because it was stopped, false after a failure.
    bool capture();
    // False when stopped while waiting.
    bool pause(std::chrono::milliseconds time);

    IAudioListener& m_listener;
    std::shared_ptr<IRecorder> m_recorder;
    std::shared_ptr<IMixer> m_mixer;
    const std::chrono::milliseconds m_restartDelay;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_failures{0};
    std::mutex m_waitMutex;
    std::condition_variable m_stopped;
};
typedef IceUtil::Handle<RecorderThread> RecorderThreadPtr;

} // namespace OrvAudio
