#pragma once

#include "CertificateChain.h"
#include "CertificateStore.h"

#include <Ice/Communicator.h>
#include <IceSSL/Plugin.h>

#include <map>
#include <memory>
#include <string>

namespace Security {

// The TLS layer's own trust finding as a finding kind; TrustError::ChainTooLong has no row.
extern const std::map<IceSSL::TrustError, CertificateInfo::CertificateErrors> iceErrorMap;

// The connection's certificates as a chain, with the TLS layer's trust finding recorded on the
// leaf. Names come from the certificates' parsed subject, issuer and alternative names. A null
// info throws IceUtil::NullHandleException; a certificate that does not parse throws
// Utilities::Exception.
CertificateChain translateInfo(const IceSSL::ConnectionInfoPtr& info, const std::string& host,
                               IceSSL::TrustError trust);

// IceSSL's hook on every handshake: the store decides. Runs on the handshake's Ice thread.
class CertificateVerifier : public IceSSL::CertificateVerifier {
public:
    explicit CertificateVerifier(std::shared_ptr<CertificateStore> store);
    // Never throws: a chain that cannot be translated or decided is refused, with the reason logged.
    bool verify(const IceSSL::ConnectionInfoPtr& info) override;

    // Installs a verifier over store in the communicator's "IceSSL" plug-in. Throws
    // Utilities::Exception when the communicator has no IceSSL plug-in: TLS without the verifier
    // would trust every peer, since the TLS layer's own checks are switched off.
    static void install(const Ice::CommunicatorPtr& communicator, std::shared_ptr<CertificateStore> store);

private:
    std::shared_ptr<CertificateStore> m_store;
};

} // namespace Security
