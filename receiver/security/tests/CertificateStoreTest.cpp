/*
 * Runs TLS handshakes and hand-built chains against CertificateStore and checks which findings a
 * sender's certificates get, whether the prompt is asked, and what ends up in QSettings. pki makes
 * a certificate by name on first use, connect presents it to a receiver whose verifier decides
 * through m_store, and RecordingPrompt gives a preset answer and keeps the chains it was shown.
 * Tables of cases drive the larger tests, while the hostname, group name and expiry cases call the
 * static checks directly. A prompt has to be set on the store before connect, because a store
 * without one refuses chains that have findings. Replacing m_store while keeping the settings
 * directory plays a restart of the program.
 */
#include "receiver/security/CertificatePrompt.h"
#include "receiver/security/CertificateVerifier.h"
#include "receiver/security/SignatureVerifier.h"
#include "receiver/security/testing/ScriptedSenderSecurity.h"
#include "receiver/security/testing/TlsPair.h"
#include "receiver/security/testing/TrustSettings.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <IceSSL/ConnectionInfo.h>
#include <IceSSL/Plugin.h>
#include <IceUtil/Exception.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>

using namespace Security;
using LegacyProtocol::Testing::TestPki;
using Kind = CertificateInfo::CertificateErrors;

namespace {

// Gives the same answer to each question, so a test learns from the number of recorded chains
// whether a decision came from the prompt or from what the store already knew.
class RecordingPrompt : public IUIPrompt {
public:
    explicit RecordingPrompt(std::pair<bool, bool> answer) : m_answer(answer) {}
    std::pair<bool, bool> promptForResponse(const CertificateChain& chain) override
    {
        // Ice may run the verifier, and with it this prompt, on a thread other than the test's, so
        // both methods take the lock.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_asked.push_back(chain);
        return m_answer;
    }
    // Returns a copy made under the lock. Later handshakes do not change it, and references into
    // it last as long as the caller keeps it.
    std::vector<CertificateChain> asked()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_asked;
    }

private:
    // The first value admits the chain, the second keeps the answer in the settings: {true, false}
    // admits for the life of this store, {true, true} also for the next store that loads them.
    std::pair<bool, bool> m_answer;
    std::mutex m_mutex;
    std::vector<CertificateChain> m_asked;
};

// Hands each handshake to the program's verifier and keeps the TLS layer's own verdict, which
// IceSSL takes from OpenSSL's verification of the sender's chain.
class TrustRecordingVerifier : public IceSSL::CertificateVerifier {
public:
    // The inner verifier shares the store given here, so a recorder made earlier keeps deciding
    // through the old store after a test replaces m_store.
    explicit TrustRecordingVerifier(std::shared_ptr<CertificateStore> store)
        : m_verifier(new Security::CertificateVerifier(std::move(store)))
    {
    }
    bool verify(const IceSSL::ConnectionInfoPtr& info) override
    {
        {
            // The inner block releases the lock before the handshake is handed on, so it is not
            // held while the store and its prompt decide.
            std::lock_guard<std::mutex> guard(m_mutex);
            // Recorded ahead of the decision, so a handshake that is refused, or whose check
            // throws, has left its entry too.
            m_trust.push_back(IceSSL::getTrustError(info));
        }
        return m_verifier->verify(info);
    }
    std::vector<IceSSL::TrustError> trust()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_trust;
    }

private:
    IceSSL::CertificateVerifierPtr m_verifier;
    std::mutex m_mutex;
    std::vector<IceSSL::TrustError> m_trust;
};
using TrustRecordingVerifierPtr = IceUtil::Handle<TrustRecordingVerifier>;

// The DER bytes of one PEM certificate: its base64 body between the armour lines.
QByteArray derOf(const std::string& pem)
{
    QByteArray body;
    for (const QByteArray& line : QByteArray::fromStdString(pem).split('\n')) {
        // Only the armour lines are left out. The bodies of two certificates would run together,
        // so callers pass the text of a single one.
        if (!line.startsWith("-----")) {
            body += line;
        }
    }
    return QByteArray::fromBase64(body);
}

