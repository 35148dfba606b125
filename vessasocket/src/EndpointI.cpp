#include "vessasocket/src/EndpointI.h"

#include "vessasocket/src/Acceptor.h"
#include "vessasocket/src/Connector.h"

#include <EndpointInfo.h>

#include <Ice/InputStream.h>
#include <Ice/LocalException.h>
#include <Ice/OutputStream.h>

#include <sstream>
#include <stdint.h>

namespace IceVessaSocket {

namespace {

// Ice's hash step in unsigned arithmetic, so that it never overflows a signed integer.
void mix(Ice::Int& hash, uint32_t value)
{
    hash = static_cast<Ice::Int>(static_cast<uint32_t>(hash) * 33u ^ value);
}

} // namespace

EndpointI::EndpointI(const InstancePtr& instance, const std::string& host, Ice::Int port, Ice::Int timeout,
                     const std::string& connectionId, bool compress)
    : IceInternal::IPEndpointI(instance, host, port, IceInternal::Address(), connectionId), m_instance(instance),
      m_timeout(timeout), m_compress(compress)
{
}

EndpointI::EndpointI(const InstancePtr& instance)
    : IceInternal::IPEndpointI(instance), m_instance(instance), m_timeout(instance->defaultTimeout()), m_compress(false)
{
}

namespace {

Ice::Int readTimeout(Ice::InputStream* stream)
{
    Ice::Int timeout;
    stream->read(timeout);
    return timeout;
}

bool readCompress(Ice::InputStream* stream)
{
    bool compress;
    stream->read(compress);
    return compress;
}

} // namespace

// The base reads host and port; the members follow in declaration order, timeout then compress,
// as the stream form has them.
EndpointI::EndpointI(const InstancePtr& instance, Ice::InputStream* stream)
    : IceInternal::IPEndpointI(instance, stream), m_instance(instance), m_timeout(readTimeout(stream)),
      m_compress(readCompress(stream))
{
}

void EndpointI::streamWriteImpl(Ice::OutputStream* stream) const
{
    IceInternal::IPEndpointI::streamWriteImpl(stream);
    stream->write(m_timeout);
    stream->write(m_compress);
}

Ice::EndpointInfoPtr EndpointI::getInfo() const ICE_NOEXCEPT
{
    IceInternal::EndpointIPtr self = const_cast<EndpointI*>(this);
    IceVessaSocket::EndpointInfoPtr info = new IceInternal::InfoI<IceVessaSocket::EndpointInfo>(self);
    fillEndpointInfo(info.get());
    return info;
}

Ice::Int EndpointI::timeout() const
{
    return m_timeout;
}

IceInternal::EndpointIPtr EndpointI::timeout(Ice::Int timeout) const
{
    if (timeout == m_timeout) {
        return const_cast<EndpointI*>(this);
    }
    return new EndpointI(m_instance, _host, _port, timeout, _connectionId, m_compress);
}

bool EndpointI::compress() const
{
    return m_compress;
}

IceInternal::EndpointIPtr EndpointI::compress(bool compress) const
{
    if (compress == m_compress) {
        return const_cast<EndpointI*>(this);
    }
    return new EndpointI(m_instance, _host, _port, m_timeout, _connectionId, compress);
}

bool EndpointI::datagram() const
{
    return false;
}

IceInternal::TransceiverPtr EndpointI::transceiver() const
{
    return 0;
}

IceInternal::AcceptorPtr EndpointI::acceptor(const std::string&) const
{
    return new Acceptor(const_cast<EndpointI*>(this), m_instance, _host, _port);
}

EndpointIPtr EndpointI::endpoint(const AcceptorPtr& acceptor) const
{
    if (!acceptor) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    const int port = acceptor->effectivePort();
    if (port == _port) {
        return const_cast<EndpointI*>(this);
    }
    return new EndpointI(m_instance, _host, port, m_timeout, _connectionId, m_compress);
}

std::string EndpointI::options() const
{
    std::ostringstream s;
    s << IceInternal::IPEndpointI::options();
    if (m_timeout == -1) {
        s << " -t infinite";
    } else {
        s << " -t " << m_timeout;
    }
    if (m_compress) {
        s << " -z";
    }
    return s.str();
}

bool EndpointI::operator==(const Ice::LocalObject& other) const
{
    const EndpointI* p = dynamic_cast<const EndpointI*>(&other);
    if (p == 0) {
        return false;
    }
    if (this == p) {
        return true;
    }
    if (!IceInternal::IPEndpointI::operator==(other)) {
        return false;
    }
    return m_timeout == p->m_timeout && m_compress == p->m_compress;
}

bool EndpointI::operator<(const Ice::LocalObject& other) const
{
    const EndpointI* p = dynamic_cast<const EndpointI*>(&other);
    if (p == 0) {
        const IceInternal::EndpointI* e = dynamic_cast<const IceInternal::EndpointI*>(&other);
        return e != 0 && type() < e->type();
    }
    if (this == p) {
        return false;
    }
    if (m_timeout != p->m_timeout) {
        return m_timeout < p->m_timeout;
    }
    if (m_compress != p->m_compress) {
        return !m_compress;
    }
    return IceInternal::IPEndpointI::operator<(other);
}

void EndpointI::hashInit(Ice::Int& hash) const
{
    IceInternal::IPEndpointI::hashInit(hash);
    mix(hash, static_cast<uint32_t>(m_timeout) * 0x9E3779B1u);
    mix(hash, m_compress ? 1u : 0u);
}

void EndpointI::fillEndpointInfo(Ice::IPEndpointInfo* info) const
{
    IceInternal::IPEndpointI::fillEndpointInfo(info);
    info->timeout = m_timeout;
    info->compress = m_compress;
}

bool EndpointI::checkOption(const std::string& option, const std::string& argument, const std::string& endpoint)
{
    if (IceInternal::IPEndpointI::checkOption(option, argument, endpoint)) {
        return true;
    }
    switch (option.size() > 1 ? option[1] : '\0') {
    case 't': {
        if (argument.empty()) {
            throw Ice::EndpointParseException(__FILE__, __LINE__,
                                              "no argument provided for -t option in endpoint " + endpoint);
        }
        Ice::Int timeout = -1;
        if (argument != "infinite") {
            std::istringstream in(argument);
            if (!(in >> timeout) || !in.eof() || timeout < 1) {
                throw Ice::EndpointParseException(__FILE__, __LINE__,
                                                  "invalid timeout value `" + argument + "' in endpoint " + endpoint);
            }
        }
        m_timeout = timeout;
        return true;
    }
    case 'z':
        if (!argument.empty()) {
            throw Ice::EndpointParseException(
                __FILE__, __LINE__, "unexpected argument `" + argument + "' provided for -z option in " + endpoint);
        }
        m_compress = true;
        return true;
    default:
        return false;
    }
}

IceInternal::ConnectorPtr EndpointI::createConnector(const IceInternal::Address& address,
                                                     const IceInternal::NetworkProxyPtr&) const
{
    // Connections over the transport never go through an Ice network proxy.
    return new Connector(m_instance, address, m_timeout, _connectionId);
}

IceInternal::IPEndpointIPtr EndpointI::createEndpoint(const std::string& host, int port,
                                                      const std::string& connectionId) const
{
    return new EndpointI(m_instance, host, port, m_timeout, connectionId, m_compress);
}

EndpointFactory::EndpointFactory(const InstancePtr& instance) : m_instance(instance) {}

EndpointFactory::~EndpointFactory() {}

const InstancePtr& EndpointFactory::instance() const
{
    if (!m_instance) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return m_instance;
}

Ice::Short EndpointFactory::type() const
{
    return instance()->type();
}

std::string EndpointFactory::protocol() const
{
    return instance()->protocol();
}

IceInternal::EndpointIPtr EndpointFactory::create(std::vector<std::string>& args, bool oaEndpoint) const
{
    IceInternal::IPEndpointIPtr endpoint = new EndpointI(instance());
    endpoint->initWithOptions(args, oaEndpoint);
    return endpoint;
}

IceInternal::EndpointIPtr EndpointFactory::read(Ice::InputStream* stream) const
{
    return new EndpointI(instance(), stream);
}

void EndpointFactory::destroy()
{
    m_instance = 0;
}

IceInternal::EndpointFactoryPtr EndpointFactory::clone(const IceInternal::ProtocolInstancePtr& other) const
{
    return new EndpointFactory(
        new Instance(instance()->communicator(), other->type(), other->protocol(), other->secure()));
}

} // namespace IceVessaSocket
