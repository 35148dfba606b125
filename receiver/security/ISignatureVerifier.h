#pragma once

#include <IceSSL/Plugin.h>

#include <memory>

namespace Security {

// Signature checks of the chain checks. Any thread; a null certificate throws
// IceUtil::NullHandleException.
class ISignatureVerifier {
public:
    virtual ~ISignatureVerifier() = default;
    // The certificate verifies as its own only trust anchor, expiry ignored.
    virtual bool checkSelfSigned(const IceSSL::CertificatePtr& certificate) = 0;
    // certificate's signature verifies with issuer's public key.
    virtual bool checkSignature(const IceSSL::CertificatePtr& certificate, const IceSSL::CertificatePtr& issuer) = 0;
};

using ISignatureVerifierPtr = std::shared_ptr<ISignatureVerifier>;

} // namespace Security