// One temporary known-senders store and the two chain settings for the whole fixture.
class CertificateStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_pki = new TestPki; }
    static void TearDownTestSuite()
    {
        // The map and the TestPki are statics shared with the derived fixtures. Credentials made
        // by one suite's TestPki must be gone before the next suite starts with a new one, or pki
        // would hand out stale entries.
        s_made.clear();
        delete s_pki;
        s_pki = nullptr;
    }

    // The certificate or chain of that name, made on first use so that a test process pays only
    // for the certificates its own test needs (every test runs in a process of its own). EC keys
    // for the same reason.
    static const TestPki::Credential& pki(const std::string& name)
    {
        auto found = s_made.find(name);
        if (found == s_made.end()) {
            // make may call pki again for issuers and parts, so those entries go in first:
            // "deepchain" adds ca, intermediate and deep before itself. References handed out
            // earlier stay valid, since inserting into a std::map moves no element. If make
            // throws, the name is not entered and the next call tries again.
            found = s_made.emplace(name, make(name)).first;
        }
        return found->second;
    }

    static TestPki::Credential make(const std::string& name)
    {
        const auto ec = TestPki::KeyType::EcP256;
        const auto rsa = TestPki::KeyType::Rsa2048;
        const std::vector<std::string> loopback{"DNS:localhost", "IP:127.0.0.1"};
        // Start and end as offsets from now: both negative gives a period that is already over,
        // both positive one that has not begun.
        const TestPki::Validity expired{-30, -1};
        const TestPki::Validity notYetValid{1, 30};
        // The whole table is built on each call, but only the chosen recipe runs. The lambdas
        // capture name and the constants by reference, which holds because the recipe is called
        // before make returns. Issuers are fetched through pki rather than made in place, so
        // leaves that name the same issuer share one key.
        const std::map<std::string, std::function<TestPki::Credential()>> recipes = {
            {"self", [&] { return s_pki->makeSelfSigned(name, "localhost", loopback, ec); }},
            {"wrong", [&] { return s_pki->makeSelfSigned(name, "other.example", {}, ec); }},
            {"dnsonly", [&] { return s_pki->makeSelfSigned(name, "other.example", {"DNS:localhost"}, ec); }},
            {"addresswildcard", [&] { return s_pki->makeSelfSigned(name, "other.example", {"DNS:*.0.0.1"}, ec); }},
            {"expired-self", [&] { return s_pki->makeSelfSigned(name, "localhost", loopback, ec, expired); }},
            {"future-self", [&] { return s_pki->makeSelfSigned(name, "localhost", loopback, ec, notYetValid); }},
            // Names with "=", "#" and "," in their values, as shops and role names have them;
            // TestPki takes further subject components after the common name.
            {"punctuated-self",
             [&] { return s_pki->makeSelfSigned(name, "localhost/O=Store #1, Ltd/OU=role=admin", loopback, ec); }},
            {"punctuated-ca", [&] { return s_pki->makeCa(name, "Store #1 Root/OU=role=admin", ec); }},
            {"punctuated-leaf",
             [&] {
                 return s_pki->makeLeaf(name, pki("punctuated-ca"), "localhost/O=Store #1/OU=role=admin",
                                        {"IP:127.0.0.1"}, ec);
             }},
            {"ca", [&] { return s_pki->makeCa(name, "Test Root", ec); }},
            // Another key under the root's name, and a leaf it signed: the root's name, not its key.
            {"forger-ca", [&] { return s_pki->makeCa(name, "Test Root", ec); }},
            {"forged-leaf", [&] { return s_pki->makeLeaf(name, pki("forger-ca"), "localhost", {"IP:127.0.0.1"}, ec); }},
            {"intermediate-ca", [&] { return s_pki->makeIntermediateCa(name, pki("ca"), "Test Issuing", ec); }},
            {"leaf", [&] { return s_pki->makeLeaf(name, pki("ca"), "localhost", {"IP:127.0.0.1"}, ec); }},
            {"expired-leaf",
             [&] { return s_pki->makeLeaf(name, pki("ca"), "localhost", {"IP:127.0.0.1"}, ec, expired); }},
            {"future-leaf",
             [&] { return s_pki->makeLeaf(name, pki("ca"), "localhost", {"IP:127.0.0.1"}, ec, notYetValid); }},
            {"issued",
             [&] { return s_pki->makeLeaf(name, pki("intermediate-ca"), "localhost", {"IP:127.0.0.1"}, ec); }},
            {"intermediate", [&] { return s_pki->makeLeaf(name, pki("ca"), "Test Intermediate", {}, ec); }},
            {"deep", [&] { return s_pki->makeLeaf(name, pki("intermediate"), "localhost", {"IP:127.0.0.1"}, ec); }},
            {"link0", [&] { return s_pki->makeLeaf(name, pki("ca"), name, {}, ec); }},
            {"link1", [&] { return s_pki->makeLeaf(name, pki("link0"), name, {}, ec); }},
            {"link2", [&] { return s_pki->makeLeaf(name, pki("link1"), name, {}, ec); }},
            {"link3", [&] { return s_pki->makeLeaf(name, pki("link2"), name, {"IP:127.0.0.1"}, ec); }},
            {"cachain",
             [&] {
                 return bundle(name, {"leaf", "ca"});
             }},
            {"deepchain",
             [&] {
                 // The middle certificate comes from makeLeaf although it signs another one, which
                 // is where the constraint finding for this chain comes from. The
                 // "intermediatecachain" bundle is the counterpart with a real intermediate CA.
                 return bundle(name, {"deep", "intermediate", "ca"});
             }},
            {"intermediatecachain",
             [&] {
                 return bundle(name, {"issued", "intermediate-ca", "ca"});
             }},
            {"long",
             [&] {
                 // Each link is made as a leaf and yet signs the next, so this chain breaks the CA
                 // constraint as well as the length limit, and its row expects both findings.
                 return bundle(name, {"link3", "link2", "link1", "link0", "ca"});
             }},
            {"expiredchain",
             [&] {
                 return bundle(name, {"expired-leaf", "ca"});
             }},
            {"futurechain",
             [&] {
                 return bundle(name, {"future-leaf", "ca"});
             }},
            {"forgedchain",
             [&] {
                 // The CA sent along is the real root, not the one that signed. It has the name
                 // the leaf gives as its issuer, but another key.
                 return bundle(name, {"forged-leaf", "ca"});
             }},
            {"brokenchain", [&] { return brokenSignature(name, "leaf", "ca"); }},
            // A trusted RSA root, a chain it really issued, and chains under its name that a key
            // of the forger's made, the root itself not sent.
            {"rsa-root", [&] { return s_pki->makeCa(name, "Trusted Root", rsa); }},
            {"rsa-issuing", [&] { return s_pki->makeIntermediateCa(name, pki("rsa-root"), "Issuing CA", ec); }},
            {"rsa-issued",
             [&] { return s_pki->makeLeaf(name, pki("rsa-issuing"), "localhost", {"IP:127.0.0.1"}, ec); }},
            {"rsaissuedchain",
             [&] {
                 return bundle(name, {"rsa-issued", "rsa-issuing"});
             }},
            {"rsa-forger", [&] { return s_pki->makeCa(name, "Trusted Root", rsa); }},
            {"rsa-forged-issuing",
             [&] { return s_pki->makeIntermediateCa(name, pki("rsa-forger"), "Issuing CA", rsa); }},
            {"rsa-forged-issued",
             [&] { return s_pki->makeLeaf(name, pki("rsa-forged-issuing"), "localhost", {"IP:127.0.0.1"}, ec); }},
            {"rsaforgedchain",
             [&] {
                 return bundle(name, {"rsa-forged-issued", "rsa-forged-issuing"});
             }},
            {"ec-forger", [&] { return s_pki->makeCa(name, "Trusted Root", ec); }},
            {"ec-forged-issuing", [&] { return s_pki->makeIntermediateCa(name, pki("ec-forger"), "Issuing CA", ec); }},
            {"ec-forged-issued",
             [&] { return s_pki->makeLeaf(name, pki("ec-forged-issuing"), "localhost", {"IP:127.0.0.1"}, ec); }},
            {"ecforgedchain",
             [&] {
                 return bundle(name, {"ec-forged-issued", "ec-forged-issuing"});
             }},
            // The same without the issuer's key identifier: OpenSSL links an intermediate to the
            // trusted root by name when the key types agree, and passes over it when they differ.
            {"rsa-forged-unnamed",
             [&] { return s_pki->makeIntermediateCa(name, pki("rsa-forger"), "Issuing CA", rsa, false); }},
            {"rsa-forged-unnamed-issued",
             [&] { return s_pki->makeLeaf(name, pki("rsa-forged-unnamed"), "localhost", {"IP:127.0.0.1"}, ec); }},
            {"rsaforgedunnamedchain",
             [&] {
                 return bundle(name, {"rsa-forged-unnamed-issued", "rsa-forged-unnamed"});
             }},
            {"ec-forged-unnamed",
             [&] { return s_pki->makeIntermediateCa(name, pki("ec-forger"), "Issuing CA", ec, false); }},
            {"ec-forged-unnamed-issued",
             [&] { return s_pki->makeLeaf(name, pki("ec-forged-unnamed"), "localhost", {"IP:127.0.0.1"}, ec); }},
            {"ecforgedunnamedchain",
             [&] {
                 return bundle(name, {"ec-forged-unnamed-issued", "ec-forged-unnamed"});
             }},
            {"punctuatedchain",
             [&] {
                 return bundle(name, {"punctuated-leaf", "punctuated-ca"});
             }},
        };
        const auto recipe = recipes.find(name);
        if (recipe == recipes.end()) {
            // A misspelt name in a table ends the test with that name in the message. Without this
            // it could look like a handshake refused for some other reason.
            throw std::invalid_argument("no test certificate " + name);
        }
        return recipe->second();
    }

    // The certificates of parts, leaf first, in one file, with the leaf's key.
    static TestPki::Credential bundle(const std::string& name, const std::vector<std::string>& parts)
    {
        TestPki::Credential credential;
        credential.certFile = s_pki->dir() + "/" + name + "-bundle.pem";
        // The sender must prove that it holds the key of the first certificate it sends, so the
        // key comes from the first part. parts must therefore not be empty.
        credential.keyFile = pki(parts.front()).keyFile;
        std::ofstream out(credential.certFile);
        // The file's order is the order in which the certificates are sent, and TLS wants the
        // sender's own certificate first.
        for (const auto& part : parts) {
            out << s_pki->readFile(pki(part).certFile);
        }
        // The stream closes as the function returns, so the file is complete before a handshake
        // loads it.
        return credential;
    }

    // The leaf with the last byte of its signature changed, followed by its issuer: every name
    // and key identifier still links the two, only the signature does not verify.
    static TestPki::Credential brokenSignature(const std::string& name, const std::string& leaf,
                                               const std::string& issuer)
    {
        QByteArray der = derOf(s_pki->readFile(pki(leaf).certFile));
        // The signature is the last field of a certificate. Flipping its lowest bit, say 0x4e to
        // 0x4f, leaves the lengths and the signed content as they were, so the certificate still
        // parses and only checking the signature shows the change.
        der[der.size() - 1] = static_cast<char>(der[der.size() - 1] ^ 0x01);
        const QByteArray body = der.toBase64();
        std::string pem = "-----BEGIN CERTIFICATE-----\n";
        // PEM lines hold 64 characters and mid returns what is left for the last one: a body of
        // 152 characters gives lines of 64, 64 and 24.
        for (int at = 0; at < body.size(); at += 64) {
            pem += body.mid(at, 64).toStdString() + "\n";
        }
        pem += "-----END CERTIFICATE-----\n";
        TestPki::Credential credential;
        credential.certFile = s_pki->dir() + "/" + name + "-bundle.pem";
        // The public key in the changed certificate is untouched, so the leaf's own key still fits
        // and the handshake gets as far as the verifier.
        credential.keyFile = pki(leaf).keyFile;
        std::ofstream(credential.certFile) << pem << s_pki->readFile(pki(issuer).certFile);
        return credential;
    }

    void SetUp() override
    {
        // Without a valid temporary directory the test must stop here, because the tests would
        // otherwise read and write the known senders of the user running them.
        ASSERT_TRUE(m_settingsDir.isValid());
        // Has to come before the store is made: a store loads the known senders as it is
        // constructed, and would read them from the usual place.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        m_properties = Security::Testing::installTrustSettings();
        m_store = std::make_shared<CertificateStore>(std::make_shared<SignatureVerifier>());
    }
    void TearDown() override { PropertiesGlobalAccessor::ClearInstance(); }

    // One handshake with a sender presenting credential; true when the connection was admitted.
    // With a recorder, the recorder stands in for the installed verifier and hands on to its own.
    bool connect(const TestPki::Credential& credential, const std::string& host = "127.0.0.1",
                 const TrustRecordingVerifierPtr& recorder = nullptr, const std::string& trustedFile = std::string())
    {
        // A new pair for each call means a new handshake each time, not a connection left open by
        // an earlier call. What carries over between two calls is m_store and the settings.
        Testing::TlsPair tls(credential.certFile, credential.keyFile, trustedFile);
        CertificateVerifier::install(tls.receiver, m_store);
        if (recorder) {
            // Has to follow install, which would otherwise put its own verifier in place of the
            // recorder.
            IceSSL::PluginPtr::dynamicCast(tls.receiver->getPluginManager()->getPlugin("IceSSL"))
                ->setCertificateVerifier(recorder);
        }
        // host is the name the receiver dials, so it is what the certificate's names are compared
        // with and what the store files its decision under.
        const Ice::ObjectPrx proxy = tls.add(new Testing::ScriptedSenderSecurity, "SenderImpl", host);
        try {
            // The first call on the proxy opens the connection, so the handshake and the store's
            // decision take place in here.
            proxy->ice_ping();
            return true;
        } catch (const Ice::SecurityException&) {
            return false;
        } catch (const Ice::ConnectionLostException&) {
            // A refused handshake can also show up as a lost connection. Other exceptions are no
            // verdict on the certificate, so they leave this function and fail the test.
            return false;
        }
    }

    static TestPki* s_pki;
    static std::map<std::string, TestPki::Credential> s_made;

    // gtest builds a new fixture object for each test, so each one starts with an empty directory
    // that is removed with the object.
    QTemporaryDir m_settingsDir;
    // Kept so that a test can change a setting while its store is in use.
    std::shared_ptr<Utilities::PropertiesSystem> m_properties;
    // Tests replace this to play the next start of the program: the new store knows only what was
    // saved.
    std::shared_ptr<CertificateStore> m_store;
};

