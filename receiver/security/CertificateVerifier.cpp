#include "CertificateVerifier.h"

#include "PresentedChains.h"

#include "platform/Trust/Trust.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <Ice/Connection.h>
#include <Ice/Initialize.h>
#include <Ice/LocalException.h>
#include <Ice/Plugin.h>
#include <IceSSL/ConnectionInfo.h>
#include <IceSSL/OpenSSL.h>
#include <IceUtil/Exception.h>
#include <QCryptographicHash>

namespace Security {

using Kind = CertificateInfo::CertificateErrors;

const std::map<IceSSL::TrustError, Kind> iceErrorMap = {
    {IceSSL::ICE_ENUM(TrustError, NoError), CertificateInfo::NoError},
    {IceSSL::ICE_ENUM(TrustError, HasExcludedNameConstraint), CertificateInfo::InvalidConstraints},
    {IceSSL::ICE_ENUM(TrustError, HasNonDefinedNameConstraint), CertificateInfo::InvalidConstraints},
    {IceSSL::ICE_ENUM(TrustError, HasNonPermittedNameConstraint), CertificateInfo::InvalidConstraints},
    {IceSSL::ICE_ENUM(TrustError, HasNonSupportedCriticalExtension), CertificateInfo::InvalidExtensions},
    {IceSSL::ICE_ENUM(TrustError, HasNonSupportedNameConstraint), CertificateInfo::InvalidConstraints},
    {IceSSL::ICE_ENUM(TrustError, HostNameMismatch), CertificateInfo::HostnameMismatch},
    {IceSSL::ICE_ENUM(TrustError, InvalidBasicConstraints), CertificateInfo::InvalidConstraints},
    {IceSSL::ICE_ENUM(TrustError, InvalidExtension), CertificateInfo::InvalidExtensions},
    {IceSSL::ICE_ENUM(TrustError, InvalidNameConstraints), CertificateInfo::InvalidConstraints},
    {IceSSL::ICE_ENUM(TrustError, InvalidPolicyConstraints), CertificateInfo::InvalidConstraints},
    {IceSSL::ICE_ENUM(TrustError, InvalidPurpose), CertificateInfo::InvalidPurpose},
    {IceSSL::ICE_ENUM(TrustError, InvalidSignature), CertificateInfo::InvalidSignature},
    {IceSSL::ICE_ENUM(TrustError, InvalidTime), CertificateInfo::Expired},
    {IceSSL::ICE_ENUM(TrustError, NotTrusted), CertificateInfo::NotTrusted},
    {IceSSL::ICE_ENUM(TrustError, PartialChain), CertificateInfo::IncompleteChain},
    {IceSSL::ICE_ENUM(TrustError, RevocationStatusUnknown), CertificateInfo::RevocationUnknown},
    {IceSSL::ICE_ENUM(TrustError, Revoked), CertificateInfo::Revoked},
    {IceSSL::ICE_ENUM(TrustError, UntrustedRoot), CertificateInfo::UntrustedRoot},
    {IceSSL::ICE_ENUM(TrustError, UnknownTrustFailure), CertificateInfo::UnknownFailure},
};

namespace {

std::string storeFingerprint(const std::string& pemText)
{
    const QByteArray hash =
        QCryptographicHash::hash(QString::fromUtf8(pemText.c_str()).toLocal8Bit(), QCryptographicHash::Sha256);
    return hash.toHex(':').toStdString();
}

CertificateInfo describe(const IceSSL::CertificatePtr& certificate)
{
    CertificateInfo info;
    std::string pem = certificate->encode();
    for (std::size_t at = pem.find("TRUSTED "); at != std::string::npos; at = pem.find("TRUSTED ", at)) {
        pem.erase(at, 8);
    }
    Platform::Trust::Names names;
    if (!Platform::Trust::readNames(pem, names)) {
        throw Utilities::Exception("the TLS layer's certificate does not parse as X.509");
    }
    info.attributes["CommonName"] = names.commonName;
    info.attributes["Organization"] = names.organization;
    info.attributes["SerialNumber"] = certificate->getSerialNumber();
    info.attributes["Issuer CommonName"] = names.issuerCommonName;
    info.attributes["ValidTo"] = certificate->getNotAfter().toDateTime();
    info.attributes["ValidFrom"] = certificate->getNotBefore().toDateTime();
    info.certificate = certificate;
    info.selfSigned = names.selfIssued;
    for (const auto& name : certificate->getSubjectAlternativeNames()) {
        info.alternativeNames.push_back(name.second);
    }
    info.expiration =
        CertificateInfo::TimePoint(std::chrono::microseconds(certificate->getNotAfter().toMicroSeconds()));
    info.validFrom =
        CertificateInfo::TimePoint(std::chrono::microseconds(certificate->getNotBefore().toMicroSeconds()));
    info.pemText = pem;
    info.fingerprint = storeFingerprint(pem);
    info.derFingerprint = Platform::Trust::derSha256(pem);
    return info;
}

void recordTrustFinding(CertificateChain& chain, IceSSL::TrustError trust)
{
    if (chain.certificates.empty()) {
        return;
    }
    CertificateInfo& leaf = chain.certificates.front();
    const auto found = iceErrorMap.find(trust);
    Kind kind = found == iceErrorMap.end() ? CertificateInfo::UnknownFailure : found->second;
    if (kind == CertificateInfo::Revoked) {
        leaf.fatalError = CertificateInfo::Revoked;
    } else if (kind != CertificateInfo::NoError) {
        LOG_DEBUG(" Cert reports back an Ice trust error of: " << static_cast<int>(trust) << ", desc: "
                                                               << IceSSL::getTrustErrorDescription(trust));
        if (leaf.selfSigned && (kind == CertificateInfo::IncompleteChain || kind == CertificateInfo::UntrustedRoot)) {
            kind = CertificateInfo::SelfSigned;
        }
        if (kind != CertificateInfo::InvalidSignature) {
            leaf.addErrorOnce(kind);
        }
    }
    // A self-signed leaf that the TLS layer did not verify is never trusted by itself, whatever
    // the TLS layer's finding said. Nor is the self-signed root of a longer chain: the TLS layer
    // keeps one finding per handshake, OpenSSL's last, so an expired leaf or a constraint would
    // otherwise hide that nobody vouches for the root.
    if (leaf.selfSigned && !chain.verified) {
        leaf.addErrorOnce(CertificateInfo::SelfSigned);
    } else if (!chain.verified && chain.certificates.size() > 1 && chain.certificates.back().selfSigned) {
        leaf.addErrorOnce(CertificateInfo::UntrustedRoot);
    }
}

} // namespace

CertificateChain translateInfo(const IceSSL::ConnectionInfoPtr& info, const std::string& host, IceSSL::TrustError trust)
{
    if (!info) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    CertificateChain chain;
    chain.cipher = info->cipher;
    chain.verified = info->verified;
    const Ice::IPConnectionInfoPtr ip = Ice::IPConnectionInfoPtr::dynamicCast(info->underlying);
    if (ip) {
        chain.remoteAddress = ip->remoteAddress;
    }
    chain.incoming = info->incoming ? "True" : "False";
    chain.host = host;
    for (const IceSSL::CertificatePtr& certificate : info->certs) {
        chain.certificates.push_back(describe(certificate));
    }
    recordTrustFinding(chain, trust);
    return chain;
}

CertificateVerifier::CertificateVerifier(std::shared_ptr<CertificateStore> store) : m_store(std::move(store)) {}

bool CertificateVerifier::verify(const IceSSL::ConnectionInfoPtr& info)
{
    // An exception here does not refuse the connection: IceSSL hands it to the thread pool, which
    // calls this again for the same handshake without end. Whatever cannot be judged is refused.
    std::string host;
    try {
        host = IceSSL::getHost(info);
        CertificateChain chain = translateInfo(info, host, IceSSL::getTrustError(info));
        if (!chain.certificates.empty()) {
            const PresentedChains::Presented presented =
                PresentedChains::take(chain.certificates.front().derFingerprint);
            for (const std::string& pem : presented.sent) {
                chain.sent.push_back(IceSSL::Certificate::decode(pem));
            }
            for (const std::string& pem : presented.trustedIssuers) {
                chain.trustedIssuers.push_back(IceSSL::Certificate::decode(pem));
            }
        }
        return m_store->validateCert(chain);
    } catch (const std::exception& e) {
        LOG_WARN("Certificate[" << host << "] refused: it could not be checked: " << e.what());
    } catch (...) {
        LOG_WARN("Certificate[" << host << "] refused: it could not be checked: unknown exception");
    }
    return false;
}

void CertificateVerifier::install(const Ice::CommunicatorPtr& communicator, std::shared_ptr<CertificateStore> store)
{
    if (!store) {
        throw Utilities::Exception("CertificateVerifier::install - no certificate store");
    }
    IceSSL::PluginPtr plugin;
    try {
        plugin = IceSSL::PluginPtr::dynamicCast(communicator->getPluginManager()->getPlugin("IceSSL"));
    } catch (const Ice::NotRegisteredException&) {
    }
    if (!plugin) {
        throw Utilities::Exception("CertificateVerifier::install - the communicator has no IceSSL plug-in");
    }
    plugin->setCertificateVerifier(new CertificateVerifier(std::move(store)));
    const IceSSL::OpenSSL::PluginPtr openSsl = IceSSL::OpenSSL::PluginPtr::dynamicCast(plugin);
    if (openSsl) {
        PresentedChains::install(openSsl->getContext());
    }
}

} // namespace Security
