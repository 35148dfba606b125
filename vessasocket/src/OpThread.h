#pragma once

#include "vessasocket/src/NativeInfo.h"

#include <Ice/LocalException.h>
#include <IceUtil/Monitor.h>
#include <IceUtil/Mutex.h>
#include <IceUtil/Thread.h>

#include <memory>

namespace IceVessaSocket {

// One direction of a connection: Ice's threads call perform(), which first tries a transfer that
// returns at once; whatever of it the transport could not take or give yet is handed to this
// thread, which blocks in the transport and reports ready(true) to Ice when done. Ice then calls
// perform() again and collects the result, or the stored error. The monitor guards every field
// but the handles; the ready callback is called with it held, so it must not call back into this
// thread.
class OpThread : public IceUtil::Thread, private IceUtil::Monitor<IceUtil::Mutex> {
public:
    OpThread(const NativeInfoPtr& nativeInfo, const IceInternal::ReadyCallbackPtr& callback,
             const SocketHandlePtr& socket, IceInternal::SocketOperation operation);
    virtual ~OpThread();

    virtual void run();

    // Called by one Ice thread at a time. Returns the bytes transferred; when that is less than
    // length, the rest has been handed over (ready(false) reported) and later calls return 0
    // until the thread has reported ready(true). Raises the error the thread met, on every call
    // after it.
    size_t perform(Ice::Byte* data, size_t length);

    // Ends the thread: wakes it, and joins it. Returns once the thread has ended.
    void destroy();

protected:
    // One transfer: blocking, or returning at once with what could be moved (0 when nothing).
    // Raises Ice::ConnectionLostException when the peer has gone, Ice::SocketException otherwise.
    virtual size_t impl(Ice::Byte* data, size_t length, bool block) = 0;

    const SocketHandlePtr& socket() const { return m_socket; }

private:
    void ready(bool flag);

    const NativeInfoPtr m_nativeInfo;
    const IceInternal::ReadyCallbackPtr m_callback;
    const SocketHandlePtr m_socket;
    const IceInternal::SocketOperation m_operation;

    std::unique_ptr<Ice::LocalException> m_exception;
    bool m_destroyed;
    bool m_pending;
    Ice::Byte* m_buffer;
    size_t m_length;
    size_t m_done;
};
typedef IceUtil::Handle<OpThread> OpThreadPtr;

// Sends with the transport; a blocking transfer returns when everything is sent.
class WriteThread : public OpThread {
public:
    WriteThread(const NativeInfoPtr& nativeInfo, const IceInternal::ReadyCallbackPtr& callback,
                const SocketHandlePtr& socket);

protected:
    virtual size_t impl(Ice::Byte* data, size_t length, bool block);
};

// Receives with the transport; a blocking transfer waits for the first data only and then takes
// what else is already queued without waiting, so that Ice can parse what has arrived. Bytes
// received before an end or an error are returned first; the next call meets it.
class ReadThread : public OpThread {
public:
    ReadThread(const NativeInfoPtr& nativeInfo, const IceInternal::ReadyCallbackPtr& callback,
               const SocketHandlePtr& socket);

protected:
    virtual size_t impl(Ice::Byte* data, size_t length, bool block);
};

} // namespace IceVessaSocket