TestPki* CertificateStoreTest::s_pki = nullptr;
std::map<std::string, TestPki::Credential> CertificateStoreTest::s_made;

struct ChainCase {
    const char* name;
    const char* credential;
    // The number of certificates the TLS layer hands over, which can be fewer than were sent:
    // "forgedchain" sends two and expects one.
    std::size_t length;
    // Compared as a whole vector, so the order of the findings counts as well as the findings
    // themselves.
    std::vector<Kind> leafErrors;
    // Kept apart from leafErrors because a leaf can have both: the broken signature row expects
    // UntrustedRoot in the list and InvalidSignature here.
    Kind leafFatal;
    const char* host = "127.0.0.1";
    // The leaf's "Organization" attribute, when the row checks it.
    const char* organization = nullptr;
};

// gtest finds this by argument-dependent lookup and names the row in its messages. Without it the
// struct would be printed as raw bytes.
void PrintTo(const ChainCase& row, std::ostream* out)
{
    *out << row.name;
}

// A row's name as a test name: its words joined, each starting with a capital.
std::string testName(const char* name)
{
    // gtest wants test names without spaces or punctuation. "self-signed leaf" becomes
    // SelfSignedLeaf and "CA to leaf" becomes CAToLeaf.
    std::string joined;
    bool capital = true;
    for (const char* c = name; *c != '\0'; ++c) {
        // The casts matter because isalnum and toupper are undefined for negative values, which a
        // plain char can hold.
        if (!std::isalnum(static_cast<unsigned char>(*c))) {
            capital = true;
            continue;
        }
        joined += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        capital = false;
    }
    return joined;
}

