#pragma once

#include "ISignatureVerifier.h"

namespace Security {

// The signature checks over the platform's trust evaluation. Stateless; any thread.
class SignatureVerifier : public ISignatureVerifier {
public:
    bool checkSelfSigned(const IceSSL::CertificatePtr& certificate) override;
    bool checkSignature(const IceSSL::CertificatePtr& certificate, const IceSSL::CertificatePtr& issuer) override;
};

} // namespace Security
