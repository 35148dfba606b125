#pragma once

#include <IceSSL/Plugin.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Security {

// One certificate of a sender's chain with the findings recorded on it. Value type.
struct CertificateInfo {
    // The numbers are kept in the known-senders store and never change.
    enum CertificateErrors : std::int32_t {
        Expired = 0,
        InvalidSignature = 1,
        SelfSigned = 2,
        IncompleteChain = 3,
        HostnameMismatch = 4,
        DeprecatedCipher = 5,
        ChainTooLong = 6,
        Revoked = 7,
        RevocationUnknown = 8,
        InvalidConstraints = 9,
        InvalidExtensions = 10,
        InvalidPurpose = 11,
        NotTrusted = 12,
        UntrustedRoot = 13,
        UnknownFailure = 14,
        NoError = 15
    };

    using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

    bool hasError(CertificateErrors kind) const;
    void addErrorOnce(CertificateErrors kind);

    std::map<std::string, std::string> attributes;
    std::vector<std::string> alternativeNames;
    std::vector<CertificateErrors> errors;
    CertificateErrors fatalError = NoError;
    bool selfSigned = false;
    TimePoint expiration{};
    // The start of the validity period; the epoch when unknown (certificates read from the store,
    // the pseudo-certificate), which never makes a certificate "not yet valid".
    TimePoint validFrom{};
    // SHA-256 of the PEM text as the known-senders store keeps it ("aa:bb:..."); compared between
    // chains.
    std::string fingerprint;
    // The standard SHA-256 fingerprint of the DER bytes, the one shown to the user; empty for
    // certificates read from the store.
    std::string derFingerprint;
    std::string pemText;
    IceSSL::CertificatePtr certificate;
};

// The certificates of one TLS connection, leaf first, and where the connection went.
struct CertificateChain {
    bool verified = false;
    std::vector<CertificateInfo> certificates;
    std::string cipher;
    std::string remoteAddress;
    std::string incoming;
    std::string host;
    // What the sender sent after its own certificate, in its order, whether or not the TLS layer
    // linked it into certificates; empty when unknown. Neither compared nor stored.
    std::vector<IceSSL::CertificatePtr> sent;
    // The receiver's trusted certificates that carry the name of an issuer of the leaf or of a
    // sent certificate, whether or not the TLS layer linked them; empty when unknown. Neither
    // compared nor stored.
    std::vector<IceSSL::CertificatePtr> trustedIssuers;
};

struct CertificateResponse {
    bool accepted = false;
};

using DecidedChain = std::pair<CertificateChain, CertificateResponse>;

} // namespace Security
