#include "TlsTestPeers.h"

#include <Ice/RegisterPlugins.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace Utilities {
namespace Testing {

TemporaryCertificate::TemporaryCertificate() : m_scratch("tls"), m_folder(m_scratch.path())
{
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                                "-subj /CN=127.0.0.1 -keyout '" +
                                m_folder + "/key.pem' -out '" + m_folder + "/cert.pem' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("openssl could not make a test certificate");
    }
}

TemporaryCertificate::~TemporaryCertificate() = default;

Ice::PropertiesPtr tlsProperties(const TemporaryCertificate* serverCertificate)
{
    static const bool registered = [] {
        Ice::registerIceSSL(true);
        return true;
    }();
    (void)registered;
    Ice::PropertiesPtr properties = Ice::createProperties();
    properties->setProperty("IceSSL.VerifyPeer", "0");
    if (serverCertificate != nullptr) {
        properties->setProperty("IceSSL.DefaultDir", serverCertificate->folder());
        properties->setProperty("IceSSL.CertFile", "cert.pem");
        properties->setProperty("IceSSL.KeyFile", "key.pem");
    }
    return properties;
}

bool PingServant::ice_invoke(const std::vector<Ice::Byte>&, std::vector<Ice::Byte>&, const Ice::Current&)
{
    return true;
}

} // namespace Testing
} // namespace Utilities
