#pragma once

#include "core/LegacyProtocol/Session/DeviceSessionIce.h"
#include "receiver/channels/MacPenReceiverSessionIntf.h"

#include <PenSenderSessionIceIntf.h>

// The pen device session of this platform: it pairs with the sender's pen device and asks once,
// while connecting, whether the sender has pens at all; it sends nothing else. Threads: connect on
// the device factory's caller; the rest is the framework's.
namespace OrvPen {

class MacPenReceiverSessionIce : public OrvCore::DeviceSessionIce<MacPenReceiverSessionIntf> {
public:
    static IceUtil::Handle<MacPenReceiverSessionIce> create(const Ice::CommunicatorPtr& communicator,
                                                            const Ice::ObjectAdapterPtr& adapter);
    ~MacPenReceiverSessionIce() override;

    // The framework's connect, then the two-way version question. A sender without the operation
    // counts as one without pens; other failures pass to the caller.
    void connect(const OrvCore::SessionIceIntfPrx& peer, const Ice::ObjectAdapterPtr& adapter,
                 const std::string& endpoints, const std::string& adapterName,
                 const std::string& identityText) override;
    using OrvCore::DeviceSessionIce<MacPenReceiverSessionIntf>::connect;

protected:
    MacPenReceiverSessionIce(const Ice::CommunicatorPtr& communicator, const Ice::ObjectAdapterPtr& adapter);

    PenSenderSessionIceIntfPrx m_onewayPenPrx;
    PenSenderSessionIceIntfPrx m_twowayPenPrx;
};
typedef IceUtil::Handle<MacPenReceiverSessionIce> MacPenReceiverSessionIcePtr;

} // namespace OrvPen
