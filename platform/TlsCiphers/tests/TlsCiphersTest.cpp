/*
 * Feeds the result of backendCipherList to a real OpenSSL context, so that the checks mostly
 * concern the suites OpenSSL enables and not the text of the list. enabledSuites turns a produced
 * list into a set of standard names, and librarySuites gives the library's own answer for a
 * selector, which serves as the expected value. The table at the end holds expressions that must
 * throw, each with a fragment its message must contain.
 */
#include "platform/TlsCiphers/TlsCiphers.h"

#include "utilities/Exception.h"

#include <gtest/gtest.h>

#include <ostream>

#include <openssl/ssl.h>

#include <memory>
#include <set>
#include <string>

using Platform::TlsCiphers::backendCipherList;
using Platform::TlsCiphers::Profile;

namespace {

// The suites OpenSSL really enables for a cipher list (TLS 1.3 suites, configured apart, left out).
std::set<std::string> enabledSuites(const std::string& list)
{
    // No security level is set here, so the list decides: a Legacy list lowers it with its own
    // "@SECLEVEL=0", a Stronger list is judged at the library's default level.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_method()), &SSL_CTX_free);
    // The ASSERT macros return without a value and cannot be used in a function with a result, so
    // a refused list is recorded as a failure and the function goes on.
    EXPECT_EQ(SSL_CTX_set_cipher_list(ctx.get(), list.c_str()), 1) << list;
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), &SSL_free);
    std::set<std::string> names;
    // SSL_get1_supported_ciphers would also filter by protocol; the raw list is what was asked for.
    STACK_OF(SSL_CIPHER)* ciphers = SSL_get_ciphers(ssl.get());
    for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i) {
        const SSL_CIPHER* cipher = sk_SSL_CIPHER_value(ciphers, i);
        if (std::string(SSL_CIPHER_get_version(cipher)) != "TLSv1.3") {
            names.insert(SSL_CIPHER_standard_name(cipher));
        }
    }
    return names;
}

// The TLS 1.2-and-earlier suites the library itself classes under an OpenSSL cipher-string
// selector at security level 0, by standard name.
std::set<std::string> librarySuites(const std::string& selector)
{
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_method()), &SSL_CTX_free);
    SSL_CTX_set_security_level(ctx.get(), 0);
    std::set<std::string> names;
    // OpenSSL refuses a selector that matches nothing. The empty set lets the caller report that
    // in its own words.
    if (SSL_CTX_set_cipher_list(ctx.get(), selector.c_str()) != 1) {
        return names;
    }
    STACK_OF(SSL_CIPHER)* ciphers = SSL_CTX_get_ciphers(ctx.get());
    for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i) {
        const SSL_CIPHER* cipher = sk_SSL_CIPHER_value(ciphers, i);
        if (std::string(SSL_CIPHER_get_version(cipher)) != "TLSv1.3") {
            names.insert(SSL_CIPHER_standard_name(cipher));
        }
    }
    return names;
}

