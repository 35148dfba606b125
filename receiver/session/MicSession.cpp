#include "receiver/session/MicSession.h"

#include "core/LegacyProtocol/Session/ReceiverSessionIce.h"
#include "receiver/session/ChannelWrapperSupport.h"

namespace Receiver {

MicSession::MicSession(IDeviceFactoryHolder& session) : m_session(session)
{
    try {
        // The microphone channel is made only by the receiver's own device factory.
        const OrvCore::ReceiverSessionIcePtr factory =
            OrvCore::ReceiverSessionIcePtr::dynamicCast(requireDeviceFactory(m_session));
        if (!factory) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        m_device = OrvAudio::VirtualAudioDeviceSessionIcePtr::dynamicCast(factory->createVirtualMicDevice());
        if (!m_device) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        setQuality(1);
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("MicSession::MicSession() Exception creating audio session. " << ex);
        // The destructor does not run for a half-built wrapper: the device goes back here.
        removeFromDeviceFactory(m_session, m_device, "MicSession::MicSession() Exception removing audio session. ");
        throw;
    }
}

MicSession::~MicSession()
{
    removeFromDeviceFactory(m_session, m_device, "MicSession::~MicSession() Exception removing audio session. ");
    m_device = nullptr;
}

void MicSession::setEnable(bool on)
{
    switchDevice(m_device, on);
}

void MicSession::setQuality(int quality)
{
    const int rate = audioQualityRate(quality);
    if (rate == 0) {
        return;
    }
    if (!m_device) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    m_rate = rate;
    m_device->setRecorderFormat(1, 16, m_rate);
}

} // namespace Receiver
