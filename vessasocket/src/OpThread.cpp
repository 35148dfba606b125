#include "vessasocket/src/OpThread.h"

#include "vessasocket/src/TransportCalls.h"

#include <algorithm>
#include <cerrno>

namespace IceVessaSocket {

namespace {

// Smallest chunk a send is cut down to when the transport runs out of buffers.
const size_t minimumChunk = 1024;

// Ends a transfer loop that left without moving everything: a would-block returns what was moved,
// anything else is raised. A socket closed under the call reads as a lost connection whatever
// errno the library left.
size_t finishTransfer(const SocketHandlePtr& socket, size_t total)
{
    if (IceInternal::wouldBlock()) {
        return total;
    }
    if (socket->closed()) {
        throw Ice::ConnectionLostException(__FILE__, __LINE__, 0);
    }
    if (IceInternal::connectionLost()) {
        throw Ice::ConnectionLostException(__FILE__, __LINE__, IceInternal::getSocketErrno());
    }
    throw Ice::SocketException(__FILE__, __LINE__, IceInternal::getSocketErrno());
}

vessaSocket_t openHandle(const SocketHandlePtr& socket)
{
    const vessaSocket_t handle = socket->get();
    if (handle == 0) {
        throw Ice::ConnectionLostException(__FILE__, __LINE__, 0);
    }
    return handle;
}

} // namespace

OpThread::OpThread(const NativeInfoPtr& nativeInfo, const IceInternal::ReadyCallbackPtr& callback,
                   const SocketHandlePtr& socket, IceInternal::SocketOperation operation)
    : IceUtil::Thread(operation == IceInternal::SocketOperationRead ? "IceVessaSocket read" : "IceVessaSocket write"),
      m_nativeInfo(nativeInfo), m_callback(callback), m_socket(socket), m_operation(operation), m_destroyed(false),
      m_pending(false), m_buffer(0), m_length(0), m_done(0)
{
}

OpThread::~OpThread() {}

void OpThread::ready(bool flag)
{
    if (m_callback) {
        m_callback->ready(m_operation, flag);
    }
}

size_t OpThread::perform(Ice::Byte* data, size_t length)
{
    Lock lock(*this);
    if (m_pending) {
        return 0;
    }
    if (m_exception) {
        m_exception->ice_throw();
    }
    if (m_buffer != 0) {
        const size_t result = m_length;
        m_buffer = 0;
        m_length = 0;
        m_done = 0;
        return result;
    }
    const size_t n = impl(data, length, false);
    if (n >= length) {
        return n;
    }
    // The transport has nothing more just now, so the rest goes to the thread at once: reporting
    // ready here would only bring Ice back to find nothing and hand it over then, one more round
    // through its thread pool for every message that arrives or leaves in pieces.
    ready(false);
    m_buffer = data + n;
    m_done = 0;
    m_length = length - n;
    m_pending = true;
    notify();
    return n;
}

void OpThread::run()
{
    try {
        for (;;) {
            Ice::Byte* data;
            size_t remaining;
            {
                Lock lock(*this);
                while (!m_pending && !m_destroyed) {
                    wait();
                }
                if (m_destroyed) {
                    throw Ice::ConnectionLostException(__FILE__, __LINE__, 0);
                }
                data = m_buffer + m_done;
                remaining = m_length - m_done;
            }
            const size_t n = impl(data, remaining, true);
            Lock lock(*this);
            m_pending = false;
            m_done += n;
            m_length = m_done;
            ready(true);
        }
    } catch (const Ice::LocalException& ex) {
        Lock lock(*this);
        m_exception.reset(ex.ice_clone());
        if (m_pending) {
            ready(true);
        }
        m_pending = false;
    }
}

void OpThread::destroy()
{
    {
        Lock lock(*this);
        m_destroyed = true;
        notify();
    }
    getThreadControl().join();
}

WriteThread::WriteThread(const NativeInfoPtr& nativeInfo, const IceInternal::ReadyCallbackPtr& callback,
                         const SocketHandlePtr& socket)
    : OpThread(nativeInfo, callback, socket, IceInternal::SocketOperationWrite)
{
}

size_t WriteThread::impl(Ice::Byte* data, size_t length, bool block)
{
    if (length == 0) {
        return 0;
    }
    const int flags = block ? 0 : VESSA_MSG_DONTWAIT;
    size_t chunk = length;
    size_t total = 0;
    int interruptions = 0;
    while (total < length) {
        const vessaSocket_t handle = openHandle(socket());
        // Cleared first: a failure that leaves errno alone must not read as an earlier error.
        errno = 0;
        const ssize_t r = transport().send(handle, data + total, chunk, flags, 0);
        if (r > 0) {
            total += static_cast<size_t>(r);
            chunk = std::min(chunk, length - total);
            continue;
        }
        if (r == 0) {
            throw Ice::ConnectionLostException(__FILE__, __LINE__, 0);
        }
        if (IceInternal::interrupted() && ++interruptions <= maxInterruptedRetries) {
            continue;
        }
        if (IceInternal::noBuffers() && chunk > minimumChunk) {
            chunk /= 2;
            continue;
        }
        break;
    }
    if (total == length) {
        return total;
    }
    return finishTransfer(socket(), total);
}

ReadThread::ReadThread(const NativeInfoPtr& nativeInfo, const IceInternal::ReadyCallbackPtr& callback,
                       const SocketHandlePtr& socket)
    : OpThread(nativeInfo, callback, socket, IceInternal::SocketOperationRead)
{
}

size_t ReadThread::impl(Ice::Byte* data, size_t length, bool block)
{
    if (length == 0) {
        return 0;
    }
    int flags = block ? 0 : VESSA_MSG_DONTWAIT;
    size_t total = 0;
    int interruptions = 0;
    while (total < length) {
        const vessaSocket_t handle = openHandle(socket());
        errno = 0;
        const ssize_t r = transport().recv(handle, data + total, length - total, flags, 0);
        if (r > 0) {
            total += static_cast<size_t>(r);
            // Once data has come, what else is already queued is taken without waiting, so that
            // Ice parses as much as has arrived per wake.
            flags = VESSA_MSG_DONTWAIT;
            continue;
        }
        if (total > 0) {
            // The bytes already moved are Ice's; an end or an error that follows them is met
            // again, and raised, by the next call.
            return total;
        }
        if (r == 0) {
            throw Ice::ConnectionLostException(__FILE__, __LINE__, 0);
        }
        if (IceInternal::interrupted() && ++interruptions <= maxInterruptedRetries) {
            continue;
        }
        break;
    }
    if (total == length) {
        return total;
    }
    return finishTransfer(socket(), total);
}

} // namespace IceVessaSocket