// No row has a trusted file, so even the well-formed "cachain" carries UntrustedRoot, and each row
// has at least one finding for the prompt to be asked about.
const ChainCase kChainCases[] = {
    // OpenSSL's own verdict on a lone self-signed certificate becomes the self-signed finding.
    {"self-signed leaf", "self", 1, {CertificateInfo::SelfSigned}, CertificateInfo::NoError},
    {"CA to leaf", "cachain", 2, {CertificateInfo::UntrustedRoot}, CertificateInfo::NoError},
    // The test intermediate is no CA, which OpenSSL reports as a constraint violation.
    {"intermediate that is no CA",
     "deepchain",
     3,
     {CertificateInfo::InvalidConstraints, CertificateInfo::UntrustedRoot},
     CertificateInfo::NoError},
    {"leaf alone", "leaf", 1, {CertificateInfo::IncompleteChain}, CertificateInfo::NoError},
    {"five certificates",
     "long",
     5,
     {CertificateInfo::InvalidConstraints, CertificateInfo::UntrustedRoot},
     CertificateInfo::ChainTooLong},
    {"wrong name",
     "wrong",
     1,
     {CertificateInfo::SelfSigned, CertificateInfo::HostnameMismatch},
     CertificateInfo::NoError},
    {"CA to intermediate CA to leaf",
     "intermediatecachain",
     3,
     {CertificateInfo::UntrustedRoot},
     CertificateInfo::NoError},
    // The dialled name is found among the alternative names although the common name differs.
    {"alternative DNS name", "dnsonly", 1, {CertificateInfo::SelfSigned}, CertificateInfo::NoError, "localhost"},
    {"alternative wildcard never matches an address",
     "addresswildcard",
     1,
     {CertificateInfo::SelfSigned, CertificateInfo::HostnameMismatch},
     CertificateInfo::NoError},
    // The issuer was sent and linked to the leaf by name and key identifier, so the TLS layer
    // hands both over, and the broken signature is the fatal finding.
    {"issuer sent, leaf signature broken",
     "brokenchain",
     2,
     {CertificateInfo::UntrustedRoot},
     CertificateInfo::InvalidSignature},
    // The issuer was sent, but its key identifier is not the one the leaf names: OpenSSL does
    // not link them and the TLS layer hands over the leaf alone; the signature is checked against
    // the issuer the sender sent, and fails.
    {"issuer sent, leaf signed by another key of its name",
     "forgedchain",
     1,
     {CertificateInfo::IncompleteChain},
     CertificateInfo::InvalidSignature},
    // Names that do not parse back from their text form are compared as parsed names.
    {"self-signed, names holding equals and hash signs",
     "punctuated-self",
     1,
     {CertificateInfo::SelfSigned},
     CertificateInfo::NoError,
     "127.0.0.1",
     "Store #1, Ltd"},
    {"CA to leaf, names holding equals and hash signs",
     "punctuatedchain",
     2,
     {CertificateInfo::UntrustedRoot},
     CertificateInfo::NoError,
     "127.0.0.1",
     "Store #1"},
};

// Joins the fixture to gtest's parameter, so each row runs as a test of its own with a new store
// and settings directory.
class RealChainTest : public CertificateStoreTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(RealChainTest, FindingsAskedAbout)
{
    const ChainCase& c = GetParam();
    // The prompt denies, so the handshake fails whatever the findings are, and the chain it was
    // shown is what the rest of the test examines.
    const auto prompt = std::make_shared<RecordingPrompt>(std::make_pair(false, false));
    m_store->setUIPrompt(prompt);
    EXPECT_FALSE(connect(pki(c.credential), c.host));
    const auto asked = prompt->asked();
    // A chain with a fatal finding is put to the prompt as well, so the count is one for each row.
    // The assertion also guards the call to front below.
    ASSERT_EQ(asked.size(), 1u);
    const CertificateChain& chain = asked.front();
    ASSERT_EQ(chain.certificates.size(), c.length);
    const CertificateInfo& leaf = chain.certificates.front();
    EXPECT_EQ(leaf.errors, c.leafErrors);
    EXPECT_EQ(leaf.fatalError, c.leafFatal);
    EXPECT_EQ(chain.host, c.host);
    EXPECT_EQ(chain.remoteAddress, "127.0.0.1");
    // The receiver opened the connection, so it is not incoming. The chain holds this as text, the
    // same text that is written to the settings.
    EXPECT_EQ(chain.incoming, "False");
    // Shown: the standard fingerprint over the DER bytes; stored: the hash of the PEM text that
    // stores written before keep.
    EXPECT_EQ(leaf.derFingerprint,
              QCryptographicHash::hash(derOf(leaf.pemText), QCryptographicHash::Sha256).toHex(':').toStdString());
    EXPECT_EQ(leaf.fingerprint,
              QCryptographicHash::hash(QByteArray::fromStdString(leaf.pemText), QCryptographicHash::Sha256)
                  .toHex(':')
                  .toStdString());
    // SHA-256 gives 32 bytes: 64 hex digits and 31 colons between them make 95 characters.
    EXPECT_EQ(leaf.fingerprint.size(), 95u);
    EXPECT_NE(leaf.fingerprint, leaf.derFingerprint);
    // Asked by the dialled host once the handshake is over. Findings that are not fatal, such as
    // SelfSigned, must leave this false.
    EXPECT_EQ(m_store->containedSignificantErrors(c.host), c.leafFatal != CertificateInfo::NoError);
    if (c.organization != nullptr) {
        // The subject "localhost/O=Store #1, Ltd/OU=role=admin" must come apart at its components
        // only, so the comma and hash sign stay in this value. An absent attribute makes at throw,
        // which fails the test too.
        EXPECT_EQ(leaf.attributes.at("Organization"), c.organization);
        EXPECT_EQ(leaf.attributes.at("CommonName"), "localhost");
    }
}

// Stands for a failure in the middle of a decision: the exception starts inside the verifier's
// call, not in the test's own code.
class ThrowingPrompt : public IUIPrompt {
public:
    std::pair<bool, bool> promptForResponse(const CertificateChain&) override
    {
        throw std::runtime_error("the prompt went away");
    }
};

