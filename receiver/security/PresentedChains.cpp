#include "PresentedChains.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace Security {

namespace {

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

struct Pending {
    std::mutex mutex;
    // Oldest first.
    std::deque<std::pair<std::string, PresentedChains::Presented>> chains;
};

Pending& pending()
{
    static Pending instance;
    return instance;
}

std::string derSha256(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) {
        return std::string();
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        if (i != 0) {
            text += ':';
        }
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0xf];
    }
    return text;
}

std::string pem(X509* certificate)
{
    std::unique_ptr<BIO, BioDeleter> out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_X509(out.get(), certificate) != 1) {
        return std::string();
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(out.get(), &data);
    return length > 0 ? std::string(data, static_cast<std::size_t>(length)) : std::string();
}

// The trust store's certificates under the issuer name of certificate, added to found unless
// already there. The store's lookups may leave errors behind, which must not reach what IceSSL
// reads of the handshake.
void addTrustedIssuers(X509_STORE_CTX* context, X509* certificate, std::vector<std::string>& found)
{
    ERR_set_mark();
    STACK_OF(X509)* named = X509_STORE_CTX_get1_certs(context, X509_get_issuer_name(certificate));
    ERR_pop_to_mark();
    if (named == nullptr) {
        return;
    }
    for (int i = 0; i < sk_X509_num(named); ++i) {
        std::string text = pem(sk_X509_value(named, i));
        if (!text.empty() && std::find(found.begin(), found.end(), text) == found.end()) {
            found.push_back(std::move(text));
        }
    }
    sk_X509_pop_free(named, X509_free);
}

void note(X509_STORE_CTX* context)
{
    X509* leaf = X509_STORE_CTX_get0_cert(context);
    STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(context);
    if (leaf == nullptr || sent == nullptr) {
        return;
    }
    const std::string key = derSha256(leaf);
    if (key.empty()) {
        return;
    }
    PresentedChains::Presented presented;
    addTrustedIssuers(context, leaf, presented.trustedIssuers);
    for (int i = 0; i < sk_X509_num(sent); ++i) {
        X509* certificate = sk_X509_value(sent, i);
        if (X509_cmp(certificate, leaf) != 0) {
            presented.sent.push_back(pem(certificate));
            addTrustedIssuers(context, certificate, presented.trustedIssuers);
        }
    }
    Pending& all = pending();
    std::lock_guard<std::mutex> guard(all.mutex);
    for (auto at = all.chains.begin(); at != all.chains.end(); ++at) {
        if (at->first == key) {
            all.chains.erase(at);
            break;
        }
    }
    all.chains.emplace_back(key, std::move(presented));
    while (all.chains.size() > PresentedChains::kMaxPending) {
        all.chains.pop_front();
    }
}

// OpenSSL's whole chain verification for the handshake: notes what was sent, then verifies as
// OpenSSL would without this callback, IceSSL's per-certificate callback included.
int verifyAndNote(X509_STORE_CTX* context, void*)
{
    // Nothing may unwind through OpenSSL; without the record the verifier sees what it saw before.
    try {
        note(context);
    } catch (...) {
    }
    return X509_verify_cert(context);
}

} // namespace

void PresentedChains::install(ssl_ctx_st* context)
{
    if (context != nullptr) {
        SSL_CTX_set_cert_verify_callback(context, verifyAndNote, nullptr);
    }
}

PresentedChains::Presented PresentedChains::take(const std::string& leafDerSha256)
{
    Pending& all = pending();
    std::lock_guard<std::mutex> guard(all.mutex);
    for (auto at = all.chains.begin(); at != all.chains.end(); ++at) {
        if (at->first == leafDerSha256) {
            Presented presented = std::move(at->second);
            all.chains.erase(at);
            return presented;
        }
    }
    return {};
}

} // namespace Security
