#pragma once

#include "core/LegacyProtocol/Session/DeviceSessionIce.h"
#include "receiver/audio/AudioDeviceSessionIntf.h"

// The receiver's end of the microphone channel. Until microphone capture exists it is a null
// channel: it pairs with the sender's physical microphone device and sends nothing; the sender's
// format request is accepted and ignored. Threads: the framework's.
namespace OrvAudio {

class VirtualAudioDeviceSessionIce : public OrvCore::DeviceSessionIce<VirtualAudioDeviceSessionIntf> {
public:
    // Unpaired, with its servant set; a null adapter is allowed.
    static IceUtil::Handle<VirtualAudioDeviceSessionIce> create(const Ice::CommunicatorPtr& communicator,
                                                                const Ice::ObjectAdapterPtr& adapter, RecordMode mode);

    RecordMode recordMode() const { return m_recordMode; }

protected:
    VirtualAudioDeviceSessionIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter,
                                 RecordMode mode);

private:
    const RecordMode m_recordMode;
};
typedef IceUtil::Handle<VirtualAudioDeviceSessionIce> VirtualAudioDeviceSessionIcePtr;

} // namespace OrvAudio