// Whatever goes wrong while a handshake is decided refuses that handshake, once, with the reason
// in the log; IceSSL would otherwise call the verifier again for ever.
TEST_F(CertificateStoreTest, FailureWhileDecidingRefusesTheHandshake)
{
    // Has to exist before the handshake, since it is the handshake that writes the line looked for
    // below.
    Utilities::Testing::LogCapture log(Utilities::Log::WARN);
    m_store->setUIPrompt(std::make_shared<ThrowingPrompt>());
    EXPECT_FALSE(connect(pki("self")));
    // The words after the last colon are those ThrowingPrompt threw, so the cause has reached the
    // log. A count of one shows that the refusal was not repeated.
    EXPECT_EQ(log.linesWith("refused: it could not be checked: the prompt went away").size(), 1u);
}

// gtest rejects two equal names within a suite, so row names must still differ once testName has
// dropped their punctuation.
INSTANTIATE_TEST_SUITE_P(Chains, RealChainTest, ::testing::ValuesIn(kChainCases),
                         [](const ::testing::TestParamInfo<ChainCase>& info) { return testName(info.param.name); });

// With the root trusted and not sent, an intermediate that carries the root's name but whose
// signature the root's key does not verify is forged, whatever the type of the key that made it:
// OpenSSL does not even try a root whose key type differs from the signature's, and the chain
// must not pass for one that merely stops early.
TEST_F(CertificateStoreTest, ForgedIntermediateUnderATrustedRootsNameIsFatalWhateverItsKey)
{
    const std::string trusted = pki("rsa-root").certFile;
    // The prompt would deny, so the admission that follows can only come from the chain having
    // verified against the trusted root.
    const auto prompt = std::make_shared<RecordingPrompt>(std::make_pair(false, false));
    m_store->setUIPrompt(prompt);
    EXPECT_TRUE(connect(pki("rsaissuedchain"), "127.0.0.1", nullptr, trusted));
    EXPECT_TRUE(prompt->asked().empty()) << "a chain the trusted root issued needs no answer";

    for (const char* forged : {"rsaforgedchain", "ecforgedchain", "rsaforgedunnamedchain", "ecforgedunnamedchain"}) {
        SCOPED_TRACE(forged);
        // The four forged chains use the same host. A new store for each keeps the fatal finding
        // of one from satisfying the last check of the next.
        m_store = std::make_shared<CertificateStore>(std::make_shared<SignatureVerifier>());
        const auto asked = std::make_shared<RecordingPrompt>(std::make_pair(false, false));
        m_store->setUIPrompt(asked);
        EXPECT_FALSE(connect(pki(forged), "127.0.0.1", nullptr, trusted));
        const auto chains = asked->asked();
        ASSERT_EQ(chains.size(), 1u);
        const CertificateChain& chain = chains.front();
        EXPECT_FALSE(chain.verified);
        // The whole chain is searched because the leaf here is properly signed by the intermediate
        // sent with it. It is the intermediate's signature that the trusted root's key does not
        // verify.
        EXPECT_TRUE(std::any_of(chain.certificates.begin(), chain.certificates.end(), [](const CertificateInfo& c) {
            return c.fatalError == CertificateInfo::InvalidSignature;
        }));
        EXPECT_TRUE(m_store->containedSignificantErrors("127.0.0.1"));
    }
}

TEST_F(CertificateStoreTest, SavedAnswerIsReusedAfterReload)
{
    // Accept and remember: the second connection and the later store must both do without a
    // question.
    const auto prompt = std::make_shared<RecordingPrompt>(std::make_pair(true, true));
    m_store->setUIPrompt(prompt);
    EXPECT_TRUE(connect(pki("self")));
    EXPECT_TRUE(connect(pki("self")));
    EXPECT_EQ(prompt->asked().size(), 1u);
    {
        // Reads the store's settings through an object of its own, under the same organisation and
        // application names. Its scope ends before the next store loads them.
        QSettings saved(QSettings::NativeFormat, QSettings::UserScope, "Tavix", "KnownSenders");
        EXPECT_TRUE(saved.value("127.0.0.1/Accepted").toBool());
        EXPECT_EQ(saved.value("127.0.0.1/Incoming").toString(), "False");
        EXPECT_EQ(saved.value("127.0.0.1/Certificate0/Data/CommonName").toString(), "localhost");
        EXPECT_TRUE(saved.value("127.0.0.1/Certificate0/Errors/2").toBool());
        // CertData holds the fingerprint text, not the certificate, hence the 95 characters.
        EXPECT_EQ(saved.value("127.0.0.1/Certificate0/CertData").toString().size(), 95);
    }
    // A new store (the next run) knows the chain without asking; the prompt it has says no.
    m_store = std::make_shared<CertificateStore>(std::make_shared<SignatureVerifier>());
    const auto refusing = std::make_shared<RecordingPrompt>(std::make_pair(false, false));
    m_store->setUIPrompt(refusing);
    EXPECT_TRUE(connect(pki("self")));
    EXPECT_TRUE(refusing->asked().empty());
    // A replaced certificate for the same host no longer matches and is asked about.
    EXPECT_FALSE(connect(pki("wrong")));
    // One question after two connections: the saved chain passed without one, and the host being
    // known did not cover a different certificate.
    EXPECT_EQ(refusing->asked().size(), 1u);
}

TEST_F(CertificateStoreTest, WithoutPromptChainsWithFindingsAreRefusedAndNothingIsKept)
{
    EXPECT_FALSE(connect(pki("self")));
    EXPECT_FALSE(connect(pki("self")));
    QSettings saved(QSettings::NativeFormat, QSettings::UserScope, "Tavix", "KnownSenders");
    // Each known sender has a group of its own at the top level, so no child groups means nothing
    // was written for any host.
    EXPECT_TRUE(saved.childGroups().isEmpty());
}

TEST_F(CertificateStoreTest, FatalChainIsCachedAsDeniedAndNotAskedAgain)
{
    const auto prompt = std::make_shared<RecordingPrompt>(std::make_pair(false, false));
    m_store->setUIPrompt(prompt);
    EXPECT_FALSE(connect(pki("long")));
    EXPECT_FALSE(connect(pki("long")));
    // The denial of a fatal chain holds for later connections even though the answer was not to be
    // saved. A denial without a fatal finding is asked again, as ValidityPeriodTest shows.
    EXPECT_EQ(prompt->asked().size(), 1u);
    EXPECT_TRUE(m_store->containedSignificantErrors("127.0.0.1"));
    // Accepting once without saving keeps it for this run only.
    m_properties->setPropertyValue("Network.CertificateVerification.MaxChainSize", "0", Utilities::IProperty::CODE);
    const auto accepting = std::make_shared<RecordingPrompt>(std::make_pair(true, false));
    m_store->setUIPrompt(accepting);
    EXPECT_TRUE(connect(pki("self")));
    EXPECT_TRUE(connect(pki("self")));
    // The denial kept for "long" does not cover "self" on the same host, so the prompt is asked
    // once. The second connection then uses the answer given for the first.
    EXPECT_EQ(accepting->asked().size(), 1u);
}

