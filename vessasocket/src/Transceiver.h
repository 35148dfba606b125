#pragma once

#include "vessasocket/src/Instance.h"
#include "vessasocket/src/NativeInfo.h"
#include "vessasocket/src/OpThread.h"

#include <Ice/Transceiver.h>

#include <memory>
#include <string>

namespace IceVessaSocket {

// Makes the outgoing connection of a transceiver: blocks in the transport's connect, keeps the
// error if it fails, and in every case reports ready(connect, true) to Ice at the end.
class ConnectThread : public IceUtil::Thread {
public:
    ConnectThread(const NativeInfoPtr& nativeInfo, const SocketHandlePtr& socket, const IceInternal::Address& address);
    virtual ~ConnectThread();

    virtual void run();

    // Raises the stored connect error, if any. Call after the thread has reported.
    void connect();

private:
    const NativeInfoPtr m_nativeInfo;
    const SocketHandlePtr m_socket;
    const IceInternal::Address m_address;
    IceUtil::Mutex m_mutex;
    std::unique_ptr<Ice::LocalException> m_exception;
};
typedef IceUtil::Handle<ConnectThread> ConnectThreadPtr;

// Moves the bytes of one Ice connection over one transport socket. Ice calls initialize, read,
// write, closing and close from its thread pool, one at a time per connection; the blocking
// transport calls run on a connect thread (outgoing connections, while connecting) and on one
// read and one write thread, which report readiness through the ready callback Ice installed on
// this native info. close() ends and joins every thread.
class Transceiver : public IceInternal::Transceiver, public NativeInfo {
public:
    // An outgoing connection: creates the client socket now (Ice::SocketException when the
    // transport refuses); the connection is made by initialize.
    Transceiver(const InstancePtr& instance, const IceInternal::Address& address);
    // An accepted, connected socket; ownership passes to the transceiver.
    Transceiver(const InstancePtr& instance, const SocketHandlePtr& socket);
    virtual ~Transceiver();

    virtual IceInternal::NativeInfoPtr getNativeInfo();
    virtual IceInternal::SocketOperation initialize(IceInternal::Buffer& readBuffer, IceInternal::Buffer& writeBuffer);
    virtual IceInternal::SocketOperation closing(bool initiator, const Ice::LocalException& reason);
    virtual void close();
    virtual IceInternal::SocketOperation write(IceInternal::Buffer& buffer);
    virtual IceInternal::SocketOperation read(IceInternal::Buffer& buffer);
    virtual std::string protocol() const;
    virtual std::string toString() const;
    virtual std::string toDetailedString() const;
    virtual Ice::ConnectionInfoPtr getInfo() const;
    virtual void checkSendSize(const IceInternal::Buffer& buffer);
    virtual void setBufferSize(int receiveSize, int sendSize);

    // Largest piece of a message one write hands to the transport.
    static const size_t maxWriteChunk = 65536;

private:
    enum State { StateNeedConnect = 0, StateConnectPending = 1, StateConnected = 2 };

    IceInternal::SocketOperation startConnected();

    const InstancePtr m_instance;
    const IceInternal::Address m_address;
    State m_state;
    std::string m_description;
    ConnectThreadPtr m_connectThread;
    OpThreadPtr m_writeThread;
    OpThreadPtr m_readThread;
};
typedef IceUtil::Handle<Transceiver> TransceiverPtr;

} // namespace IceVessaSocket
