#include "receiver/audio/VirtualAudioDeviceSessionIce.h"

#include "core/LegacyProtocol/Session/SessionIceImpl.h"

#include <VirtualAudioDeviceSessionIceIntf.h>

namespace OrvAudio {
namespace {

// The sender's format request, accepted and ignored: nothing is recorded yet.
class NullMicServant : public OrvCore::DeviceSessionIceImpl<VirtualAudioDeviceSessionIceIntf> {
public:
    using OrvCore::DeviceSessionIceImpl<VirtualAudioDeviceSessionIceIntf>::DeviceSessionIceImpl;

    void setRecorderFormat(Ice::Short, Ice::Short, Ice::Int, const Ice::Current&) override {}
};

} // namespace

IceUtil::Handle<VirtualAudioDeviceSessionIce>
VirtualAudioDeviceSessionIce::create(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter,
                                     RecordMode mode)
{
    IceUtil::Handle<VirtualAudioDeviceSessionIce> session =
        new VirtualAudioDeviceSessionIce(communicator, adapter, mode);
    session->m_servant = new NullMicServant(OrvCore::SessionIntfPtr(session.get()));
    return session;
}

VirtualAudioDeviceSessionIce::VirtualAudioDeviceSessionIce(const Ice::CommunicatorPtr& communicator,
                                                           const Ice::ObjectAdapterPtr& adapter, RecordMode mode)
    : OrvCore::DeviceSessionIce<VirtualAudioDeviceSessionIntf>(communicator, adapter), m_recordMode(mode)
{
    m_sessionName = "VirtualAudioDeviceSessionIce";
}

} // namespace OrvAudio
