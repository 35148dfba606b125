#pragma once

#include <string>
#include <vector>

// Trust evaluation of single certificates, given in PEM form. Stateless; any thread; never throws.
namespace Platform {
namespace Trust {

struct Evaluation {
    bool trusted = false;
    // The library's verification error (0 when trusted) and its text.
    int error = 0;
    std::string errorText;
};

// Evaluates the certificate with itself as the only trust anchor under basic X.509 rules, its own
// signature checked, expiry ignored. Not trusted, with the reason, when the text is no
// certificate or the signature does not verify with the certificate's own key.
Evaluation verifyAgainstItself(const std::string& pem);

struct Names {
    std::string commonName;
    std::string organization;
    std::string issuerCommonName;
    // DNS names and IP addresses (as text) of the subject alternative names, in order.
    std::vector<std::string> alternativeNames;
    // The issuer's name equals the subject's, compared as parsed names (never as text, which
    // escapes differently from one library to the next and may not parse back at all).
    bool selfIssued = false;
};

// False when the text is no certificate.
bool readNames(const std::string& pem, Names& names);

// True when the issuer name of the certificate equals the subject name of the other, compared as
// parsed names; false when either text is no certificate.
bool namesIssuer(const std::string& issuerPem, const std::string& pem);

// SHA-256 over the DER bytes, lower-case hexadecimal pairs joined by ":"; empty when the text is
// no certificate.
std::string derSha256(const std::string& pem);

} // namespace Trust
} // namespace Platform
