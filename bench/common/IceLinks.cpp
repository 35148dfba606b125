#include "IceLinks.h"

#include "vessasocket/src/IceVessaSocket.h"

#include <cstdio>
#include <utility>

namespace BenchCommon {

using LegacyProtocol::Testing::TestPki;

std::string describeIceFailure(const Ice::Exception& ex)
{
    const std::string id = ex.ice_id();
    return id.compare(0, 2, "::") == 0 ? id.substr(2) : id;
}

IceLinks::IceLinks(const std::vector<IceProtocol>& protocols, Options options) : m_options(std::move(options))
{
    try {
        m_pki.reset(new TestPki);
        m_ca = m_pki->makeCa("ca", "Bench CA", TestPki::KeyType::EcP256);
        m_server = m_pki->makeLeaf("server", m_ca, "127.0.0.1", {"IP:127.0.0.1"}, TestPki::KeyType::EcP256);
        m_client = m_pki->makeLeaf("client", m_ca, "client", {"DNS:client"}, TestPki::KeyType::EcP256);
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "%s: no certificates for the TLS links: %s\n", m_options.program, ex.what());
        m_pki.reset();
    }
    Ice::registerIceVessaSocket(false);
    for (const IceProtocol& protocol : protocols) {
        m_byProtocol[protocol.name] = make(protocol);
    }
}

IceLinks::~IceLinks()
{
    for (auto& entry : m_byProtocol) {
        if (entry.second.client) {
            entry.second.client->destroy();
        }
        if (entry.second.server) {
            entry.second.server->destroy();
        }
    }
}

Ice::PropertiesPtr IceLinks::properties(const IceProtocol& protocol, const TestPki::Credential& identity) const
{
    Ice::PropertiesPtr p = Ice::createProperties();
    if (protocol.tls) {
        for (const auto& entry : TestPki::tlsProperties(m_ca, &identity)->getPropertiesForPrefix("")) {
            p->setProperty(entry.first, entry.second);
        }
    }
    if (protocol.plugin) {
        p->setProperty("Ice.Plugin.IceVessaSocket", "1");
    }
    p->setProperty("Ice.Default.EncodingVersion", "1.0");
    p->setProperty("Ice.Warn.Connections", "0");
    p->setProperty("Ice.ACM.Close", "0");
    p->setProperty("Ice.ACM.Heartbeat", "0");
    for (const auto& entry : m_options.properties) {
        p->setProperty(entry.first, entry.second);
    }
    return p;
}

IceLink IceLinks::make(const IceProtocol& protocol)
{
    IceLink l;
    if (protocol.tls && !m_pki) {
        l.failure = "no certificates";
        return l;
    }
    try {
        Ice::InitializationData init;
        init.properties = properties(protocol, m_server);
        l.server = Ice::initialize(init);
        init.properties = properties(protocol, m_client);
        l.client = Ice::initialize(init);
        Ice::ObjectAdapterPtr adapter =
            l.server->createObjectAdapterWithEndpoints("Bench", std::string(protocol.name) + " -h 127.0.0.1 -p 0");
        const Ice::Identity identity = Ice::stringToIdentity(m_options.identity);
        adapter->add(m_options.servant(), identity);
        adapter->activate();
        const std::string text = l.server->proxyToString(adapter->createProxy(identity));
        l.proxy = l.client->stringToProxy(text)->ice_invocationTimeout(m_options.callTimeoutMs);
        l.proxy->ice_ping();
    } catch (const Ice::Exception& ex) {
        l.failure = describeIceFailure(ex);
    }
    return l;
}

} // namespace BenchCommon
