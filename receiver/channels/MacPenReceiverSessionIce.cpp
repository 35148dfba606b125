#include "receiver/channels/MacPenReceiverSessionIce.h"

#include "core/LegacyProtocol/Session/SessionIceImpl.h"
#include "utilities/Log/LogStream.h"

namespace OrvPen {

IceUtil::Handle<MacPenReceiverSessionIce> MacPenReceiverSessionIce::create(const Ice::CommunicatorPtr& communicator,
                                                                           const Ice::ObjectAdapterPtr& adapter)
{
    IceUtil::Handle<MacPenReceiverSessionIce> session = new MacPenReceiverSessionIce(communicator, adapter);
    session->m_servant =
        new OrvCore::DeviceSessionIceImpl<OrvCore::DeviceSessionIceIntf>(OrvCore::SessionIntfPtr(session.get()));
    return session;
}

MacPenReceiverSessionIce::MacPenReceiverSessionIce(const Ice::CommunicatorPtr& communicator,
                                                   const Ice::ObjectAdapterPtr& adapter)
    : OrvCore::DeviceSessionIce<MacPenReceiverSessionIntf>(communicator, adapter)
{
    m_sessionName = "MacPenReceiverSessionIce";
}

MacPenReceiverSessionIce::~MacPenReceiverSessionIce()
{
    m_twowayPenPrx = nullptr;
    m_onewayPenPrx = nullptr;
}

void MacPenReceiverSessionIce::connect(const OrvCore::SessionIceIntfPrx& peer, const Ice::ObjectAdapterPtr& adapter,
                                       const std::string& endpoints, const std::string& adapterName,
                                       const std::string& identityText)
{
    OrvCore::DeviceSessionIce<MacPenReceiverSessionIntf>::connect(peer, adapter, endpoints, adapterName, identityText);
    m_onewayPenPrx = PenSenderSessionIceIntfPrx::uncheckedCast(locked(m_onewayRemotePrx));
    m_twowayPenPrx = PenSenderSessionIceIntfPrx::uncheckedCast(locked(m_twowayRemotePrx));
    Ice::Int version = 0;
    try {
        version = m_twowayPenPrx->getPenInterfaceVersion();
    } catch (const Ice::OperationNotExistException&) {
        version = 0;
    }
    if (version != 0) {
        LOG_DEBUG("MacPenReceiverSessionIce::connect: Sender supports pen");
    } else {
        LOG_DEBUG("MacPenReceiverSessionIce::connect: Sender does not support pen");
    }
}

} // namespace OrvPen
