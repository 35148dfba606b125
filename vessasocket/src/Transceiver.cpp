/*
 * Runs one Ice connection over a socket whose calls block, by leaving those calls to helper
 * threads. For an outgoing connection, initialize first starts a connect thread, and its second
 * call collects the outcome; an accepted socket skips both steps. Either way startConnected then
 * starts one writer and one reader. From there write and read only move the buffer position by
 * what perform returned, and the operation they return tells Ice what to wait for. Teardown closes
 * the socket first and joins the threads after it.
 */
#include "vessasocket/src/Transceiver.h"

#include <Ice/Buffer.h>
#include <Ice/Connection.h>
#include <Ice/LocalException.h>

#include <algorithm>

namespace IceVessaSocket {

namespace {

// Once the connection runs, readiness is cleared only by the read and write threads, which hold
// Ice's own callback; everyone else reporting through the native info can only set it.
class ReadyCallbackI : public IceInternal::ReadyCallback {
public:
    explicit ReadyCallbackI(const IceInternal::ReadyCallbackPtr& wrapped) : m_wrapped(wrapped) {}

    virtual void ready(IceInternal::SocketOperation operation, bool value)
    {
        if (value && m_wrapped) {
            m_wrapped->ready(operation, value);
        }
    }

private:
    const IceInternal::ReadyCallbackPtr m_wrapped;
};

} // namespace

// std::min takes its arguments by reference, so the constant needs a definition here; before C++17
// the link can fail without it.
const size_t Transceiver::maxWriteChunk;

ConnectThread::ConnectThread(const NativeInfoPtr& nativeInfo, const SocketHandlePtr& socket,
                             const IceInternal::Address& address)
    : IceUtil::Thread("IceVessaSocket connect"), m_nativeInfo(nativeInfo), m_socket(socket), m_address(address)
{
}

ConnectThread::~ConnectThread() {}

void ConnectThread::run()
{
    try {
        // A connect reported as still in progress is reported as ready too: the transport's
        // connect blocks until its handshake has ended, and Ice learns the outcome from the
        // first transfer.
        doVessaConnect(m_socket, m_address);
    } catch (const Ice::LocalException& ex) {
        // Stored before readiness is reported below, so whoever reacts to the report finds the
        // error in place. The clone is needed because ex ends with this handler.
        IceUtil::Mutex::Lock lock(m_mutex);
        m_exception.reset(ex.ice_clone());
    }
    IceInternal::ReadyCallbackPtr callback = m_nativeInfo->readyCallback();
    if (callback) {
        callback->ready(IceInternal::SocketOperationConnect, true);
    }
}

void ConnectThread::connect()
{
    IceUtil::Mutex::Lock lock(m_mutex);
    if (m_exception) {
        // Throws with the error's own type and keeps the stored copy, so a further call raises it
        // again.
        m_exception->ice_throw();
    }
}

Transceiver::Transceiver(const InstancePtr& instance, const IceInternal::Address& address)
    : NativeInfo(createVessaSocket(address, false)), m_instance(instance), m_address(address), m_state(StateNeedConnect)
{
}

// The address stays unset: only the connect step uses it, and StateConnected skips that step.
Transceiver::Transceiver(const InstancePtr& instance, const SocketHandlePtr& socket)
    : NativeInfo(socket), m_instance(instance), m_state(StateConnected)
{
}

Transceiver::~Transceiver() {}

IceInternal::NativeInfoPtr Transceiver::getNativeInfo()
{
    return this;
}

IceInternal::SocketOperation Transceiver::initialize(IceInternal::Buffer&, IceInternal::Buffer&)
{
    if (m_state == StateNeedConnect) {
        m_connectThread = new ConnectThread(this, m_socket, m_address);
        m_connectThread->start();
        m_state = StateConnectPending;
        return IceInternal::SocketOperationConnect;
    }
    if (m_state == StateConnectPending) {
        // Outside Windows, Ice gives connect and write the same value, so this takes back the
        // connect thread's report. It has to happen before startConnected installs the filter,
        // which drops every false.
        ready(IceInternal::SocketOperationWrite, false);
        // The connect thread has reported, so it is ending; the join is short.
        m_connectThread->getThreadControl().join();
        // The member is cleared before connect() can throw, so that close() does not join the same
        // thread a second time after a failed connect.
        ConnectThreadPtr thread = m_connectThread;
        m_connectThread = 0;
        thread->connect();
        m_state = StateConnected;
    }
    return startConnected();
}

IceInternal::SocketOperation Transceiver::startConnected()
{
    m_description = vessaFdToString(m_socket);
    // Taken before the filter replaces it below: the two threads need Ice's own callback to be
    // able to clear readiness.
    const IceInternal::ReadyCallbackPtr callback = _readyCallback;
    m_writeThread = new WriteThread(this, callback, m_socket);
    m_writeThread->start();
    m_readThread = new ReadThread(this, callback, m_socket);
    m_readThread->start();
    // Both directions start as ready although nothing may have arrived: the first perform() tries
    // a transfer that returns at once and clears readiness itself if it falls short.
    ready(IceInternal::SocketOperationRead, true);
    ready(IceInternal::SocketOperationWrite, true);
    setReadyCallback(new ReadyCallbackI(callback));
    return IceInternal::SocketOperationNone;
}

IceInternal::SocketOperation Transceiver::closing(bool initiator, const Ice::LocalException&)
{
    // The initiator waits for the peer to close its end; the other side closes at once.
    return initiator ? IceInternal::SocketOperationRead : IceInternal::SocketOperationNone;
}

void Transceiver::close()
{
    // A helper thread may still be blocked in the transport on this socket, and the joins below
    // wait for it to come out.
    closeVessaSocketNoThrow(m_socket);
    // Still set only when the connection is closed before initialize has collected the connect
    // outcome.
    if (m_connectThread) {
        m_connectThread->getThreadControl().join();
        m_connectThread = 0;
    }
    if (m_readThread) {
        m_readThread->destroy();
        m_readThread = 0;
    }
    if (m_writeThread) {
        m_writeThread->destroy();
        m_writeThread = 0;
    }
}

IceInternal::SocketOperation Transceiver::write(IceInternal::Buffer& buffer)
{
    if (buffer.i == buffer.b.end()) {
        return IceInternal::SocketOperationNone;
    }
    if (!m_writeThread) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    // With 150000 bytes left, the pieces are 65536, 65536 and 18928. A piece taken in part still
    // advances the position; the loop ends when perform() returns 0 because the write thread has
    // the rest, and Ice is told to wait for write.
    while (buffer.i != buffer.b.end()) {
        const size_t remaining = static_cast<size_t>(buffer.b.end() - buffer.i);
        const size_t n = m_writeThread->perform(&*buffer.i, std::min(remaining, maxWriteChunk));
        if (n == 0) {
            break;
        }
        buffer.i += n;
    }
    return buffer.i == buffer.b.end() ? IceInternal::SocketOperationNone : IceInternal::SocketOperationWrite;
}

IceInternal::SocketOperation Transceiver::read(IceInternal::Buffer& buffer)
{
    if (buffer.i == buffer.b.end()) {
        return IceInternal::SocketOperationNone;
    }
    if (!m_readThread) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    const size_t remaining = static_cast<size_t>(buffer.b.end() - buffer.i);
    // One call without a loop, as the read need not fill the buffer: if 14 bytes are wanted and 10
    // come, the result is SocketOperationRead and the next call asks for 4. An error leaves the
    // position unchanged.
    buffer.i += m_readThread->perform(&*buffer.i, remaining);
    return buffer.i == buffer.b.end() ? IceInternal::SocketOperationNone : IceInternal::SocketOperationRead;
}

std::string Transceiver::protocol() const
{
    return m_instance->protocol();
}

std::string Transceiver::toString() const
{
    // Empty until startConnected has filled it in.
    return m_description;
}

std::string Transceiver::toDetailedString() const
{
    return m_description;
}

Ice::ConnectionInfoPtr Transceiver::getInfo() const
{
    Ice::TCPConnectionInfoPtr info = new Ice::TCPConnectionInfo();
    vessaFdToAddressAndPort(m_socket, info->localAddress, info->localPort, info->remoteAddress, info->remotePort);
    info->rcvSize = -1;
    info->sndSize = -1;
    return info;
}

// No message is refused for its size, since write splits large ones.
void Transceiver::checkSendSize(const IceInternal::Buffer&) {}

void Transceiver::setBufferSize(int, int) {}

} // namespace IceVessaSocket
