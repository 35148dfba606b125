#pragma once

#include "CertificateChain.h"
#include "ISignatureVerifier.h"
#include "IUIPrompt.h"

#include <QSettings>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Security {

// The receiver's memory of sender certificate chains and the trust decision on each handshake:
// runs the chain checks, reuses an earlier decision for an identical chain of the host, accepts
// a new chain without findings and otherwise asks the prompt. Fails closed: with no prompt
// installed a chain with findings is refused.
//
// Saved decisions live in the known-senders settings store (organisation "Tavix", application
// "KnownSenders"), one group per host; a host's "/" and "\" (and "%") are percent-escaped in
// the group name so that no host can reach another group.
//
// Threads: validateCert runs on any handshake thread, several at once; one lock guards the prompt,
// both maps and the settings, and is never held while the prompt runs.
class CertificateStore {
public:
    // Throws Utilities::Exception "Signature Verifier cannot be null." for a null verifier.
    explicit CertificateStore(const ISignatureVerifierPtr& verifier);
    CertificateStore(const CertificateStore&) = delete;
    CertificateStore& operator=(const CertificateStore&) = delete;

    // True when the connection may proceed; findings are added to chain.
    bool validateCert(CertificateChain& chain);
    void setUIPrompt(std::shared_ptr<IUIPrompt> prompt);
    bool containedSignificantErrors(const std::string& host);
    void secureKnownSenders() {}

    bool isKnownChain(const CertificateChain& chain);
    static bool matchingCertChains(const CertificateChain& stored, const CertificateChain& incoming);
    bool getCertResult(const CertificateChain& chain);
    void cacheCertificate(const CertificateChain& chain, bool accepted);
    void saveCertificate(const CertificateChain& chain, bool accepted);

    void checkCertificateChain(CertificateChain& chain);
    void checkCipher(CertificateChain& chain);
    bool checkChainForErrors(CertificateChain& chain);
    bool checkChainForCertificateAuthority(CertificateChain& chain);
    static bool checkHostname(const CertificateInfo& leaf, const std::string& host);
    // True inside the validity period: from validFrom (inclusive) to expiration (exclusive).
    static bool checkExpiration(const CertificateInfo& certificate);
    static bool isIPaddress(const std::string& text);

    // The group name of a host in the settings store and back.
    static QString groupName(const std::string& host);
    static std::string hostOfGroup(const QString& group);

private:
    void loadSavedCerts();
    CertificateInfo loadCertificate();
    static bool shouldRemoveSavedCert(const CertificateChain& chain);

    std::mutex m_lock;
    std::shared_ptr<IUIPrompt> m_uiPrompt;
    QSettings m_settings;
    ISignatureVerifierPtr m_signatureVerifier;
    std::map<std::string, DecidedChain> m_cachedChains;
    std::map<std::string, DecidedChain> m_savedChains;
};

} // namespace Security
