/*
 * Turns a blocking transport accept into the readiness reports that Ice's thread pool expects.
 * Acceptor::listen starts an AcceptThread, which accepts one socket, parks it in m_accepted and
 * reports ready; Ice then calls Acceptor::accept, which takes the socket, wraps it in a
 * Transceiver and wakes the thread for the next one. An accept error is stored and thrown on the
 * Ice side. close() ends the thread and waits for it.
 */
#include "vessasocket/src/Acceptor.h"

#include "vessasocket/src/Transceiver.h"

#include <IceUtil/StringUtil.h>
#include <IceUtil/Time.h>

#include <cerrno>

namespace IceVessaSocket {

namespace {

// Ice installs the acceptor's ready callback right after listen() returns; a connection that
// completes its handshake before that waits in these steps, ending when the callback appears or
// the acceptor closes.
const IceUtil::Time callbackPollInterval = IceUtil::Time::milliSeconds(5);
// 2000 steps of 5 ms bound the wait at about 10 seconds when nothing wakes it early.
const int callbackPollLimit = 2000;

} // namespace

AcceptThread::AcceptThread(const NativeInfoPtr& nativeInfo, const SocketHandlePtr& listener)
    : IceUtil::Thread("IceVessaSocket accept"), m_nativeInfo(nativeInfo), m_listener(listener), m_destroyed(false)
{
}

AcceptThread::~AcceptThread() {}

// Call with the monitor locked. timedWait gives the lock up while it sleeps, so destroy() can get
// in and end the wait; the result may be null.
IceInternal::ReadyCallbackPtr AcceptThread::waitForCallback()
{
    IceInternal::ReadyCallbackPtr callback = m_nativeInfo->readyCallback();
    for (int i = 0; !callback && !m_destroyed && i < callbackPollLimit; ++i) {
        timedWait(callbackPollInterval);
        callback = m_nativeInfo->readyCallback();
    }
    return callback;
}

void AcceptThread::ready(bool flag)
{
    IceInternal::ReadyCallbackPtr callback = waitForCallback();
    if (callback) {
        callback->ready(IceInternal::SocketOperationRead, flag);
    }
}

void AcceptThread::run()
{
    try {
        for (;;) {
            {
                Lock lock(*this);
                // Waits in a loop because a wakeup proves nothing: the slot must be empty before
                // the next accept.
                while (m_accepted && !m_destroyed) {
                    wait();
                }
                if (m_destroyed) {
                    ready(true);
                    return;
                }
            }
            // Runs without the lock, since it may block for long and accept() and destroy() need
            // the monitor meanwhile.
            SocketHandlePtr accepted = doVessaAccept(m_listener);
            Lock lock(*this);
            if (m_destroyed) {
                // Ice will never take it; it must not outlive the acceptor.
                accepted->closeNoThrow();
                ready(true);
                return;
            }
            m_accepted = accepted;
            ready(true);
        }
    } catch (const Ice::LocalException& ex) {
        Lock lock(*this);
        // The exception dies with this handler, so a clone is kept for accept() to throw. The
        // thread ends here and accepts nothing more.
        m_exception.reset(ex.ice_clone());
        ready(true);
    }
}

SocketHandlePtr AcceptThread::accept()
{
    Lock lock(*this);
    // Readiness is withdrawn before the slot is emptied. Both happen under the lock, so the
    // thread's next ready(true) cannot come first and be cancelled.
    ready(false);
    if (m_exception) {
        m_exception->ice_throw();
    }
    if (!m_accepted) {
        // The destroyed thread's last readiness report, or a spurious one: there is no socket to
        // hand over, and a transceiver without one would fail later in a worse place.
        throw Ice::SocketException(__FILE__, __LINE__, m_destroyed ? ECONNABORTED : EAGAIN);
    }
    SocketHandlePtr accepted = m_accepted;
    m_accepted = 0;
    notify();
    return accepted;
}

void AcceptThread::destroy()
{
    Lock lock(*this);
    if (m_accepted) {
        m_accepted->closeNoThrow();
        m_accepted = 0;
    }
    // Set under the lock, then signalled, so a thread about to wait either sees the flag or gets
    // the wakeup.
    m_destroyed = true;
    notifyAll();
}

Acceptor::Acceptor(const EndpointIPtr& endpoint, const InstancePtr& instance, const std::string& host, int port)
    : NativeInfo(0), m_endpoint(endpoint), m_instance(instance),
      m_address(IceInternal::getAddressForServer(host, port, instance->protocolSupport(), instance->preferIPv6(), true))
{
    m_socket = createVessaSocket(m_address, true);
}

Acceptor::~Acceptor() {}

IceInternal::NativeInfoPtr Acceptor::getNativeInfo()
{
    return this;
}

void Acceptor::close()
{
    // The listener is closed before the join because destroy() wakes only waits on the monitor,
    // not a thread inside doVessaAccept.
    closeVessaSocketNoThrow(m_socket);
    if (m_acceptThread) {
        m_acceptThread->destroy();
        m_acceptThread->getThreadControl().join();
        // Breaks the cycle of handles: the thread refers to this acceptor and the acceptor to the
        // thread.
        m_acceptThread = 0;
    }
}

IceInternal::EndpointIPtr Acceptor::listen()
{
    // The address is taken from the socket before the endpoint is built, so that toString and
    // effectivePort report it from then on.
    vessaFdToLocalAddress(m_socket, m_address);
    m_acceptThread = new AcceptThread(this, m_socket);
    m_acceptThread->start();
    m_endpoint = m_endpoint->endpoint(this);
    return m_endpoint;
}

IceInternal::TransceiverPtr Acceptor::accept()
{
    // Without a thread, the socket's state tells a closed acceptor from one that never listened.
    if (!m_acceptThread) {
        if (m_socket && m_socket->closed()) {
            throw Ice::SocketException(__FILE__, __LINE__, ECONNABORTED);
        }
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return new Transceiver(m_instance, m_acceptThread->accept());
}

std::string Acceptor::protocol() const
{
    return m_instance->protocol();
}

std::string Acceptor::toString() const
{
    return IceInternal::addrToString(m_address);
}

std::string Acceptor::toDetailedString() const
{
    std::string s = "local address = " + toString();
    const std::vector<std::string> interfaces = IceInternal::getHostsForEndpointExpand(
        IceInternal::inetAddrToString(m_address), m_instance->protocolSupport(), true);
    if (!interfaces.empty()) {
        s += "\nlocal interfaces = " + IceUtilInternal::joinString(interfaces, ", ");
    }
    return s;
}

int Acceptor::effectivePort() const
{
    return IceInternal::getPort(m_address);
}

} // namespace IceVessaSocket
