#pragma once

#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"

#include <IceUtil/UUID.h>

#include <string>

namespace SenderSimulator {

// A sender's device session of the given Slice interface, answering the operations every device
// session shares alike: each is recorded, the pairing calls record the receiver's session, and
// the session stays enabled whatever the receiver asks.
template <typename Interface> class SessionPeer : public Interface, public Peer {
public:
    SessionPeer() : Peer(IceUtil::generateUUID()) {}

    std::string getSessionName(const Ice::Current& c) override { return hit(c), "SenderSimulator"; }
    std::string getSessionId(const Ice::Current& c) override { return hit(c), answerSessionId(c); }
    void enable(const Ice::Current& c) override { hit(c); }
    void disable(const Ice::Current& c) override { hit(c); }
    bool isEnabled(const Ice::Current& c) override { return hit(c), true; }
    void connectRemoteSession(const Ice::Identity& identity, const Ice::Current& c) override
    {
        paired(identity, c);
        hit(c);
    }
    void connectRemoteSessionAsProxy(const OrvCore::SessionIceIntfPrx& proxy, const Ice::Current& c) override
    {
        paired(proxy->ice_getIdentity(), c);
        hit(c);
    }
    void disconnectRemoteSession(const Ice::Current& c) override { hit(c); }
};

} // namespace SenderSimulator
