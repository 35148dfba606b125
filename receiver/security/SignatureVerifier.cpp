/*
 * Answers two questions about a certificate's signature and throws an Ice exception for a null
 * handle instead of passing it on. The self-check goes to the platform's trust evaluation, the
 * issuer check to IceSSL.
 */
#include "SignatureVerifier.h"

#include "platform/Trust/Trust.h"
#include "utilities/Log/LogStream.h"

#include <IceUtil/Exception.h>

namespace Security {

bool SignatureVerifier::checkSelfSigned(const IceSSL::CertificatePtr& certificate)
{
    if (!certificate) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    // encode() gives the certificate's PEM text, so the evaluation works without the IceSSL
    // object.
    const Platform::Trust::Evaluation evaluation = Platform::Trust::verifyAgainstItself(certificate->encode());
    if (!evaluation.trusted) {
        LOG_DEBUG("SignatureVerifier::checkSelfSigned - the certificate does not verify against itself: (error: "
                  << evaluation.error << " description: " << evaluation.errorText << ")");
    }
    return evaluation.trusted;
}

bool SignatureVerifier::checkSignature(const IceSSL::CertificatePtr& certificate, const IceSSL::CertificatePtr& issuer)
{
    if (!certificate || !issuer) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return certificate->verify(issuer);
}

} // namespace Security
