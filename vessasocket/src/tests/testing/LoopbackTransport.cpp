/*
 * Moves bytes between in-memory sockets by appending them to the other end's inbox. A connect
 * builds the server end at once and queues it on the listener; an accept later gives that end its
 * handle. One mutex and one condition variable in g_state serve all sockets, so a change that a
 * blocked call waits for must notify. The constructor creates this state before installing the
 * calls, and the destructor deletes it after replacing them.
 */
#include "vessasocket/src/tests/testing/LoopbackTransport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <vector>

namespace VessaSocketTesting {

namespace {

// Bytes a connection holds for its reader before a sender has to wait.
const size_t inboxCapacity = 256 * 1024;
// Bounds every wait, so that a fault in the code under test fails a test instead of hanging it.
const std::chrono::seconds maxBlock(30);

// Once connected is set, peer is set too, so transfers follow it without a null check. Only a
// listener's backlog gets entries.
struct Socket {
    bool listener = false;
    bool closed = false;
    bool connected = false;
    sockaddr_in local = {};
    sockaddr_in peerAddress = {};
    std::shared_ptr<Socket> peer;
    std::deque<unsigned char> inbox;
    std::deque<std::shared_ptr<Socket>> backlog;
};
typedef std::shared_ptr<Socket> SocketPtr;

struct State {
    std::mutex mutex;
    // Accepts, senders and receivers wait here for different conditions, so changes use
    // notify_all; notify_one could wake only a thread whose condition is still false.
    std::condition_variable changed;
    std::map<vessaSocket_t, SocketPtr> sockets;
    std::map<int, SocketPtr> listeners;
    // Every socket ever made, so that the peers' mutual references can be broken at the end.
    std::vector<SocketPtr> all;
    uintptr_t nextHandle = 0x1000;
    int nextPort = 41000;
};

State* g_state = 0;

sockaddr_in loopback(int port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Handles run 0x1000, 0x1010, 0x1020 and so on. None is 0, which loopSocket and loopAccept return
// for failure, and none is reused, so a handle kept after its close does not reach a newer socket.
// The caller must hold the mutex.
vessaSocket_t add(State& s, const SocketPtr& socket)
{
    vessaSocket_t handle = reinterpret_cast<vessaSocket_t>(s.nextHandle);
    s.nextHandle += 0x10;
    s.sockets[handle] = socket;
    s.all.push_back(socket);
    return handle;
}

SocketPtr find(State& s, vessaSocket_t handle)
{
    std::map<vessaSocket_t, SocketPtr>::iterator i = s.sockets.find(handle);
    return i == s.sockets.end() || i->second->closed ? SocketPtr() : i->second;
}

// Lets go of the mutex while waiting, so callers must test the closed flags again afterwards.
// False means the time ran out.
bool waitUntil(std::unique_lock<std::mutex>& lock, State& s, const std::function<bool()>& ready)
{
    return s.changed.wait_for(lock, maxBlock, ready);
}

int loopInitialize(void)
{
    return 0;
}

int loopSetsockopt(int, const int*, int)
{
    return 0;
}

// Without an address, or with port 0, the socket takes the next port from 41000 up; a given IP
// address is kept either way. Only listeners claim their port, so a second listener on it gets 0
// and EADDRINUSE.
vessaSocket_t loopSocket(const struct sockaddr_in* local, const vessaSocketConfiguration* configuration)
{
    State& s = *g_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    SocketPtr socket = std::make_shared<Socket>();
    socket->listener = configuration->mode == VESSA_MODE_LISTENER;
    int port = local != 0 ? ntohs(local->sin_port) : 0;
    if (port == 0) {
        port = s.nextPort++;
    }
    if (socket->listener) {
        if (s.listeners.count(port) != 0) {
            errno = EADDRINUSE;
            return 0;
        }
        s.listeners[port] = socket;
    }
    socket->local = loopback(port);
    if (local != 0) {
        socket->local.sin_addr = local->sin_addr;
    }
    return add(s, socket);
}

int loopConnect(vessaSocket_t handle, const struct sockaddr_in* remote)
{
    State& s = *g_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    SocketPtr client = find(s, handle);
    if (!client) {
        return -1;
    }
    std::map<int, SocketPtr>::iterator listener = s.listeners.find(ntohs(remote->sin_port));
    if (listener == s.listeners.end()) {
        errno = ECONNREFUSED;
        return -1;
    }
    // The server end has no handle until it is accepted, but it is already linked, so the client
    // can send into its inbox straight away.
    SocketPtr server = std::make_shared<Socket>();
    server->local = listener->second->local;
    server->peerAddress = client->local;
    server->connected = true;
    client->peerAddress = *remote;
    client->connected = true;
    client->peer = server;
    server->peer = client;
    listener->second->backlog.push_back(server);
    s.changed.notify_all();
    return 0;
}

vessaSocket_t loopAccept(vessaSocket_t handle, struct sockaddr_in* peer, int flags)
{
    State& s = *g_state;
    std::unique_lock<std::mutex> lock(s.mutex);
    SocketPtr listener = find(s, handle);
    if (!listener || !listener->listener) {
        return 0;
    }
    if ((flags & VESSA_MSG_DONTWAIT) == 0) {
        waitUntil(lock, s, [&] { return listener->closed || !listener->backlog.empty(); });
    }
    if (listener->closed || listener->backlog.empty()) {
        return 0;
    }
    SocketPtr accepted = listener->backlog.front();
    listener->backlog.pop_front();
    if (peer != 0) {
        *peer = accepted->peerAddress;
    }
    return add(s, accepted);
}

// Queues data in pieces as room appears. With 262,000 of the 262,144 bytes taken, a 1,000-byte
// send queues 144. With VESSA_MSG_DONTWAIT it then returns 144, and a repeat fails with EAGAIN;
// without it, the call waits for the reader before queueing the other 856.
ssize_t loopSend(vessaSocket_t handle, const void* buffer, size_t length, int flags, const struct sockaddr_in*)
{
    State& s = *g_state;
    std::unique_lock<std::mutex> lock(s.mutex);
    SocketPtr socket = find(s, handle);
    if (!socket || !socket->connected) {
        return -1;
    }
    if (buffer == 0 || length > VESSA_MAX_SEND_LENGTH) {
        errno = EINVAL;
        return -1;
    }
    const unsigned char* data = static_cast<const unsigned char*>(buffer);
    size_t sent = 0;
    while (sent < length) {
        SocketPtr peer = socket->peer;
        if (socket->closed) {
            return sent > 0 ? static_cast<ssize_t>(sent) : -1;
        }
        if (peer->closed) {
            errno = EPIPE;
            return -1;
        }
        const size_t room = inboxCapacity - std::min(inboxCapacity, peer->inbox.size());
        if (room == 0) {
            if ((flags & VESSA_MSG_DONTWAIT) != 0) {
                if (sent > 0) {
                    break;
                }
                errno = EAGAIN;
                return -1;
            }
            if (!waitUntil(lock, s,
                           [&] { return socket->closed || peer->closed || peer->inbox.size() < inboxCapacity; })) {
                errno = ETIMEDOUT;
                return -1;
            }
            continue;
        }
        const size_t n = std::min(room, length - sent);
        peer->inbox.insert(peer->inbox.end(), data + sent, data + sent + n);
        sent += n;
        s.changed.notify_all();
    }
    return static_cast<ssize_t>(sent);
}

// Bytes already queued are still delivered after the peer has closed; the 0 that marks the end of
// the stream comes once the inbox is empty.
ssize_t loopRecv(vessaSocket_t handle, void* buffer, size_t length, int flags, struct sockaddr_in*)
{
    State& s = *g_state;
    std::unique_lock<std::mutex> lock(s.mutex);
    SocketPtr socket = find(s, handle);
    if (!socket || !socket->connected) {
        return -1;
    }
    if (socket->inbox.empty() && !socket->peer->closed) {
        if ((flags & VESSA_MSG_DONTWAIT) != 0) {
            errno = EAGAIN;
            return -1;
        }
        waitUntil(lock, s, [&] { return socket->closed || !socket->inbox.empty() || socket->peer->closed; });
    }
    // The order matters: closing this end fails the call even if bytes remain. Below, an empty
    // inbox means the end of the stream if the peer is closed, and otherwise a wait that ran out.
    if (socket->closed) {
        return -1;
    }
    if (socket->inbox.empty()) {
        return socket->peer->closed ? 0 : -1;
    }
    const size_t n = std::min(length, socket->inbox.size());
    std::copy(socket->inbox.begin(), socket->inbox.begin() + static_cast<std::ptrdiff_t>(n),
              static_cast<unsigned char*>(buffer));
    socket->inbox.erase(socket->inbox.begin(), socket->inbox.begin() + static_cast<std::ptrdiff_t>(n));
    s.changed.notify_all();
    return static_cast<ssize_t>(n);
}

// Sets the flag as well as dropping the handle, because blocked calls and the peer still hold the
// object and learn of the close from it.
int loopClose(vessaSocket_t handle)
{
    State& s = *g_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    SocketPtr socket = find(s, handle);
    if (!socket) {
        return -1;
    }
    socket->closed = true;
    if (socket->listener) {
        s.listeners.erase(ntohs(socket->local.sin_port));
        // Connections not yet accepted have no handle to close, so they are closed here; otherwise
        // their clients would block until the time limit.
        for (size_t i = 0; i < socket->backlog.size(); ++i) {
            socket->backlog[i]->closed = true;
        }
    }
    s.sockets.erase(handle);
    s.changed.notify_all();
    return 0;
}

int loopSockName(vessaSocket_t handle, struct sockaddr_in* address)
{
    State& s = *g_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    SocketPtr socket = find(s, handle);
    if (!socket) {
        return -1;
    }
    *address = socket->local;
    return 0;
}

int loopPeerName(vessaSocket_t handle, struct sockaddr_in* address)
{
    State& s = *g_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    SocketPtr socket = find(s, handle);
    if (!socket || !socket->connected) {
        return -1;
    }
    *address = socket->peerAddress;
    return 0;
}

// Filled by position, so the order must match the fields of TransportCalls.
const IceVessaSocket::TransportCalls loopbackCalls = {
    loopInitialize, loopInitialize, loopSetsockopt, loopSocket,   loopConnect, loopAccept,
    loopSend,       loopRecv,       loopSockName,   loopPeerName, loopClose,
};

} // namespace

LoopbackTransport::LoopbackTransport()
{
    g_state = new State;
    IceVessaSocket::replaceTransportCalls(&loopbackCalls);
}

LoopbackTransport::~LoopbackTransport()
{
    IceVessaSocket::replaceTransportCalls(0);
    // Connected ends own each other, and resetting one side breaks the cycle. A server end that
    // was never accepted is not in this list, but its client is.
    for (size_t i = 0; i < g_state->all.size(); ++i) {
        g_state->all[i]->peer.reset();
        g_state->all[i]->backlog.clear();
    }
    delete g_state;
    g_state = 0;
}

// Counts handles, so a connection still in a backlog adds only its client end.
int LoopbackTransport::openSockets() const
{
    std::lock_guard<std::mutex> lock(g_state->mutex);
    return static_cast<int>(g_state->sockets.size());
}

} // namespace VessaSocketTesting
