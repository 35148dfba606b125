#pragma once

#include <ClipboardProxyIceIntf.h>

#include <Ice/Connection.h>
#include <Ice/Current.h>
#include <Ice/Identity.h>

#include <mutex>

// The one peer of a clipboard proxy endpoint, as the peer's registerClient names it; the
// endpoint's servant hands every registerClient here and sends its own calls to peer().
//
// A registration is accepted only over the session's connection: the one given at construction,
// or, without one, the connection the first accepted registration came over. A later
// registration replaces the peer only over that same connection, so a client that merely learnt
// the endpoint's proxy text cannot take the clipboard over. Once a connection bound by a first
// registration has closed, the next registration binds afresh. A request without a connection
// (collocated) or naming an empty identity is refused.
//
// Called on Ice server threads, several at once; guarded by its own mutex.
class ClipboardPeerRegistration {
public:
    explicit ClipboardPeerRegistration(Ice::ConnectionPtr sessionConnection = Ice::ConnectionPtr());

    // Throws Ice::UnknownException whose text gives the reason for a refused registration, so a
    // twoway caller learns of it; the refusal is logged at ERROR. The peer stays as it was.
    void registerClient(const Ice::Identity& client, const Ice::Current& current);

    // A oneway proxy of the registered peer over its connection; null before the first
    // accepted registration.
    OrvClipboard::ClipboardProxyIceIntfPrx peer() const;

private:
    [[noreturn]] static void refuse(const Ice::Identity& client, const char* reason);
    static bool isClosed(const Ice::ConnectionPtr& connection);

    mutable std::mutex m_mutex;
    const bool m_fixed;
    Ice::ConnectionPtr m_connection;
    OrvClipboard::ClipboardProxyIceIntfPrx m_peer;
};
