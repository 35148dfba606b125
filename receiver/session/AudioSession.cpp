#include "receiver/session/AudioSession.h"

#include "receiver/session/ChannelWrapperSupport.h"

namespace Receiver {

AudioSession::AudioSession(IDeviceFactoryHolder& session) : m_session(session)
{
    try {
        m_device = OrvAudio::PhysicalAudioDeviceSessionIcePtr::dynamicCast(
            requireDeviceFactory(m_session)->createPhysicalAudioDevice());
        if (!m_device) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR("AudioSession::AudioSession() Exception creating audio session. " << ex);
        throw;
    }
}

AudioSession::~AudioSession()
{
    removeFromDeviceFactory(m_session, m_device, "AudioSession::~AudioSession() Exception removing audio session. ");
    m_device = nullptr;
}

void AudioSession::setEnable(bool on)
{
    switchDevice(m_device, on);
}

void AudioSession::setStereo(bool stereo)
{
    const short channels = stereo ? 2 : 1;
    if (channels == m_channels) {
        return;
    }
    m_channels = channels;
    if (m_rate != 0) {
        sendFormat();
    }
}

void AudioSession::setQuality(int quality)
{
    const int rate = audioQualityRate(quality);
    if (rate != 0) {
        if (rate == m_rate) {
            return;
        }
        m_rate = rate;
    } else {
        LOG_ERROR("AudioSession::setQuality: invalid audio quality setting specified: " << quality);
        m_rate = audioQualityRate(1);
        LOG_ERROR("    using default setting of 22KHz");
    }
    // The first setStereo sends the format once the channel count is known.
    if (m_channels != 0) {
        sendFormat();
    }
}

void AudioSession::sendFormat()
{
    if (!m_device) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    m_device->setRecorderFormat(m_channels, 16, m_rate);
}

} // namespace Receiver