// False for an empty set too, so a check that something is absent means little unless the set was
// first asserted to be non-empty.
bool anyContains(const std::set<std::string>& names, const std::string& part)
{
    for (const auto& name : names) {
        if (name.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(TlsCiphersTest, StrongerSetIsAes256OnlyAndNeverAnonymous)
{
    // The patterns are regular expressions, not globs: the star repeats the character before it,
    // so "AES_256*" matches "AES_25" as well. "DH_anon*" also hits the "ECDH_anon" names, since
    // the search finds a match anywhere in the name.
    const auto suites = enabledSuites(backendCipherList("NONE (AES_256*) !(DH_anon*)", Profile::Stronger));
    ASSERT_FALSE(suites.empty());
    for (const auto& name : suites) {
        EXPECT_NE(name.find("AES_256"), std::string::npos) << name;
        EXPECT_EQ(name.find("anon"), std::string::npos) << name;
    }
    EXPECT_TRUE(suites.count("TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384"));
}

TEST(TlsCiphersTest, StrongerProfileExcludesAnonymousEvenWhenTheExpressionAdmitsThem)
{
    // No term removes the anonymous suites here, so their absence must come from the exclusions
    // the profile appends to the list.
    const auto suites = enabledSuites(backendCipherList("NONE (AES_256*)", Profile::Stronger));
    ASSERT_FALSE(suites.empty());
    EXPECT_FALSE(anyContains(suites, "anon"));
    EXPECT_FALSE(anyContains(suites, "NULL"));
}

// Which anonymous suites exist depends on how the library was built and on system policy (some
// builds drop the finite-field ones), so the test asks the library instead of naming them.
TEST(TlsCiphersTest, LegacySetKeepsAnonymousAes256SuitesForOlderPeers)
{
    const std::set<std::string> offered = librarySuites("aNULL+AES256");
    ASSERT_FALSE(offered.empty()) << "the TLS library offers no anonymous AES-256 suite at security level 0";
    const std::string list = backendCipherList("NONE (AES_256*)", Profile::Legacy);
    const auto suites = enabledSuites(list);
    for (const auto& name : offered) {
        EXPECT_TRUE(suites.count(name)) << name << " missing from " << list;
    }
    // Equality also catches suites that should not be there, which the loop above cannot; the loop
    // names each missing suite.
    EXPECT_EQ(suites, librarySuites("AES256")) << list;
    EXPECT_NE(list.find("@SECLEVEL=0"), std::string::npos);

    // Same expression, other profile: the difference in the result is the profile's doing alone.
    const auto stronger = enabledSuites(backendCipherList("NONE (AES_256*)", Profile::Stronger));
    for (const auto& name : offered) {
        EXPECT_FALSE(stronger.count(name)) << name;
    }
}

TEST(TlsCiphersTest, TermsApplyLeftToRight)
{
    // "(AES_256*)" adds the AES-256 suites, "!(CBC)" takes out those with CBC in the name, and the
    // bare name puts one back. A bare name is compared whole, so the suite ending in "CBC_SHA256"
    // stays out.
    const auto suites =
        enabledSuites(backendCipherList("NONE (AES_256*) !(CBC) TLS_RSA_WITH_AES_256_CBC_SHA", Profile::Legacy));
    EXPECT_TRUE(suites.count("TLS_RSA_WITH_AES_256_CBC_SHA"));
    EXPECT_FALSE(suites.count("TLS_RSA_WITH_AES_256_CBC_SHA256"));
    EXPECT_TRUE(suites.count("TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384"));
}

// The name becomes part of the test's name, so it must be unique in the table and keep to letters,
// digits and underscores.
struct BadExpression {
    const char* name;
    const char* expression;
    const char* messagePart;
};

// Cases print as their name in test listings.
void PrintTo(const BadExpression& value, std::ostream* out)
{
    *out << value.name;
}

class TlsCiphersBadExpressionTest : public ::testing::TestWithParam<BadExpression> {};

TEST_P(TlsCiphersBadExpressionTest, IsRejectedNamingTheTerm)
{
    // Caught by hand because the message is examined too; an exception of another type leaves the
    // test body and GoogleTest reports it as a failure.
    try {
        backendCipherList(GetParam().expression, Profile::Stronger);
        FAIL() << "no exception";
    } catch (const Utilities::Exception& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().messagePart), std::string::npos) << error.what();
    }
}

// "(AES_[256)" has both parentheses and fails only when the regular expression is compiled;
// "(AES_256" lacks the closing one and is refused before that. "!" leaves nothing after the sign
// is cut off.
INSTANTIATE_TEST_SUITE_P(
    Table, TlsCiphersBadExpressionTest,
    ::testing::Values(BadExpression{"nothingSelected", "NONE", "selects no suite"},
                      BadExpression{"noMatch", "NONE (CAMELLIA_999)", "selects no suite"},
                      BadExpression{"badRegex", "NONE (AES_[256)", "invalid pattern in cipher term '(AES_[256)'"},
                      BadExpression{"unbalanced", "NONE (AES_256", "malformed cipher term '(AES_256'"},
                      BadExpression{"bareBang", "ALL !", "malformed cipher term '!'"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
