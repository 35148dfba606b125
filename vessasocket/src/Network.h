#pragma once

// The transport library's socket calls in Ice's error model. Every failure becomes an Ice local
// exception that carries the calling thread's errno as the library left it.
#include "transport/include/vessaSocket.h"

#include <Ice/Network.h>
#include <IceUtil/Mutex.h>
#include <IceUtil/Shared.h>

#include <string>

namespace IceVessaSocket {

// One transport socket, shared by the objects and threads that use it, closed exactly once: the
// library may hand a later socket the same handle value, so a second close could close a stranger.
// Every member is thread-safe. A handle that was closed reads as null from then on.
class SocketHandle : public IceUtil::Shared {
public:
    explicit SocketHandle(vessaSocket_t socket);
    virtual ~SocketHandle();

    // The socket, or null once closed. A caller that sees a non-null value may still find the
    // socket closed by another thread while it uses it; the library then fails the call.
    vessaSocket_t get() const;
    bool closed() const;

    // Closes the socket the first time; later calls do nothing. closeNoThrow leaves errno as it
    // was; close raises Ice::SocketException when the library refuses.
    void close();
    void closeNoThrow();

private:
    vessaSocket_t take();

    IceUtil::Mutex m_mutex;
    vessaSocket_t m_socket;
};
typedef IceUtil::Handle<SocketHandle> SocketHandlePtr;

// Upper bound of repeated calls after an interrupted call, so that an error number left over from
// an earlier failure can never repeat a call without end.
const int maxInterruptedRetries = 16;

// A transport socket for the address: a listener bound to it for a server, else a client socket
// bound to any local address. Raises Ice::SocketException when the library refuses (not started,
// stopped, out of sockets) or the address is not IPv4, which the transport cannot carry.
SocketHandlePtr createVessaSocket(const IceInternal::Address& address, bool server);

void closeVessaSocket(const SocketHandlePtr& socket);
void closeVessaSocketNoThrow(const SocketHandlePtr& socket);

// Blocks until the transport's handshake has completed or failed. True when connected, false
// when the library reports the connect as still in progress. Any other failure closes the socket
// and raises Ice::ConnectionRefusedException, Ice::ConnectFailedException or Ice::SocketException.
bool doVessaConnect(const SocketHandlePtr& socket, const IceInternal::Address& address);

// Blocks until a client's connection has completed its handshake; raises Ice::SocketException when
// the accept fails (the listener being closed included). The listener stays open.
SocketHandlePtr doVessaAccept(const SocketHandlePtr& listener);

// "<closed>" for a closed socket, else the local and remote address in Ice's form. A socket whose
// addresses cannot be read is closed and Ice::SocketException raised.
std::string vessaFdToString(const SocketHandlePtr& socket);

// The local address; a failure closes the socket and raises Ice::SocketException.
void vessaFdToLocalAddress(const SocketHandlePtr& socket, IceInternal::Address& address);

// The remote address; false when the socket has no peer. Other failures close the socket and raise
// Ice::SocketException.
bool vessaFdToRemoteAddress(const SocketHandlePtr& socket, IceInternal::Address& address);

// Texts and ports of both ends; empty texts and ports -1 for a closed socket or a missing peer.
void vessaFdToAddressAndPort(const SocketHandlePtr& socket, std::string& localAddress, int& localPort,
                             std::string& remoteAddress, int& remotePort);

} // namespace IceVessaSocket
