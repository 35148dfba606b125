#pragma once

#include "receiver/audio/AudioDeviceSessionIntf.h"
#include "receiver/audio/IAudioListener.h"
#include "receiver/audio/IMixer.h"
#include "receiver/audio/IRecorder.h"
#include "receiver/audio/RecorderThread.h"

#include <IceUtil/Mutex.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Captures the microphone once for the process and hands every buffer to each registered
// listener (one microphone stream a sender). The first listener makes the recorder and starts the
// capture thread; a later one joins the running capture; removing the last one stops and joins
// the thread and releases the recorder. A capture thread that died is replaced by the next
// addition, and one whose capture fails restarts its capture by itself.
//
// Threads: the threads that enable, disable or destroy microphone sessions (add, remove); the
// capture thread (the fan-out). m_mutex guards the fields and is never held across a call to a
// listener; m_callMutex keeps the listeners' calls one at a time (the capture thread's fan-outs and
// the setup and pause calls of add and remove). Listeners do not block (their calls to senders
// are asynchronous), so one sender whose connection is full holds up nobody. Lock order:
// m_callMutex, then m_mutex.
namespace OrvAudio {

class RecorderSubsystem : public IAudioListener {
public:
    using RecorderFactory = std::function<std::shared_ptr<IRecorder>()>;

    // The platform's recorder (createRecorder) unless another factory is given.
    explicit RecorderSubsystem(RecorderFactory factory = nullptr,
                               std::chrono::milliseconds restartDelay = std::chrono::seconds(1));
    ~RecorderSubsystem() override;

    // False when the listener is not served: no recorder, a recorder of another mode (not
    // added), or a capture thread that could not start (added; the next addition tries again).
    bool addAudioListener(std::shared_ptr<IAudioListener> listener, RecordMode mode);
    // By identity; the listener hears pauseAudio first. Blocks until the capture thread has
    // ended when it was the last one.
    void removeAudioListener(const std::shared_ptr<IAudioListener>& listener);

    void sendAudio(const std::vector<unsigned char>& buffer) override;
    void pauseAudio() override;
    void setVolume(double volume) override;
    void setSendAudioFormat(short channels, short bitsPerChannel, int samplesPerSecond) override;

    std::size_t listenerCount();
    bool isCapturing();

protected:
    // Constructs and starts the capture thread; throws what the start throws.
    virtual RecorderThreadPtr startCaptureThread(const std::shared_ptr<IRecorder>& recorder,
                                                 const std::shared_ptr<IMixer>& mixer);

private:
    void createRecorderAndMixer(RecordMode mode);
    template <typename Call> void fanOut(Call call);

    IceUtil::Mutex m_mutex;
    std::mutex m_callMutex;
    RecorderThreadPtr m_thread;
    std::shared_ptr<IMixer> m_mixer;
    std::shared_ptr<IRecorder> m_recorder;
    std::vector<std::shared_ptr<IAudioListener>> m_listeners;
    RecordMode m_mode = RecordModeDefault;
    const RecorderFactory m_factory;
    const std::chrono::milliseconds m_restartDelay;
    // The capture thread's copy of the list, kept for its capacity.
    std::vector<std::shared_ptr<IAudioListener>> m_calling;
};

} // namespace OrvAudio
