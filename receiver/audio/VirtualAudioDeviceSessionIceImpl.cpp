#include "receiver/audio/VirtualAudioDeviceSessionIceImpl.h"

namespace OrvAudio {

VirtualAudioDeviceSessionIceImpl::VirtualAudioDeviceSessionIceImpl(const VirtualAudioDeviceSessionIcePtr& session)
    : OrvCore::DeviceSessionIceImpl<VirtualAudioDeviceSessionIceIntf>(OrvCore::SessionIntfPtr(session.get())),
      m_microphone(session)
{
}

const VirtualAudioDeviceSessionIcePtr& VirtualAudioDeviceSessionIceImpl::microphone() const
{
    if (!m_microphone) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return m_microphone;
}

void VirtualAudioDeviceSessionIceImpl::enable(const Ice::Current&)
{
    microphone()->enableFromSender();
}

void VirtualAudioDeviceSessionIceImpl::disable(const Ice::Current&)
{
    microphone()->disableFromSender();
}

void VirtualAudioDeviceSessionIceImpl::setRecorderFormat(Ice::Short channels, Ice::Short bits, Ice::Int rate,
                                                         const Ice::Current&)
{
    microphone()->setRecorderFormat(channels, bits, rate);
}

} // namespace OrvAudio
