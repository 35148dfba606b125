#pragma once

#include "receiver/audio/PhysicalAudioDeviceSessionIce.h"
#include "receiver/channels/IDeviceFactoryHolder.h"

#include <QObject>

// The receiver session's keeper of its audio playback channel: it asks the device factory for a
// playback device session paired with the sender's capture device, turns the user's settings
// (on/off, stereo, quality) into calls on it and hands it back when destroyed. No format reaches
// the sender until both a channel count and a rate are set.
//
// Threads: made and set on the UI thread, destroyed on the thread that tears the session down;
// the session keeps a setting change and the destruction apart (ReceiverSession::withAudioSession).
namespace Receiver {

class AudioSession : public QObject {
public:
    // Throws what the factory throws (IceUtil::NullHandleException without a factory), logged.
    explicit AudioSession(IDeviceFactoryHolder& session);
    ~AudioSession() override;
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    virtual void setEnable(bool on);
    virtual void setStereo(bool stereo);
    // 0, 1, 2: 11025, 22050, 44100 Hz; any other is repaired to 22050 with two ERROR lines.
    virtual void setQuality(int quality);

    static bool isSupported() { return OrvAudio::PhysicalAudioDeviceSessionIce::isSupported(); }
    const OrvAudio::PhysicalAudioDeviceSessionIcePtr& device() const { return m_device; }
    short channels() const { return m_channels; }
    int rate() const { return m_rate; }

private:
    void sendFormat();

    IDeviceFactoryHolder& m_session;
    OrvAudio::PhysicalAudioDeviceSessionIcePtr m_device;
    short m_channels = 0;
    int m_rate = 0;
};

} // namespace Receiver
