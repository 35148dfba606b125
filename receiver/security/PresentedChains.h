#pragma once

#include <string>
#include <vector>

struct ssl_ctx_st;

namespace Security {

// The certificates a sender sent in its handshake, and those of the receiver's trust store that
// carry the name of an issuer in it, kept for the verifier. IceSSL hands the verifier the chain
// OpenSSL built, which leaves out what OpenSSL could not link: an issuer that carries the issuer's
// name but not the key the certificate names, or a key of another type than the signature's. A
// forged signature then looks like a chain that stops early; with what was sent and what is
// trusted under that name, the signature can be checked.
//
// A handshake's certificates are noted under the DER SHA-256 of its leaf (Platform::Trust's
// derSha256) and taken once by the verifier of the same handshake. Any thread; thread-safe. At
// most kMaxPending handshakes wait to be taken; older ones are dropped (their verifier then sees
// what the TLS layer built, as without this record). Two handshakes with the same leaf at once may
// see each other's certificates.
class PresentedChains {
public:
    static constexpr std::size_t kMaxPending = 64;

    // What one handshake noted, in PEM form.
    struct Presented {
        // The certificates sent after the leaf, in the sender's order.
        std::vector<std::string> sent;
        // The trust store's certificates whose subject is the issuer of the leaf or of a sent
        // certificate, each once.
        std::vector<std::string> trustedIssuers;
    };

    // Notes the sent certificates of every later handshake on the context; the chain is still
    // verified by OpenSSL with IceSSL's settings, unchanged.
    static void install(ssl_ctx_st* context);

    // What was noted for the leaf; empty lists when nothing was. Removes the record.
    static Presented take(const std::string& leafDerSha256);
};

} // namespace Security
