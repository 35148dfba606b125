#pragma once

#include "vessasocket/src/EndpointI.h"
#include "vessasocket/src/Instance.h"
#include "vessasocket/src/NativeInfo.h"

#include <Ice/Acceptor.h>
#include <Ice/LocalException.h>
#include <IceUtil/Monitor.h>
#include <IceUtil/Mutex.h>
#include <IceUtil/Thread.h>

#include <memory>
#include <string>

namespace IceVessaSocket {

// Blocks in the transport's accept for one listening socket and reports ready(read, true) to Ice
// when a connection waits. At most one accepted socket waits for Ice at a time: the next accept
// starts only after Ice has taken it. The monitor guards the waiting socket, the stored error and
// the destroyed flag; the ready callback is called with it held.
class AcceptThread : public IceUtil::Thread, private IceUtil::Monitor<IceUtil::Mutex> {
public:
    AcceptThread(const NativeInfoPtr& nativeInfo, const SocketHandlePtr& listener);
    virtual ~AcceptThread();

    virtual void run();

    // On an Ice thread after read readiness: the waiting socket, handed over to the caller. Raises
    // the accept error on every call after one, and Ice::SocketException when nothing waits
    // (which includes every call after destroy).
    SocketHandlePtr accept();

    // Closes a socket Ice has not taken and lets the thread end; does not wait for it.
    void destroy();

private:
    void ready(bool flag);
    IceInternal::ReadyCallbackPtr waitForCallback();

    const NativeInfoPtr m_nativeInfo;
    const SocketHandlePtr m_listener;
    std::unique_ptr<Ice::LocalException> m_exception;
    SocketHandlePtr m_accepted;
    bool m_destroyed;
};
typedef IceUtil::Handle<AcceptThread> AcceptThreadPtr;

// Listens on a transport socket for an object adapter's endpoint. The socket is created and bound
// by the constructor (Ice::SocketException on failure); listen() starts the accept thread and
// returns the endpoint to publish; close() closes the socket and joins the thread. Ice calls it
// from one thread at a time.
class Acceptor : public IceInternal::Acceptor, public NativeInfo {
public:
    Acceptor(const EndpointIPtr& endpoint, const InstancePtr& instance, const std::string& host, int port);
    virtual ~Acceptor();

    virtual IceInternal::NativeInfoPtr getNativeInfo();
    virtual void close();
    virtual IceInternal::EndpointIPtr listen();
    // A connected transceiver for the waiting socket. IceUtil::NullHandleException before listen;
    // Ice::SocketException after close or when nothing waits.
    virtual IceInternal::TransceiverPtr accept();
    virtual std::string protocol() const;
    virtual std::string toString() const;
    virtual std::string toDetailedString() const;

    int effectivePort() const;

private:
    EndpointIPtr m_endpoint;
    const InstancePtr m_instance;
    IceInternal::Address m_address;
    AcceptThreadPtr m_acceptThread;
};

} // namespace IceVessaSocket
