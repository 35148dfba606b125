/*
 * Forwards each incoming Ice call to the session through playback(), which guards against a null
 * handle. No state is kept here besides that handle, and formats, blocks and volumes are checked
 * in the session, under its lock.
 */
#include "receiver/audio/PhysicalAudioDeviceSessionIceImpl.h"

namespace OrvAudio {

// Both the base and m_playback hold counted handles on the same session; the count lives in the
// object, so wrapping the raw pointer is sound.
PhysicalAudioDeviceSessionIceImpl::PhysicalAudioDeviceSessionIceImpl(const PhysicalAudioDeviceSessionIcePtr& session)
    : OrvCore::DeviceSessionIceImpl<PhysicalAudioDeviceSessionIceIntf>(OrvCore::SessionIntfPtr(session.get())),
      m_playback(session)
{
}

const PhysicalAudioDeviceSessionIcePtr& PhysicalAudioDeviceSessionIceImpl::playback() const
{
    if (!m_playback) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return m_playback;
}

void PhysicalAudioDeviceSessionIceImpl::enable(const Ice::Current&)
{
    // Calling the session's enable() here would set m_userEnabled and let the sender override the
    // user's setting.
    playback()->enableFromSender();
}

void PhysicalAudioDeviceSessionIceImpl::disable(const Ice::Current&)
{
    // Leaves the user's setting standing, so a later enable from the sender can succeed.
    playback()->disableFromSender();
}

void PhysicalAudioDeviceSessionIceImpl::openStream(Ice::Short channels, Ice::Short bits, Ice::Int rate,
                                                   const Ice::Current&)
{
    playback()->openStream(channels, bits, rate);
}

void PhysicalAudioDeviceSessionIceImpl::startStream(const Ice::Current&)
{
    playback()->startStream();
}

void PhysicalAudioDeviceSessionIceImpl::appendToStream(const AudioByteSeq& samples, const Ice::Current&)
{
    playback()->appendToStream(samples);
}

void PhysicalAudioDeviceSessionIceImpl::setStreamFormat(Ice::Short channels, Ice::Short bits, Ice::Int rate,
                                                        const Ice::Current&)
{
    playback()->setStreamFormat(channels, bits, rate);
}

void PhysicalAudioDeviceSessionIceImpl::pauseStream(const Ice::Current&)
{
    playback()->pauseStream();
}

void PhysicalAudioDeviceSessionIceImpl::closeStream(const Ice::Current&)
{
    playback()->closeStream();
}

void PhysicalAudioDeviceSessionIceImpl::setStreamVolume(Ice::Double volume, const Ice::Current&)
{
    playback()->setStreamVolume(volume);
}

} // namespace OrvAudio
