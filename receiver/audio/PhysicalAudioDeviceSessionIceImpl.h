#pragma once

#include "core/LegacyProtocol/Session/SessionIceImpl.h"
#include "receiver/audio/PhysicalAudioDeviceSessionIce.h"

#include <PhysicalAudioDeviceSessionIceIntf.h>

// The servant of the playback session: the sender's stream calls, on Ice dispatch threads, go to
// the session's operations of the same names; its enable and disable reach the session's
// sender-side switches. A servant whose session is gone raises IceUtil::NullHandleException.
namespace OrvAudio {

class PhysicalAudioDeviceSessionIceImpl : public OrvCore::DeviceSessionIceImpl<PhysicalAudioDeviceSessionIceIntf> {
public:
    explicit PhysicalAudioDeviceSessionIceImpl(const PhysicalAudioDeviceSessionIcePtr& session);

    void enable(const Ice::Current&) override;
    void disable(const Ice::Current&) override;
    void openStream(Ice::Short channels, Ice::Short bits, Ice::Int rate, const Ice::Current&) override;
    void startStream(const Ice::Current&) override;
    void appendToStream(const AudioByteSeq& samples, const Ice::Current&) override;
    void setStreamFormat(Ice::Short channels, Ice::Short bits, Ice::Int rate, const Ice::Current&) override;
    void pauseStream(const Ice::Current&) override;
    void closeStream(const Ice::Current&) override;
    void setStreamVolume(Ice::Double volume, const Ice::Current&) override;

private:
    const PhysicalAudioDeviceSessionIcePtr& playback() const;

    PhysicalAudioDeviceSessionIcePtr m_playback;
};

} // namespace OrvAudio
