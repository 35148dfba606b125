#include "receiver/audio/PhysicalAudioDeviceSessionIce.h"

#include "core/LegacyProtocol/Session/SessionIceImpl.h"

#include <PhysicalAudioDeviceSessionIceIntf.h>

namespace OrvAudio {
namespace {

// The sender's playback calls, accepted and dropped: nothing is played yet.
class NullPlaybackServant : public OrvCore::DeviceSessionIceImpl<PhysicalAudioDeviceSessionIceIntf> {
public:
    using OrvCore::DeviceSessionIceImpl<PhysicalAudioDeviceSessionIceIntf>::DeviceSessionIceImpl;

    void openStream(Ice::Short, Ice::Short, Ice::Int, const Ice::Current&) override {}
    void startStream(const Ice::Current&) override {}
    void appendToStream(const AudioByteSeq&, const Ice::Current&) override {}
    void setStreamFormat(Ice::Short, Ice::Short, Ice::Int, const Ice::Current&) override {}
    void pauseStream(const Ice::Current&) override {}
    void closeStream(const Ice::Current&) override {}
    void setStreamVolume(Ice::Double, const Ice::Current&) override {}
};

} // namespace

IceUtil::Handle<PhysicalAudioDeviceSessionIce>
PhysicalAudioDeviceSessionIce::create(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter,
                                      PlayMode mode)
{
    IceUtil::Handle<PhysicalAudioDeviceSessionIce> session =
        new PhysicalAudioDeviceSessionIce(communicator, adapter, mode);
    session->m_servant = new NullPlaybackServant(OrvCore::SessionIntfPtr(session.get()));
    return session;
}

PhysicalAudioDeviceSessionIce::PhysicalAudioDeviceSessionIce(const Ice::CommunicatorPtr& communicator,
                                                             const Ice::ObjectAdapterPtr& adapter, PlayMode mode)
    : OrvCore::DeviceSessionIce<PhysicalAudioDeviceSessionIntf>(communicator, adapter), m_playMode(mode)
{
    m_sessionName = "PhysicalAudioDeviceSessionIce";
}

} // namespace OrvAudio
