#pragma once

#include "CertificateChain.h"
#include "ISignatureVerifier.h"
#include "IUIPrompt.h"
#include "KnownSendersFile.h"

#include <QSettings>
#include <QVariant>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Security {

// The receiver's memory of sender certificate chains and the trust decision on each handshake:
// runs the chain checks, reuses an earlier decision for an identical chain of the host, accepts
// a new chain without findings and otherwise asks the prompt. Fails closed: with no prompt
// installed a chain with findings is refused.
//
// Saved decisions live in the known-senders settings store (organisation "Tavix", application
// "KnownSenders", the user's file only), one group per host; a host's "/" and "\" (and "%") are
// percent-escaped in the group name so that no host can reach another group. A file that someone
// else could have written, that is too large or that does not parse is not used at all (see
// KnownSendersFile): nothing is known from it and decisions to remember last for this run only.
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
    // True when the chain kept for the host this run carries a fatal finding on any certificate.
    bool containedSignificantErrors(const std::string& host);
    void secureKnownSenders() {}

    bool isKnownChain(const CertificateChain& chain);
    // The decision stored with an identical chain of the host (the cached one before the saved
    // one), found and read in one step under the lock, so that a concurrent handshake with the
    // same host cannot put its decision between the match and the reading; empty when the chain
    // is not known.
    std::optional<bool> knownDecision(const CertificateChain& chain);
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

    // A stored "ExpirationDate": whole seconds since the epoch, within kMaxExpirationSeconds
    // either way; missing, unreadable or out-of-range values read as the epoch (logged, naming
    // where the value was).
    static constexpr double kMaxExpirationSeconds = 9.2e12;
    static CertificateInfo::TimePoint readExpiration(const QVariant& value, const std::string& where);

    // The group name of a host in the settings store and back.
    static QString groupName(const std::string& host);
    static std::string hostOfGroup(const QString& group);

private:
    void openSettings();
    void loadSavedCerts();
    CertificateInfo loadCertificate(const std::string& where);
    // Writes the pending changes when the file may still be written; false otherwise.
    bool syncSettings();
    static bool shouldRemoveSavedCert(const CertificateChain& chain);
    // The entry that the chain matches, or null; saved tells which map it came from. Called
    // with the lock held.
    const DecidedChain* knownEntry(const CertificateChain& chain, bool& saved) const;

    std::mutex m_lock;
    std::shared_ptr<IUIPrompt> m_uiPrompt;
    KnownSendersFile m_file;
    // Null when the file is not used.
    std::unique_ptr<QSettings> m_settings;
    ISignatureVerifierPtr m_signatureVerifier;
    std::map<std::string, DecidedChain> m_cachedChains;
    std::map<std::string, DecidedChain> m_savedChains;
};

} // namespace Security
