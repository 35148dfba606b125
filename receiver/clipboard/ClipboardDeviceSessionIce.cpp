#include "receiver/clipboard/ClipboardDeviceSessionIce.h"

#include "core/LegacyProtocol/Session/SessionIceImpl.h"

#include <ClipboardSessionIceIntf.h>

namespace OrvClipboard {
namespace {

// Speaks the newest clipboard interface, so that a sender pushes rather than queues for a fetch.
constexpr Ice::Int kInterfaceVersion = 1;

class NullClipboardServant : public OrvCore::DeviceSessionIceImpl<ClipboardDeviceSessionIceIntf> {
public:
    using OrvCore::DeviceSessionIceImpl<ClipboardDeviceSessionIceIntf>::DeviceSessionIceImpl;

    void setClipboardTypes(const ClipboardTypeSeq&, const Ice::Current&) override {}
    void selectClipboardType(const ClipboardTypeInfo&, const Ice::Current&) override {}
    void getClipboardData_async(const AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr& callback,
                                const Ice::Current&) override
    {
        callback->ice_response(ClipboardData{0, ClipboardByteSeq(), 0});
    }
    void setClipboardFormatFilterString(const std::string&, const Ice::Current&) override {}
    void setClipboardChunkSize(Ice::Int, const Ice::Current&) override {}
    void getInterfaceVersion(Ice::Int& version, const Ice::Current&) override { version = kInterfaceVersion; }
    void setClipboardData(const ClipboardData&, const Ice::Current&) override {}
};

} // namespace

IceUtil::Handle<ClipboardDeviceSessionIce> ClipboardDeviceSessionIce::create(const Ice::CommunicatorPtr& communicator,
                                                                             const Ice::ObjectAdapterPtr& adapter)
{
    IceUtil::Handle<ClipboardDeviceSessionIce> session = new ClipboardDeviceSessionIce(communicator, adapter);
    session->m_servant = new NullClipboardServant(OrvCore::SessionIntfPtr(session.get()));
    return session;
}

ClipboardDeviceSessionIce::ClipboardDeviceSessionIce(const Ice::CommunicatorPtr& communicator,
                                                     const Ice::ObjectAdapterPtr& adapter)
    : OrvCore::DeviceSessionIce<ClipboardDeviceSessionIntf>(communicator, adapter)
{
    m_sessionName = "ClipboardDeviceSessionIce";
}

} // namespace OrvClipboard
