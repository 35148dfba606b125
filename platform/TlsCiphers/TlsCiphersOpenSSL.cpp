// OpenSSL back end: the expression is evaluated against every TLS 1.2-and-earlier suite the
// library knows, and the result is written as an OpenSSL cipher list of those suites' OpenSSL names.

#include "platform/TlsCiphers/TlsCiphers.h"

#include "utilities/Exception.h"

#include <openssl/ssl.h>

#include <memory>
#include <regex>
#include <sstream>
#include <vector>

namespace Platform {
namespace TlsCiphers {

namespace {

struct Suite {
    std::string standardName;
    std::string openSslName;
    bool selected = false;
};

struct CtxDeleter {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};

[[noreturn]] void fail(const std::string& text)
{
    throw Utilities::Exception("Platform::TlsCiphers::backendCipherList - " + text);
}

// TLS 1.3 suites are configured apart from the cipher list in OpenSSL and are outside both
// profiles' protocol versions, so they are not offered to the expression.
std::vector<Suite> knownSuites()
{
    std::unique_ptr<SSL_CTX, CtxDeleter> ctx(SSL_CTX_new(TLS_method()));
    if (!ctx) {
        fail("cannot create a TLS context");
    }
    SSL_CTX_set_security_level(ctx.get(), 0);
    if (SSL_CTX_set_cipher_list(ctx.get(), "ALL:COMPLEMENTOFALL") != 1) {
        fail("cannot list the TLS suites");
    }
    std::vector<Suite> suites;
    STACK_OF(SSL_CIPHER)* ciphers = SSL_CTX_get_ciphers(ctx.get());
    for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i) {
        const SSL_CIPHER* cipher = sk_SSL_CIPHER_value(ciphers, i);
        const char* standard = SSL_CIPHER_standard_name(cipher);
        if (standard == nullptr || std::string(SSL_CIPHER_get_version(cipher)) == "TLSv1.3") {
            continue;
        }
        suites.push_back(Suite{standard, SSL_CIPHER_get_name(cipher)});
    }
    return suites;
}

void applyTerm(std::vector<Suite>& suites, const std::string& term)
{
    if (term == "ALL" || term == "NONE") {
        for (auto& suite : suites) {
            suite.selected = term == "ALL";
        }
        return;
    }
    const bool remove = term[0] == '!';
    const std::string body = remove ? term.substr(1) : term;
    if (body.size() >= 2 && body.front() == '(' && body.back() == ')') {
        std::regex pattern;
        try {
            pattern = std::regex(body.substr(1, body.size() - 2));
        } catch (const std::regex_error&) {
            fail("invalid pattern in cipher term '" + term + "'");
        }
        for (auto& suite : suites) {
            if (std::regex_search(suite.standardName, pattern)) {
                suite.selected = !remove;
            }
        }
        return;
    }
    if (body.empty() || body.find_first_of("()") != std::string::npos) {
        fail("malformed cipher term '" + term + "'");
    }
    for (auto& suite : suites) {
        if (suite.standardName == body) {
            suite.selected = !remove;
        }
    }
}

} // namespace

std::string backendCipherList(const std::string& expression, Profile profile)
{
    std::vector<Suite> suites = knownSuites();
    std::istringstream terms(expression);
    for (std::string term; terms >> term;) {
        applyTerm(suites, term);
    }
    std::string list;
    for (const auto& suite : suites) {
        if (suite.selected) {
            list += (list.empty() ? "" : ":") + suite.openSslName;
        }
    }
    if (list.empty()) {
        fail("cipher expression '" + expression + "' selects no suite");
    }
    if (profile == Profile::Stronger) {
        // Whatever the patterns matched, a suite without peer authentication is never offered.
        list += ":!aNULL:!eNULL";
    } else {
        // OpenSSL 3 refuses anonymous suites and the older protocol versions at its default
        // security level; the older senders speak nothing else.
        list += ":@SECLEVEL=0";
    }
    return list;
}

} // namespace TlsCiphers
} // namespace Platform
