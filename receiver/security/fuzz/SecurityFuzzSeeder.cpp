// Writes the seeds of one of the trust fuzz targets into the folder given after its name:
// "certificateNames" gets certificates made by the openssl command line (a chain with an
// intermediate, names holding "=", "#", "+" and "," that once stopped the handshake, alternative
// names, a self-signed leaf and an EC key), each as trust byte, leaf length, leaf and issuer DER;
// "knownSenders" gets stores that the real store saved, after a host line, beside damaged ones.
#include "receiver/security/CertificateStore.h"
#include "receiver/security/SignatureVerifier.h"
#include "receiver/security/testing/TrustSettings.h"

#include "core/LegacyProtocol/testing/TestPki.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using LegacyProtocol::Testing::TestPki;
using namespace Security;

namespace {

// A file that cannot be opened reads as empty text, with no error raised.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Converts PEM text to DER bytes. Text without a readable certificate, the empty string included,
// gives an empty result; the self-signed seed with no issuer relies on that.
std::string derOf(const std::string& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (certificate == nullptr) {
        return std::string();
    }
    // Given a null pointer, i2d_X509 allocates the buffer itself, which is why it is released with
    // OPENSSL_free.
    unsigned char* bytes = nullptr;
    const int length = i2d_X509(certificate, &bytes);
    std::string der(reinterpret_cast<const char*>(bytes), length > 0 ? length : 0);
    OPENSSL_free(bytes);
    X509_free(certificate);
    return der;
}

// Lays out one input as LLVMFuzzerTestOneInput in CertificateNamesFuzzer.cpp takes it apart. The
// length goes high byte first: a leaf of 800 bytes (0x0320) is written as 0x03, 0x20. The issuer
// needs no length, since it is whatever follows the leaf.
std::string pair(unsigned char trust, const std::string& leafPem, const std::string& issuerPem)
{
    const std::string leaf = derOf(leafPem);
    std::string bytes{static_cast<char>(trust), static_cast<char>(leaf.size() >> 8),
                      static_cast<char>(leaf.size() & 0xff)};
    return bytes + leaf + derOf(issuerPem);
}

std::vector<std::string> certificateSeeds()
{
    TestPki pki;
    const auto ca = pki.makeCa("ca", "Test Root/O=Store #1/OU=role=admin");
    const auto intermediate = pki.makeIntermediateCa("mid", ca, "Middle, Inc/O=A\\+B/OU=x+CN=y");
    const auto leaf = pki.makeLeaf("leaf", intermediate, "sender.example", {"DNS:sender.example", "IP:127.0.0.1"});
    const auto ecLeaf = pki.makeLeaf("ecleaf", ca, "ec.example/O=x=y", {"DNS:ec.example"}, TestPki::KeyType::EcP256);
    const auto self = pki.makeSelfSigned("self", "self.example/O=#hash", {"DNS:self.example"});
    const auto file = [&](const TestPki::Credential& c) { return pki.readFile(c.certFile); };
    // The second pair puts the intermediate in the leaf's place with the CA as issuer, the fourth
    // has no issuer bytes at all, and the last gives the same certificate on both sides.
    return {
        pair(0, file(leaf), file(intermediate)), pair(16, file(intermediate), file(ca)),
        pair(0, file(ecLeaf), file(ca)),         pair(18, file(self), ""),
        pair(13, file(self), file(self)),
    };
}

// Builds a chain of one certificate whose common name is the host; the expiration is in seconds
// since the clock's epoch.
CertificateChain chainOf(const std::string& host, std::int64_t expiration,
                         std::vector<CertificateInfo::CertificateErrors> errors)
{
    CertificateChain chain;
    chain.host = host;
    CertificateInfo certificate;
    certificate.expiration = CertificateInfo::TimePoint(std::chrono::seconds(expiration));
    certificate.errors = std::move(errors);
    certificate.attributes["CommonName"] = host;
    chain.certificates.push_back(certificate);
    return chain;
}

// Lets the real store write a file with three decisions, then puts different host lines in front
// of it and adds two handwritten files.
std::vector<std::string> knownSendersSeeds()
{
    QTemporaryDir home;
    // Must precede the store, because setPath does not affect QSettings objects that already
    // exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    Security::Testing::installTrustSettings();
    {
        CertificateStore store(std::make_shared<SignatureVerifier>());
        // Same host, date and error as the chain the fuzz target builds for "known.example", so
        // the first seed starts from a chain the file already holds.
        store.saveCertificate(chainOf("known.example", 1000, {CertificateInfo::Expired}), true);
        // The host reads a/b\c%d: slash, backslash and percent all have a meaning of their own in
        // QSettings keys or their escaped form.
        store.saveCertificate(
            chainOf("a/b\\c%d", 2000000000, {CertificateInfo::SelfSigned, CertificateInfo::HostnameMismatch}), false);
        store.saveCertificate(chainOf("[::1]:5000", 1, {}), true);
    }
    // Read after the block has destroyed the store, since QSettings may hold writes back until it
    // is synced or destroyed.
    const std::string saved = readAll(home.path().toStdString() + "/Tavix/KnownSenders.conf");
    PropertiesGlobalAccessor::ClearInstance();
    // The first three differ just in the host line, so each asks for another entry of the same
    // file. The fourth has an expiration far beyond a 64-bit integer; the fifth has a date that is
    // no number, QSettings' notation for an invalid value and an unclosed quote.
    return {
        "known.example\n" + saved,
        "a/b\\c%d\n" + saved,
        "[::1]:5000\n" + saved,
        "known.example\n[known.example]\nAccepted=true\nCertificate0\\ExpirationDate=1e308\nCertificate0\\Errors\\0="
        "true\n",
        "known.example\n[known.example]\nAccepted=@Invalid()\nCertificate0\\ExpirationDate=nan\n[known.example%2F]\nx="
        "\"\n",
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s certificateNames|knownSenders <seed folder>\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    const std::string kind = argv[1];
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    // Any first argument other than "certificateNames" selects the known-senders seeds, a mistyped
    // one included.
    const std::vector<std::string> seeds = kind == "certificateNames" ? certificateSeeds() : knownSendersSeeds();
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        // Files are named seed0, seed1 and so on; a rerun overwrites those names and leaves other
        // files in the folder alone.
        std::ofstream(folder / ("seed" + std::to_string(i)), std::ios::binary) << seeds[i];
    }
    return 0;
}
