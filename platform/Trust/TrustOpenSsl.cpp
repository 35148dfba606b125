/*
 * Answers each question by parsing the PEM text anew into an owned X509 object, so calls share no
 * state and the order of calls does not matter. Text that does not parse makes parse return null,
 * which each public function turns into its own negative answer. OpenSSL objects are held by
 * unique_ptr with the deleters below, so the early returns release them as well. The helpers entry
 * and ipText copy ASN.1 values into strings that outlive the certificate.
 */
#include "Trust.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace Platform {
namespace Trust {

namespace {

// With a function object as deleter the pointer can be made from nullptr alone, as parse does; a
// plain function pointer as deleter type would not allow that.
struct X509Deleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct StoreDeleter {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
struct ContextDeleter {
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};
// GENERAL_NAMES_free releases the elements together with the stack that holds them.
struct NamesDeleter {
    void operator()(GENERAL_NAMES* names) const { GENERAL_NAMES_free(names); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

using X509Ptr = std::unique_ptr<X509, X509Deleter>;

// Reads the first certificate in the text; further ones after it are ignored. Null when there is
// none.
X509Ptr parse(const std::string& pem)
{
    // The BIO reads the string's bytes in place, without a copy, so it must not outlive pem.
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        return nullptr;
    }
    return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// Takes the first entry of that kind when the name has several. Empty when the entry is absent or
// cannot be converted, so callers cannot tell either from an empty value.
std::string entry(const X509_NAME* name, int nid)
{
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) {
        return std::string();
    }
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    // On success OpenSSL allocates the buffer and the caller must release it with OPENSSL_free.
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0) {
        return std::string();
    }
    // Built with an explicit length, so a zero byte inside the value does not cut it short.
    std::string text(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
    return text;
}

// IPv6 is written as eight groups without leading zeros and without the "::" shortening, so the
// loopback address reads "0:0:0:0:0:0:0:1". A length other than 4 or 16 gives an empty string.
std::string ipText(const ASN1_OCTET_STRING* address)
{
    const unsigned char* bytes = ASN1_STRING_get0_data(address);
    const int length = ASN1_STRING_length(address);
    char buffer[64] = {0};
    if (length == 4) {
        std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
        return buffer;
    }
    if (length == 16) {
        std::string text;
        for (int i = 0; i < 16; i += 2) {
            // Two bytes in network order make one group: 0x20 and 0x01 give 0x2001, printed
            // "2001".
            std::snprintf(buffer, sizeof buffer, "%s%x", i == 0 ? "" : ":", (bytes[i] << 8) | bytes[i + 1]);
            text += buffer;
        }
        return text;
    }
    return std::string();
}

} // namespace

Evaluation verifyAgainstItself(const std::string& pem)
{
    Evaluation result;
    const X509Ptr certificate = parse(pem);
    std::unique_ptr<X509_STORE, StoreDeleter> store(X509_STORE_new());
    // Declared after the certificate and the store it refers to, so it is destroyed before them.
    std::unique_ptr<X509_STORE_CTX, ContextDeleter> context(X509_STORE_CTX_new());
    if (!certificate || !store || !context) {
        // The error must not be 0 here, since 0 stands for trusted.
        result.error = X509_V_ERR_UNSPECIFIED;
        result.errorText = "not a certificate";
        return result;
    }
    // The store takes a reference of its own; the unique_ptr still owns and releases ours.
    X509_STORE_add_cert(store.get(), certificate.get());
    // A trust anchor's own signature is not checked unless asked for, and that signature is the
    // whole point here.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_NO_CHECK_TIME | X509_V_FLAG_CHECK_SS_SIGNATURE);
    // The context takes over the store's flags at this point, so they have to be set before. The
    // last argument is the untrusted chain, of which there is none.
    if (X509_STORE_CTX_init(context.get(), store.get(), certificate.get(), nullptr) != 1) {
        result.error = X509_V_ERR_UNSPECIFIED;
        result.errorText = X509_verify_cert_error_string(result.error);
        return result;
    }
    // The call can also return a negative value on an internal error, so only 1 counts as trusted.
    result.trusted = X509_verify_cert(context.get()) == 1;
    result.error = result.trusted ? X509_V_OK : X509_STORE_CTX_get_error(context.get());
    result.errorText = X509_verify_cert_error_string(result.error);
    return result;
}

// On failure names is left as it was; on success it is reset first, so nothing from an earlier
// certificate remains.
bool readNames(const std::string& pem, Names& names)
{
    const X509Ptr certificate = parse(pem);
    if (!certificate) {
        return false;
    }
    names = Names();
    names.commonName = entry(X509_get_subject_name(certificate.get()), NID_commonName);
    names.organization = entry(X509_get_subject_name(certificate.get()), NID_organizationName);
    names.issuerCommonName = entry(X509_get_issuer_name(certificate.get()), NID_commonName);
    // Equal names say nothing about who signed the certificate; verifyAgainstItself checks the
    // signature.
    names.selfIssued =
        X509_NAME_cmp(X509_get_subject_name(certificate.get()), X509_get_issuer_name(certificate.get())) == 0;
    // Returns a decoded copy that the caller owns, or null when the extension is absent, which the
    // loop condition allows for.
    std::unique_ptr<GENERAL_NAMES, NamesDeleter> alternatives(
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate.get(), NID_subject_alt_name, nullptr, nullptr)));
    for (int i = 0; alternatives && i < sk_GENERAL_NAME_num(alternatives.get()); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(alternatives.get(), i);
        if (name->type == GEN_DNS) {
            const ASN1_STRING* dns = name->d.dNSName;
            // ASN.1 strings carry their length and need not end in a zero byte.
            names.alternativeNames.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)),
                                                static_cast<std::size_t>(ASN1_STRING_length(dns)));
        } else if (name->type == GEN_IPADD) {
            const std::string text = ipText(name->d.iPAddress);
            if (!text.empty()) {
                names.alternativeNames.push_back(text);
            }
        }
    }
    return true;
}

bool namesIssuer(const std::string& issuerPem, const std::string& pem)
{
    const X509Ptr issuer = parse(issuerPem);
    const X509Ptr certificate = parse(pem);
    // The null checks come first, so no name is read from a text that failed to parse. Only names
    // are compared, no signature.
    return issuer && certificate &&
           X509_NAME_cmp(X509_get_subject_name(issuer.get()), X509_get_issuer_name(certificate.get())) == 0;
}

std::string derSha256(const std::string& pem)
{
    const X509Ptr certificate = parse(pem);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!certificate || X509_digest(certificate.get(), EVP_sha256(), digest, &length) != 1) {
        return std::string();
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // SHA-256 gives 32 bytes, so the text has 32 * 2 digits and 31 colons, 95 characters. A byte
    // 0xAF becomes "af", high half first.
    for (unsigned int i = 0; i < length; ++i) {
        if (i != 0) {
            text += ':';
        }
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0xf];
    }
    return text;
}

} // namespace Trust
} // namespace Platform
