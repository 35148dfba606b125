#include "CertificateStoreTrustCheck.h"

#include "receiver/connection/IceFacade.h"
#include "receiver/security/CertificateStore.h"
#include "receiver/security/CertificateVerifier.h"
#include "utilities/Log/LogStream.h"

#include <Ice/Ice.h>
#include <IceSSL/ConnectionInfo.h>
#include <IceSSL/Plugin.h>
#include <IceUtil/UUID.h>

#include <exception>

namespace Receiver {

namespace {

std::string where(const std::string& host, unsigned int port)
{
    return host + ":" + std::to_string(port);
}

// Closes the check's own connection however the check ends.
class ConnectionCloser {
public:
    explicit ConnectionCloser(Ice::ConnectionPtr connection) : m_connection(std::move(connection)) {}
    ~ConnectionCloser()
    {
        try {
            m_connection->close(Ice::ConnectionCloseGracefully);
        } catch (...) {
            // A connection that is already gone needs no closing.
        }
    }
    ConnectionCloser(const ConnectionCloser&) = delete;
    ConnectionCloser& operator=(const ConnectionCloser&) = delete;

private:
    Ice::ConnectionPtr m_connection;
};

} // namespace

bool CertificateStoreTrustCheck::isSenderTrusted(const std::string& host, unsigned int port)
{
    try {
        return check(host, port);
    } catch (const Ice::SecurityException& e) {
        LOG_WARN("the certificate of the sender at " << where(host, port) << " was refused: " << e.what());
    } catch (const Ice::Exception& e) {
        LOG_WARN("the sender at " << where(host, port) << " could not be checked: " << e.what());
    } catch (const std::exception& e) {
        LOG_WARN("the sender at " << where(host, port) << " could not be checked: " << e.what());
    } catch (...) {
        LOG_WARN("the sender at " << where(host, port) << " could not be checked: unknown exception");
    }
    return false;
}

bool CertificateStoreTrustCheck::check(const std::string& host, unsigned int port)
{
    IceFacade* facade = IceFacade::Instance();
    const Ice::CommunicatorPtr communicator = facade->communicator();
    const std::shared_ptr<Security::CertificateStore> store = facade->certificateStore();
    if (!communicator || !store) {
        LOG_ERROR("no communicator or certificate store to check the sender at " << where(host, port));
        return false;
    }
    const std::string proxyText = facade->generateProxyString(host, port);
    const Ice::ObjectPrx base = proxyText.empty() ? Ice::ObjectPrx() : communicator->stringToProxy(proxyText);
    if (!base) {
        LOG_ERROR("no proxy to check the sender at " << where(host, port));
        return false;
    }
    // A connection of its own: a connection made before the sender restarted would carry the
    // handshake with the sender that was there then.
    const Ice::ObjectPrx fresh = base->ice_connectionId(IceUtil::generateUUID())->ice_timeout(IceFacade::dialTimeMs());
    const Ice::ConnectionPtr connection = fresh->ice_getConnection();
    if (!connection) {
        LOG_ERROR("the sender at " << where(host, port) << " gave no connection to check");
        return false;
    }
    ConnectionCloser closer(connection);
    const IceSSL::ConnectionInfoPtr info = IceSSL::ConnectionInfoPtr::dynamicCast(connection->getInfo());
    if (!info) {
        LOG_ERROR("the sender at " << where(host, port) << " was not reached over TLS");
        return false;
    }
    const Security::CertificateChain chain =
        Security::translateInfo(info, IceSSL::getHost(info), IceSSL::getTrustError(info));
    const std::optional<bool> decision = store->knownDecision(chain);
    if (!decision) {
        LOG_ERROR("the certificate store never judged the certificate of the sender at " << where(host, port));
        return false;
    }
    if (!*decision) {
        LOG_WARN("the certificate of the sender at " << where(host, port) << " is refused by the store");
    }
    return *decision;
}

} // namespace Receiver
