#pragma once

#include "core/LegacyProtocol/Session/DeviceSessionIce.h"
#include "receiver/audio/AudioDeviceSessionIntf.h"

// The receiver's end of the audio playback channel. Until audio playback exists it is a null
// channel: it pairs with the sender's virtual audio device like every channel, and its servant
// accepts the sender's stream calls and plays nothing. Threads: the framework's.
namespace OrvAudio {

class PhysicalAudioDeviceSessionIce : public OrvCore::DeviceSessionIce<PhysicalAudioDeviceSessionIntf> {
public:
    // Unpaired, with its servant set; a null adapter is allowed.
    static IceUtil::Handle<PhysicalAudioDeviceSessionIce> create(const Ice::CommunicatorPtr& communicator,
                                                                 const Ice::ObjectAdapterPtr& adapter, PlayMode mode);

    PlayMode playMode() const { return m_playMode; }

protected:
    PhysicalAudioDeviceSessionIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter,
                                  PlayMode mode);

private:
    const PlayMode m_playMode;
};
typedef IceUtil::Handle<PhysicalAudioDeviceSessionIce> PhysicalAudioDeviceSessionIcePtr;

} // namespace OrvAudio
