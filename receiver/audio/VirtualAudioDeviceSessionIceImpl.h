#pragma once

#include "core/LegacyProtocol/Session/SessionIceImpl.h"
#include "receiver/audio/VirtualAudioDeviceSessionIce.h"

#include <VirtualAudioDeviceSessionIceIntf.h>

// The servant of the microphone session: the sender's format request, and its enable and disable
// (which reach the session's sender-side switches), on Ice dispatch threads. A servant whose
// session is gone raises IceUtil::NullHandleException.
namespace OrvAudio {

class VirtualAudioDeviceSessionIceImpl : public OrvCore::DeviceSessionIceImpl<VirtualAudioDeviceSessionIceIntf> {
public:
    explicit VirtualAudioDeviceSessionIceImpl(const VirtualAudioDeviceSessionIcePtr& session);

    void enable(const Ice::Current&) override;
    void disable(const Ice::Current&) override;
    void setRecorderFormat(Ice::Short channels, Ice::Short bits, Ice::Int rate, const Ice::Current&) override;

private:
    const VirtualAudioDeviceSessionIcePtr& microphone() const;

    VirtualAudioDeviceSessionIcePtr m_microphone;
};

} // namespace OrvAudio
