/*
 * Starts two Ice communicators in one process, both from the same base properties, and joins them
 * by TLS. The constructor brings up the listening side and stores the port it was given, because
 * add writes that port into each proxy. add registers the servant on the sender's adapter but
 * makes the proxy with the receiver's communicator, so a call through it goes over a TLS
 * connection.
 */
#include "TlsPair.h"

#include <IceSSL/IceSSL.h>

namespace Security {
namespace Testing {

namespace {

Ice::InitializationData baseData()
{
    Ice::InitializationData init;
    init.properties = Ice::createProperties();
    init.properties->setProperty("Ice.Plugin.IceSSL", "IceSSL:createIceSSL");
    init.properties->setProperty("Ice.Default.EncodingVersion", "1.0");
    init.properties->setProperty("Ice.Warn.Connections", "0");
    init.properties->setProperty("Ice.Warn.Dispatch", "0");
    init.properties->setProperty("IceSSL.VerifyPeer", "0");
    init.properties->setProperty("IceSSL.VerifyDepthMax", "0");
    init.properties->setProperty("IceSSL.CheckCertName", "0");
    init.properties->setProperty("Ice.Override.ConnectTimeout", "20000");
    // A refused handshake is the answer under test; a retry would ask again.
    init.properties->setProperty("Ice.RetryIntervals", "-1");
    return init;
}

} // namespace

TlsPair::TlsPair(const std::string& certFile, const std::string& keyFile, const std::string& trustedFile)
{
    Ice::InitializationData senderData = baseData();
    senderData.properties->setProperty("IceSSL.CertFile", certFile);
    senderData.properties->setProperty("IceSSL.KeyFile", keyFile);
    sender = Ice::initialize(senderData);
    Ice::InitializationData receiverData = baseData();
    if (!trustedFile.empty()) {
        receiverData.properties->setProperty("IceSSL.CAs", trustedFile);
    }
    receiver = Ice::initialize(receiverData);
    // Port 0 lets the system pick a free port, so several pairs can exist at once.
    adapter = sender->createObjectAdapterWithEndpoints("Sender", "ssl -h 127.0.0.1 -p 0");
    adapter->activate();
    const Ice::EndpointSeq endpoints = adapter->getEndpoints();
    // The ssl endpoint's info wraps that of the transport below it, and the port is found on that
    // inner level.
    const Ice::IPEndpointInfoPtr info = Ice::IPEndpointInfoPtr::dynamicCast(endpoints.front()->getInfo()->underlying);
    port = info->port;
}

TlsPair::~TlsPair()
{
    receiver->destroy();
    sender->destroy();
}

Ice::ObjectPrx TlsPair::add(const Ice::ObjectPtr& servant, const std::string& name, const std::string& host)
{
    adapter->add(servant, Ice::stringToIdentity(name));
    return receiver->stringToProxy(name + ":ssl -h " + host + " -p " + std::to_string(port));
}

} // namespace Testing
} // namespace Security
