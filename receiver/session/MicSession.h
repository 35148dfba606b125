#pragma once

#include "receiver/audio/VirtualAudioDeviceSessionIce.h"
#include "receiver/channels/IDeviceFactoryHolder.h"

// The receiver session's keeper of its microphone channel: it asks the device factory for a
// microphone device session paired with the sender's playback device, sets its format at once
// (mono, 16 bits, 22050 Hz), turns the user's settings into calls on it and hands it back when
// destroyed. Threads as AudioSession's (ReceiverSession::withMicSession).
namespace Receiver {

class MicSession {
public:
    // Throws what the factory throws (IceUtil::NullHandleException without a factory, or with a
    // factory that makes no microphone channel), logged.
    explicit MicSession(IDeviceFactoryHolder& session);
    virtual ~MicSession();
    MicSession(const MicSession&) = delete;
    MicSession& operator=(const MicSession&) = delete;

    virtual void setEnable(bool on);
    // 0, 1, 2: mono 16-bit at 11025, 22050, 44100 Hz, sent even when unchanged; any other is
    // ignored.
    virtual void setQuality(int quality);

    static bool isSupported() { return OrvAudio::VirtualAudioDeviceSessionIce::isSupported(); }
    const OrvAudio::VirtualAudioDeviceSessionIcePtr& device() const { return m_device; }
    int rate() const { return m_rate; }

private:
    IDeviceFactoryHolder& m_session;
    OrvAudio::VirtualAudioDeviceSessionIcePtr m_device;
    int m_rate = 22050;
};

} // namespace Receiver
