#pragma once

#include "vessasocket/src/Instance.h"

#include <Ice/EndpointFactory.h>
#include <Ice/IPEndpointI.h>

#include <string>
#include <vector>

namespace IceVessaSocket {

class Acceptor;
typedef IceUtil::Handle<Acceptor> AcceptorPtr;

class EndpointI;
typedef IceUtil::Handle<EndpointI> EndpointIPtr;

// An endpoint of the transport: Ice's IP endpoint (host, port, source address, connection id)
// with a connection timeout in milliseconds (-1 infinite) and a compression flag. Immutable;
// made by the factory from text or a stream. Parse errors raise Ice::EndpointParseException,
// short streams Ice's unmarshalling exception.
class EndpointI : public IceInternal::IPEndpointI {
public:
    EndpointI(const InstancePtr& instance, const std::string& host, Ice::Int port, Ice::Int timeout,
              const std::string& connectionId, bool compress);
    explicit EndpointI(const InstancePtr& instance);
    EndpointI(const InstancePtr& instance, Ice::InputStream* stream);

    virtual void streamWriteImpl(Ice::OutputStream* stream) const;
    virtual Ice::EndpointInfoPtr getInfo() const ICE_NOEXCEPT;

    virtual Ice::Int timeout() const;
    virtual IceInternal::EndpointIPtr timeout(Ice::Int timeout) const;
    virtual bool compress() const;
    virtual IceInternal::EndpointIPtr compress(bool compress) const;
    virtual bool datagram() const;

    virtual IceInternal::TransceiverPtr transceiver() const;
    virtual IceInternal::AcceptorPtr acceptor(const std::string& adapterName) const;
    virtual std::string options() const;

    virtual bool operator==(const Ice::LocalObject& other) const;
    virtual bool operator<(const Ice::LocalObject& other) const;

    // The endpoint an adapter publishes once the acceptor listens: this one when the acceptor's
    // port is this endpoint's, else a copy with that port. Throws IceUtil::NullHandleException
    // for a null acceptor.
    EndpointIPtr endpoint(const AcceptorPtr& acceptor) const;

    using IceInternal::IPEndpointI::connectionId;

protected:
    virtual void hashInit(Ice::Int& hash) const;
    virtual void fillEndpointInfo(Ice::IPEndpointInfo* info) const;
    virtual bool checkOption(const std::string& option, const std::string& argument, const std::string& endpoint);

    virtual IceInternal::ConnectorPtr createConnector(const IceInternal::Address& address,
                                                      const IceInternal::NetworkProxyPtr& proxy) const;
    virtual IceInternal::IPEndpointIPtr createEndpoint(const std::string& host, int port,
                                                       const std::string& connectionId) const;

private:
    const InstancePtr m_instance;
    // Set only while the endpoint is parsed from text.
    Ice::Int m_timeout;
    bool m_compress;
};

// Makes the transport's endpoints for one protocol instance. Ice calls it from any thread; after
// destroy, type, protocol and clone throw IceUtil::NullHandleException.
class EndpointFactory : public IceInternal::EndpointFactory {
public:
    explicit EndpointFactory(const InstancePtr& instance);
    virtual ~EndpointFactory();

    virtual Ice::Short type() const;
    virtual std::string protocol() const;
    virtual IceInternal::EndpointIPtr create(std::vector<std::string>& args, bool oaEndpoint) const;
    virtual IceInternal::EndpointIPtr read(Ice::InputStream* stream) const;
    virtual void destroy();

    // A factory for another protocol instance over the same transport: Ice's SSL layer asks for
    // one to put a "vessasocket" endpoint beneath "vessassl" and "vessatls".
    virtual IceInternal::EndpointFactoryPtr clone(const IceInternal::ProtocolInstancePtr& instance) const;

private:
    const InstancePtr& instance() const;

    InstancePtr m_instance;
};

} // namespace IceVessaSocket
