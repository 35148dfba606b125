#pragma once

#include "receiver/connection/contract/ISenderProxy.h"

#include <ISenderIntf.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The connection's handle on the sender's main interface (Sender::ISenderIntf): a oneway and a
// twoway copy of one proxy, and the sender's operations on them.
//
// Every proxy made here (the main proxy itself, each object the sender returns and every entry of
// its service dictionary) is rewritten before use: each endpoint's host and port become the ones
// the user dialled, the connection's time-out is applied as the invocation time-out (so no two-way
// call waits longer for a sender that stops answering) and as the endpoint time-out, and only
// secure endpoints (TLS, or the accelerated transport's TLS) are kept. A plain endpoint ("tcp",
// "udp", an unknown protocol) or one that still names another address is dropped and logged at
// WARN; a proxy left without an endpoint is refused with Ice::NoEndpointException, so nothing is
// ever followed in plain text or to an address the sender chose. A refused entry of the service
// dictionary is left out of it.
//
// Threads: any. The two proxies and the accelerated-transport flag are guarded by a mutex that is
// never held across a remote call; each operation takes a copy of the proxy it needs. close and
// switchToVessa are serialised with each other. An operation racing a close either completes on
// the old connection or fails with IceUtil::NullHandleException, as after the close.
class SenderProxy : public ISenderProxy {
public:
    // proxy: the sender's interface from authentication; host and port as dialled; timeout in
    // milliseconds, the connection network's. A null or unusable proxy fails the constructor
    // (IceUtil::NullHandleException, Ice::NoEndpointException); a host that is not a host name or
    // address fails with Utilities::Exception.
    SenderProxy(const Sender::ISenderIntfPrx& proxy, std::string host, unsigned int port, std::uint32_t timeout);
    // Closes gracefully; never throws.
    ~SenderProxy() override;

    SenderProxy(const SenderProxy&) = delete;
    SenderProxy& operator=(const SenderProxy&) = delete;

    void sync() override;
    void ping() override;
    void close(bool forceful) override;
    void connectionComplete() override;
    void setSyncTimeout(unsigned int milliseconds) override;
    std::string getTransportCapabilities() override;
    int getSyncTimeout() override;
    Ice::ObjectPrx getSenderDisplay() override;
    Ice::ObjectPrx getLens() override;
    Ice::ObjectPrx getCodecIntf() override;
    Ice::ObjectPrx getStreamControl() override;
    Ice::ObjectPrx getSenderDeviceFactory() override;
    ServiceMap services() override;
    Ice::ObjectPrx rawTwowayProxy() override;
    // registerReceiverForVessaUdp once the connection runs on the accelerated transport.
    void registerReceiver(const Ice::Identity& identity) override;
    Ice::ConnectionPtr connection() override;
    std::string getVordaVersion() override;
    std::string getVordaOs() override;
    std::string getVordaArch() override;
    std::string getVordaModel() override;
    Ice::CommunicatorPtr communicator() override;
    // Asks the sender for its accelerated-transport interface, closes the current connection
    // gracefully and takes the new interface, rewritten as every other proxy. A failure of the
    // request leaves the object unchanged; a refused new proxy leaves it closed.
    void switchToVessa() override;

    const std::string& host() const { return m_host; }
    unsigned int port() const { return m_port; }
    std::uint32_t timeout() const { return m_timeout; }
    bool isOnVessa() const;

private:
    Sender::ISenderIntfPrx twoway() const;
    Sender::ISenderIntfPrx oneway() const;
    void initializeProxies(const Sender::ISenderIntfPrx& proxy);
    void closeProxies(bool forceful);
    Ice::ObjectPrx configurePrx(const Ice::ObjectPrx& objectProxy) const;

    const std::string m_host;
    const unsigned int m_port;
    const std::uint32_t m_timeout;

    std::mutex m_lifecycleMutex;
    mutable std::mutex m_mutex;
    Sender::ISenderIntfPrx m_twowayPrx;
    Sender::ISenderIntfPrx m_onewayPrx;
    bool m_vessaUdp = false;
};