// The finding texts the prompt shows.
const char* const kExpiredText = "The certificate has expired or is not yet valid.";
// These texts are compared word for word with what CertificatePrompt::errorLines returns, so a
// change of wording there has to be made here too.
const char* const kRootText = "The root certificate is not trusted.";
const char* const kSelfSignedText =
    "The certificate authority cannot be verified because the certificate is self signed.";

struct ValidityCase {
    const char* name;
    const char* credential;
    std::size_t length;
    std::vector<Kind> leafErrors;
    // In the order in which the prompt shows them, which is also the order of the findings in
    // leafErrors.
    std::vector<const char*> errorLines;
    // Expired covers both a period that is over and one that has not begun. This tells them apart:
    // true when the leaf's end date lies before now.
    bool inThePast;
};

void PrintTo(const ValidityCase& row, std::ostream* out)
{
    *out << row.name;
}

// Expired comes first here because the TLS layer reported it. Where the chain checks have to find
// it themselves, as in ChainChecksFindTheValidityPeriodThemselves, it follows UntrustedRoot.
const ValidityCase kValidityCases[] = {
    {"expired self-signed leaf",
     "expired-self",
     1,
     {Kind::Expired, Kind::SelfSigned},
     {kExpiredText, kSelfSignedText},
     true},
    // The TLS layer names only the time; that nobody vouches for the root is still said.
    {"CA to expired leaf", "expiredchain", 2, {Kind::Expired, Kind::UntrustedRoot}, {kExpiredText, kRootText}, true},
    {"not yet valid self-signed leaf",
     "future-self",
     1,
     {Kind::Expired, Kind::SelfSigned},
     {kExpiredText, kSelfSignedText},
     false},
    {"CA to leaf not yet valid",
     "futurechain",
     2,
     {Kind::Expired, Kind::UntrustedRoot},
     {kExpiredText, kRootText},
     false},
};

class ValidityPeriodTest : public CertificateStoreTest, public ::testing::WithParamInterface<ValidityCase> {};

// Certificates outside their validity period, over real handshakes: OpenSSL's time verdict is
// what the TLS layer reports, the finding is asked about, and an answer to remember survives a
// restart because the chain was accepted in its expired state.
TEST_P(ValidityPeriodTest, FindingDecisionsAndWhatIsKept)
{
    const ValidityCase& row = GetParam();
    // Built on the same store as the fixture's own verifier, so what is decided through the
    // recorder counts for the store checked below.
    const TrustRecordingVerifierPtr recorder = new TrustRecordingVerifier(m_store);
    EXPECT_FALSE(connect(pki(row.credential), "127.0.0.1", recorder)) << "no prompt refuses";
    // Comparing the whole list also shows that the verifier was called exactly once for the
    // handshake.
    EXPECT_EQ(recorder->trust(), std::vector<IceSSL::TrustError>{IceSSL::ICE_ENUM(TrustError, InvalidTime)});
    // A certificate outside its period is a finding the user may accept, not a fatal one. The
    // accepting part further down depends on that.
    EXPECT_FALSE(m_store->containedSignificantErrors("127.0.0.1"));

    const auto denying = std::make_shared<RecordingPrompt>(std::make_pair(false, false));
    m_store->setUIPrompt(denying);
    EXPECT_FALSE(connect(pki(row.credential)));
    EXPECT_FALSE(connect(pki(row.credential)));
    // This copy is kept to the end of the test: chain and leaf refer into it and are compared with
    // the saved settings later.
    const auto asked = denying->asked();
    ASSERT_EQ(asked.size(), 2u) << "a denial without saving is asked again";
    const CertificateChain& chain = asked.front();
    EXPECT_FALSE(chain.verified);
    ASSERT_EQ(chain.certificates.size(), row.length);
    const CertificateInfo& leaf = chain.certificates.front();
    EXPECT_EQ(leaf.errors, row.leafErrors);
    EXPECT_EQ(leaf.fatalError, Kind::NoError);
    // Findings about the chain as a whole are recorded on the leaf, so the issuers must carry
    // none.
    for (std::size_t i = 1; i < chain.certificates.size(); ++i) {
        EXPECT_TRUE(chain.certificates[i].errors.empty()) << "certificate " << i;
    }
    // The clock's time is brought to microseconds, the unit of TimePoint, so that the two can be
    // compared.
    EXPECT_EQ(leaf.expiration < CertificateInfo::TimePoint(std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())),
              row.inThePast);
    // Starts as true so that the later check for false proves that errorLines set it.
    bool fatal = true;
    QStringList expectedLines;
    for (const char* line : row.errorLines) {
        expectedLines << line;
    }
    // Joined into one string, so a failure prints the expected and actual lines side by side.
    EXPECT_EQ(CertificatePrompt::errorLines(chain, fatal).join(" | ").toStdString(),
              expectedLines.join(" | ").toStdString());
    EXPECT_FALSE(fatal);
    {
        // Two denials without saving must have left no trace on disk, so what is read after the
        // accepting part was written by it.
        QSettings saved(QSettings::NativeFormat, QSettings::UserScope, "Tavix", "KnownSenders");
        EXPECT_TRUE(saved.childGroups().isEmpty());
    }

    const auto accepting = std::make_shared<RecordingPrompt>(std::make_pair(true, true));
    m_store->setUIPrompt(accepting);
    EXPECT_TRUE(connect(pki(row.credential)));
    EXPECT_TRUE(connect(pki(row.credential)));
    EXPECT_EQ(accepting->asked().size(), 1u);
    {
        QSettings saved(QSettings::NativeFormat, QSettings::UserScope, "Tavix", "KnownSenders");
        EXPECT_TRUE(saved.value("127.0.0.1/Accepted").toBool());
        EXPECT_TRUE(saved.value("127.0.0.1/Certificate0/Errors/0").toBool());
        // An absent key reads as false, which is what the rows with a CA expect, since their leaf
        // is not self-signed.
        EXPECT_EQ(saved.value("127.0.0.1/Certificate0/Errors/2").toBool(), leaf.selfSigned);
        // The settings hold whole seconds while the chain holds microseconds, so the value is cut
        // down before comparing.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(leaf.expiration.time_since_epoch());
        EXPECT_EQ(saved.value("127.0.0.1/Certificate0/ExpirationDate").toDouble(),
                  static_cast<double>(seconds.count()));
        EXPECT_EQ(saved.value("127.0.0.1/Certificate0/CertData").toString().toStdString(), leaf.fingerprint);
    }

    // The next start keeps the chain and admits it without asking the prompt, which says no.
    m_store = std::make_shared<CertificateStore>(std::make_shared<SignatureVerifier>());
    const auto refusing = std::make_shared<RecordingPrompt>(std::make_pair(false, false));
    m_store->setUIPrompt(refusing);
    EXPECT_TRUE(connect(pki(row.credential)));
    EXPECT_TRUE(refusing->asked().empty());
    QSettings saved(QSettings::NativeFormat, QSettings::UserScope, "Tavix", "KnownSenders");
    // Loading drops saved chains that have expired unless they were accepted in that state, so the
    // group must still be there after the new store has read it.
    EXPECT_EQ(saved.childGroups(), QStringList{"127.0.0.1"});
}

