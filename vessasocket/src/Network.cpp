#include "vessasocket/src/Network.h"

#include "vessasocket/src/TransportCalls.h"

#include <Ice/LocalException.h>
#include <IceUtil/MutexPtrLock.h>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>

namespace IceVessaSocket {

namespace {

// The transport carries IPv4 only. An IPv6 address is never cut down to its first bytes: an
// IPv4-mapped address and the unspecified address have an IPv4 meaning, anything else is refused.
bool toIpv4(const IceInternal::Address& address, sockaddr_in& out)
{
    std::memset(&out, 0, sizeof(out));
    if (address.saStorage.ss_family == AF_INET) {
        out = address.saIn;
        return true;
    }
    if (address.saStorage.ss_family != AF_INET6) {
        return false;
    }
    const in6_addr& a6 = address.saIn6.sin6_addr;
    out.sin_family = AF_INET;
    out.sin_port = address.saIn6.sin6_port;
    if (IN6_IS_ADDR_V4MAPPED(&a6)) {
        std::memcpy(&out.sin_addr, &a6.s6_addr[12], 4);
        return true;
    }
    if (IN6_IS_ADDR_UNSPECIFIED(&a6)) {
        out.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    return false;
}

void fromIpv4(const sockaddr_in& in, IceInternal::Address& address)
{
    address = IceInternal::Address();
    address.saIn = in;
}

void closeKeepingErrno(const SocketHandlePtr& socket)
{
    const int saved = errno;
    socket->closeNoThrow();
    errno = saved;
}

void requireTransport()
{
    if (!transportLinked()) {
        Ice::SocketException ex(__FILE__, __LINE__, ENOSYS);
        throw ex;
    }
}

} // namespace

SocketHandle::SocketHandle(vessaSocket_t socket) : m_socket(socket) {}

SocketHandle::~SocketHandle() {}

vessaSocket_t SocketHandle::get() const
{
    IceUtil::Mutex::Lock lock(m_mutex);
    return m_socket;
}

bool SocketHandle::closed() const
{
    return get() == 0;
}

vessaSocket_t SocketHandle::take()
{
    IceUtil::Mutex::Lock lock(m_mutex);
    vessaSocket_t socket = m_socket;
    m_socket = 0;
    return socket;
}

void SocketHandle::close()
{
    vessaSocket_t socket = take();
    if (socket == 0) {
        return;
    }
    const int saved = errno;
    if (transport().close(socket) == -1) {
        throw Ice::SocketException(__FILE__, __LINE__, IceInternal::getSocketErrno());
    }
    errno = saved;
}

void SocketHandle::closeNoThrow()
{
    vessaSocket_t socket = take();
    if (socket == 0) {
        return;
    }
    const int saved = errno;
    transport().close(socket);
    errno = saved;
}

SocketHandlePtr createVessaSocket(const IceInternal::Address& address, bool server)
{
    sockaddr_in target;
    if (!toIpv4(address, target)) {
        throw Ice::SocketException(__FILE__, __LINE__, EAFNOSUPPORT);
    }
    requireTransport();
    vessaSocketConfiguration configuration;
    std::memset(&configuration, 0, sizeof(configuration));
    configuration.mode = server ? VESSA_MODE_LISTENER : VESSA_MODE_CLIENT;
    configuration.listenBacklog = 10;
    configuration.flags[0] = 1;
    configuration.flags[1] = 1;
    configuration.flags[2] = 1;
    configuration.mediaType = VESSA_MEDIA_DATA;
    errno = 0;
    vessaSocket_t socket = transport().socket(server ? &target : 0, &configuration);
    if (socket == 0) {
        throw Ice::SocketException(__FILE__, __LINE__, IceInternal::getSocketErrno());
    }
    return new SocketHandle(socket);
}

void closeVessaSocket(const SocketHandlePtr& socket)
{
    socket->close();
}

void closeVessaSocketNoThrow(const SocketHandlePtr& socket)
{
    if (socket) {
        socket->closeNoThrow();
    }
}

bool doVessaConnect(const SocketHandlePtr& socket, const IceInternal::Address& address)
{
    sockaddr_in remote;
    if (!toIpv4(address, remote)) {
        closeKeepingErrno(socket);
        throw Ice::SocketException(__FILE__, __LINE__, EAFNOSUPPORT);
    }
    for (int attempt = 0;; ++attempt) {
        const vessaSocket_t handle = socket->get();
        if (handle == 0) {
            throw Ice::ConnectFailedException(__FILE__, __LINE__, ECONNABORTED);
        }
        // Cleared first: a failure that leaves errno alone must not read as an earlier error.
        errno = 0;
        if (transport().connect(handle, &remote) >= 0) {
            return true;
        }
        if (!IceInternal::interrupted() || attempt >= maxInterruptedRetries) {
            break;
        }
    }
    if (IceInternal::connectInProgress()) {
        return false;
    }
    const int error = IceInternal::getSocketErrno();
    closeKeepingErrno(socket);
    if (IceInternal::connectionRefused()) {
        throw Ice::ConnectionRefusedException(__FILE__, __LINE__, error);
    }
    if (IceInternal::connectFailed()) {
        throw Ice::ConnectFailedException(__FILE__, __LINE__, error);
    }
    throw Ice::SocketException(__FILE__, __LINE__, error);
}

SocketHandlePtr doVessaAccept(const SocketHandlePtr& listener)
{
    for (int attempt = 0;; ++attempt) {
        const vessaSocket_t handle = listener->get();
        if (handle == 0) {
            throw Ice::SocketException(__FILE__, __LINE__, ECONNABORTED);
        }
        errno = 0;
        vessaSocket_t accepted = transport().accept(handle, 0, 0);
        if (accepted != 0) {
            return new SocketHandle(accepted);
        }
        if (!IceInternal::acceptInterrupted() || attempt >= maxInterruptedRetries || listener->closed()) {
            throw Ice::SocketException(__FILE__, __LINE__, IceInternal::getSocketErrno());
        }
    }
}

void vessaFdToLocalAddress(const SocketHandlePtr& socket, IceInternal::Address& address)
{
    sockaddr_in local;
    std::memset(&local, 0, sizeof(local));
    const vessaSocket_t handle = socket->get();
    errno = 0;
    if (handle == 0 || transport().sockName(handle, &local) == -1) {
        const int error = IceInternal::getSocketErrno();
        closeKeepingErrno(socket);
        throw Ice::SocketException(__FILE__, __LINE__, error);
    }
    fromIpv4(local, address);
}

bool vessaFdToRemoteAddress(const SocketHandlePtr& socket, IceInternal::Address& address)
{
    sockaddr_in remote;
    std::memset(&remote, 0, sizeof(remote));
    const vessaSocket_t handle = socket->get();
    if (handle == 0) {
        throw Ice::SocketException(__FILE__, __LINE__, ENOTCONN);
    }
    errno = 0;
    if (transport().peerName(handle, &remote) == -1) {
        // The library reports a socket without a peer without touching errno; a cleared errno
        // therefore counts as "no peer" as well as ENOTCONN does.
        if (errno == 0 || IceInternal::notConnected()) {
            return false;
        }
        const int error = IceInternal::getSocketErrno();
        closeKeepingErrno(socket);
        throw Ice::SocketException(__FILE__, __LINE__, error);
    }
    fromIpv4(remote, address);
    return true;
}

std::string vessaFdToString(const SocketHandlePtr& socket)
{
    if (!socket || socket->closed()) {
        return "<closed>";
    }
    IceInternal::Address local;
    IceInternal::Address remote;
    vessaFdToLocalAddress(socket, local);
    const bool peer = vessaFdToRemoteAddress(socket, remote);
    return IceInternal::addressesToString(local, remote, peer);
}

void vessaFdToAddressAndPort(const SocketHandlePtr& socket, std::string& localAddress, int& localPort,
                             std::string& remoteAddress, int& remotePort)
{
    localAddress.clear();
    remoteAddress.clear();
    localPort = -1;
    remotePort = -1;
    if (!socket || socket->closed()) {
        return;
    }
    IceInternal::Address local;
    vessaFdToLocalAddress(socket, local);
    IceInternal::addrToAddressAndPort(local, localAddress, localPort);
    IceInternal::Address remote;
    if (vessaFdToRemoteAddress(socket, remote)) {
        IceInternal::addrToAddressAndPort(remote, remoteAddress, remotePort);
    }
}

} // namespace IceVessaSocket