INSTANTIATE_TEST_SUITE_P(Periods, ValidityPeriodTest, ::testing::ValuesIn(kValidityCases),
                         [](const ::testing::TestParamInfo<ValidityCase>& info) { return testName(info.param.name); });

// The chain checks find a certificate outside its validity period on their own, should the TLS
// layer have named something else.
TEST_F(CertificateStoreTest, ChainChecksFindTheValidityPeriodThemselves)
{
    const struct {
        const char* name;
        const char* leaf;
        std::vector<Kind> leafErrors;
    } table[] = {
        {"valid", "leaf", {Kind::UntrustedRoot}},
        {"expired", "expired-leaf", {Kind::UntrustedRoot, Kind::Expired}},
        {"not yet valid", "future-leaf", {Kind::UntrustedRoot, Kind::Expired}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // Filled in by hand, without a handshake, so that the trust finding passed on can be
        // chosen freely.
        IceSSL::ConnectionInfoPtr info = new IceSSL::ConnectionInfo;
        info->verified = false;
        info->incoming = false;
        info->certs = {IceSSL::Certificate::load(pki(row.leaf).certFile),
                       IceSSL::Certificate::load(pki("ca").certFile)};
        // NoError is passed as the TLS layer's finding, so Expired in the rows below has to come
        // from checkCertificateChain.
        CertificateChain chain = translateInfo(info, "127.0.0.1", IceSSL::ICE_ENUM(TrustError, NoError));
        m_store->checkCertificateChain(chain);
        EXPECT_EQ(chain.certificates.front().errors, row.leafErrors);
        EXPECT_TRUE(chain.certificates.back().errors.empty());
    }

    using std::chrono::hours;
    // One reading of the clock serves the whole table, and the margins of an hour keep the outcome
    // from depending on how long the test takes.
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    const struct {
        const char* name;
        CertificateInfo::TimePoint validFrom;
        CertificateInfo::TimePoint expiration;
        bool valid;
    } periods[] = {
        {"inside", now - hours(1), now + hours(1), true},
        {"expired", now - hours(2), now - hours(1), false},
        {"not yet valid", now + hours(1), now + hours(2), false},
        {"start unknown, as read from the store", CertificateInfo::TimePoint(), now + hours(1), true},
        {"pseudo-certificate", CertificateInfo::TimePoint(), CertificateInfo::TimePoint(), false},
    };
    // A default time point is the epoch. As a start it lies in the past and passes; as an end it
    // is long over, so the row with both at their default is not valid.
    for (const auto& period : periods) {
        CertificateInfo certificate;
        certificate.validFrom = period.validFrom;
        certificate.expiration = period.expiration;
        EXPECT_EQ(CertificateStore::checkExpiration(certificate), period.valid) << period.name;
    }
}

// The TLS layer's one trust finding as recorded on the leaf, for findings no test handshake can
// produce (revocation, a bad signature) and for chains the TLS layer verified.
TEST_F(CertificateStoreTest, TrustFindingOfTheTlsLayerOnTheLeaf)
{
    using Trust = IceSSL::TrustError;
    // The table holds pointers to these three lists, so they have to outlive it. Each names its
    // certificates leaf first, as a sender would send them.
    const std::vector<const char*> selfSigned{"self"};
    const std::vector<const char*> caChain{"leaf", "ca"};
    const std::vector<const char*> leafAlone{"leaf"};
    // An unverified chain gets findings from its shape as well as from trust: PartialChain becomes
    // SelfSigned on the lone "self" and IncompleteChain on the lone "leaf". A verified chain gets
    // none from its shape, so only a name mismatch can appear there.
    const struct {
        const char* name;
        const std::vector<const char*>* certificates;
        bool verified;
        Trust trust;
        std::vector<Kind> leafErrors;
        Kind leafFatal;
    } table[] = {
        {"self-signed, partial chain",
         &selfSigned,
         false,
         IceSSL::ICE_ENUM(TrustError, PartialChain),
         {Kind::SelfSigned},
         Kind::NoError},
        {"self-signed, untrusted root",
         &selfSigned,
         false,
         IceSSL::ICE_ENUM(TrustError, UntrustedRoot),
         {Kind::SelfSigned},
         Kind::NoError},
        // The chain checks judge signatures themselves, and fatally.
        {"self-signed, bad signature",
         &selfSigned,
         false,
         IceSSL::ICE_ENUM(TrustError, InvalidSignature),
         {Kind::SelfSigned},
         Kind::NoError},
        {"self-signed, verified", &selfSigned, true, IceSSL::ICE_ENUM(TrustError, NoError), {}, Kind::NoError},
        {"revoked leaf", &caChain, false, IceSSL::ICE_ENUM(TrustError, Revoked), {Kind::UntrustedRoot}, Kind::Revoked},
        {"CA chain, bad signature",
         &caChain,
         false,
         IceSSL::ICE_ENUM(TrustError, InvalidSignature),
         {Kind::UntrustedRoot},
         Kind::NoError},
        {"CA chain, finding outside the table",
         &caChain,
         false,
         IceSSL::ICE_ENUM(TrustError, ChainTooLong),
         {Kind::UnknownFailure, Kind::UntrustedRoot},
         Kind::NoError},
        {"CA chain, verified", &caChain, true, IceSSL::ICE_ENUM(TrustError, NoError), {}, Kind::NoError},
        {"CA chain, verified, other name",
         &caChain,
         true,
         IceSSL::ICE_ENUM(TrustError, HostNameMismatch),
         {Kind::HostnameMismatch},
         Kind::NoError},
        {"leaf alone",
         &leafAlone,
         false,
         IceSSL::ICE_ENUM(TrustError, PartialChain),
         {Kind::IncompleteChain},
         Kind::NoError},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        IceSSL::ConnectionInfoPtr info = new IceSSL::ConnectionInfo;
        info->verified = row.verified;
        // The handshakes in the other tests are outgoing, so this is where the text "True" is
        // checked.
        info->incoming = true;
        info->cipher = "TLS_AES_256_GCM_SHA384";
        for (const char* credential : *row.certificates) {
            info->certs.push_back(IceSSL::Certificate::load(pki(credential).certFile));
        }
        // Only the translation runs here, not checkCertificateChain. That is why the rows with a
        // bad signature end without a fatal finding, whereas Revoked is fatal straight from the
        // translation.
        const CertificateChain chain = translateInfo(info, "sender.example", row.trust);
        EXPECT_EQ(chain.verified, row.verified);
        EXPECT_EQ(chain.incoming, "True");
        EXPECT_EQ(chain.host, "sender.example");
        EXPECT_EQ(chain.cipher, "TLS_AES_256_GCM_SHA384");
        // No address was filled in above, and the chain must then hold an empty one.
        EXPECT_EQ(chain.remoteAddress, "");
        ASSERT_EQ(chain.certificates.size(), row.certificates->size());
        EXPECT_EQ(chain.certificates.front().errors, row.leafErrors);
        EXPECT_EQ(chain.certificates.front().fatalError, row.leafFatal);
        for (std::size_t i = 1; i < chain.certificates.size(); ++i) {
            EXPECT_TRUE(chain.certificates[i].errors.empty()) << "certificate " << i;
        }
    }
    // A null connection has to end in an exception, not in an empty chain that a caller might take
    // for one without findings.
    EXPECT_THROW(translateInfo(nullptr, "sender.example", IceSSL::ICE_ENUM(TrustError, NoError)),
                 IceUtil::NullHandleException);
}

TEST_F(CertificateStoreTest, VerifierIsInstalledOnlyOverTlsAndAStore)
{
    // Made without any TLS configuration, so there is nothing for the verifier to be installed in.
    Ice::CommunicatorPtr plain = Ice::initialize();
    EXPECT_THROW(CertificateVerifier::install(plain, m_store), Utilities::Exception);
    // Ice wants a communicator destroyed explicitly. The check above is an EXPECT, so this line is
    // reached even when it fails.
    plain->destroy();
    // TLS is set up properly here, which leaves the null store as the only reason to throw.
    Testing::TlsPair tls(pki("self").certFile, pki("self").keyFile);
    EXPECT_THROW(CertificateVerifier::install(tls.receiver, nullptr), Utilities::Exception);
}

TEST_F(CertificateStoreTest, HostEscapingKeepsGroupsApart)
{
    // The slash and backslash have a meaning of their own in QSettings keys. The percent sign
    // starts an escape, so "50%/x" shows that it is escaped as well and the name can be turned
    // back.
    for (const char* host : {"a/b", "a\\b", "50%/x", "plain.example"}) {
        EXPECT_EQ(CertificateStore::hostOfGroup(CertificateStore::groupName(host)), host);
        EXPECT_FALSE(CertificateStore::groupName(host).contains('/'));
        EXPECT_FALSE(CertificateStore::groupName(host).contains('\\'));
    }
    EXPECT_EQ(CertificateStore::groupName("plain.example"), "plain.example");
    CertificateChain chain;
    // Unescaped, this host's entries would land in the Certificate0 subgroup of a host called
    // "evil" and read as part of that sender's chain.
    chain.host = "evil/Certificate0";
    m_store->checkCertificateChain(chain);
    m_store->saveCertificate(chain, true);
    // A second store on the same settings has seen nothing but what was saved, so knowing the
    // chain proves that the escaped group was written and read back under the right host.
    CertificateStore reloaded(std::make_shared<SignatureVerifier>());
    EXPECT_TRUE(reloaded.isKnownChain(chain));
    QSettings saved(QSettings::NativeFormat, QSettings::UserScope, "Tavix", "KnownSenders");
    EXPECT_EQ(saved.childGroups(), QStringList{"evil%2FCertificate0"});
}

TEST_F(CertificateStoreTest, ExpiredSavedChainIsDroppedAtLoadUnlessAcceptedExpired)
{
    {
        QSettings saved(QSettings::NativeFormat, QSettings::UserScope, "Tavix", "KnownSenders");
        saved.setValue("old.example/Accepted", true);
        // 1000 seconds after the epoch is early in 1970, so both saved chains have long expired.
        saved.setValue("old.example/Certificate0/ExpirationDate", 1000.0);
        saved.setValue("known.example/Accepted", true);
        saved.setValue("known.example/Certificate0/ExpirationDate", 1000.0);
        // The only difference between the two groups: it records that the chain was accepted with
        // the expiry finding, and so it is kept.
        saved.setValue("known.example/Certificate0/Errors/0", true);
    }
    // Constructing the store is the step under test, since loading is when the expired group is
    // removed from the settings.
    CertificateStore store(std::make_shared<SignatureVerifier>());
    QSettings saved(QSettings::NativeFormat, QSettings::UserScope, "Tavix", "KnownSenders");
    EXPECT_EQ(saved.childGroups(), QStringList{"known.example"});
}

TEST(HostnameTest, NamesAndWildcards)
{
    // A wildcard stands for exactly one whole label and needs at least two labels after it:
    // "*.corp.example" matches "a.corp.example" but neither "a.b.corp.example" nor "corp.example".
    // Elsewhere, as in "*.example" or "a*.corp.example", the star is ordinary text, and an address
    // is matched only by the same address.
    struct {
        const char* name;
        std::vector<std::string> names; // common name first
        const char* host;
        bool matches;
    } table[] = {
        {"case", {"sender.example"}, "SENDER.Example", true},
        {"wildcard three labels", {"*.corp.example"}, "a.corp.example", true},
        {"wildcard four labels", {"*.corp.example"}, "a.b.corp.example", false},
        {"wildcard two labels", {"*.corp.example"}, "corp.example", false},
        {"two-label wildcard is text", {"*.example"}, "a.example", false},
        {"wildcard over address", {"*.0.0.1"}, "127.0.0.1", false},
        {"alternative address", {"nothing", "127.0.0.1"}, "127.0.0.1", true},
        {"partial label", {"a*.corp.example"}, "ab.corp.example", false},
    };
    for (const auto& row : table) {
        CertificateInfo leaf;
        leaf.attributes["CommonName"] = row.names.front();
        // With a single name in the row the range is empty, so the leaf has a common name and no
        // alternative names.
        leaf.alternativeNames.assign(row.names.begin() + 1, row.names.end());
        EXPECT_EQ(CertificateStore::checkHostname(leaf, row.host), row.matches) << row.name;
    }
}

TEST(SignatureVerifierTest, RejectsNull)
{
    // Refused at construction, so no store exists that would first notice the absent verifier
    // during a handshake.
    EXPECT_THROW(CertificateStore{ISignatureVerifierPtr()}, Utilities::Exception);
}

} // namespace
