// A sender's certificates as the verifier meets them: the input is a two-byte length, the leaf's
// DER bytes of that length and the issuer's DER bytes, with one byte of the TLS layer's trust
// finding in front. The names are read and compared as parsed names, the chain is translated and
// decided with no prompt installed, and the verifier's hook answers without throwing. A
// certificate's self-issued flag and the issuer-name comparison of the certificate with itself
// must agree, since both compare the same two names.
#include "receiver/security/CertificateStore.h"
#include "receiver/security/CertificateVerifier.h"
#include "receiver/security/SignatureVerifier.h"
#include "receiver/security/testing/TrustSettings.h"

#include "platform/Trust/Trust.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "utilities/Exception.h"
#include "utilities/Log/Logger.h"
#include "utilities/testing/ProcessScratchFolder.h"

#include <IceSSL/IceSSL.h>
#include <QCoreApplication>
#include <QSettings>

#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Security;

// The TLS library's decoding of some malformed certificates leaves one certificate object behind
// the first time such a certificate is read in a process (running the same input five times
// leaks the same 384 bytes once): a cache of the library, not a loss per input. The library has
// no frame pointers, so its blocks can only be named by the library: objects of the program's
// own (certificates held, chains, names) are still reported, and the trust code's unit tests
// check its own use of the library for leaks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libcrypto.so\n";
}

namespace {

std::shared_ptr<CertificateStore> setUp()
{
    static int argc = 1;
    static char name[] = "certificateNamesFuzzer";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // kept for the process, as Qt wants
    // Removed at the process's end; a run that aborted leaves its folder to the next run.
    static const Utilities::Testing::ProcessScratchFolder folder("certificate-names");
    // An empty store of its own: nothing is known, so every chain is decided afresh.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder.path()));
    Security::Testing::installTrustSettings();
    g_logger.setLevel(Utilities::Log::DEBUG);
    return std::make_shared<CertificateStore>(std::make_shared<SignatureVerifier>());
}

std::string pemOf(const std::uint8_t* der, std::size_t size)
{
    std::vector<unsigned char> base64(4 * ((size + 2) / 3) + 1);
    const int length = EVP_EncodeBlock(base64.data(), der, static_cast<int>(size));
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    for (int at = 0; at < length; at += 64) {
        pem.append(reinterpret_cast<const char*>(base64.data()) + at, std::min(64, length - at));
        pem += '\n';
    }
    return pem + "-----END CERTIFICATE-----\n";
}

void checkNames(const std::string& pem)
{
    Platform::Trust::Names names;
    if (!Platform::Trust::readNames(pem, names)) {
        return;
    }
    if (names.selfIssued != Platform::Trust::namesIssuer(pem, pem)) {
        std::fprintf(stderr, "certificate names fuzzer: self-issued says %d, the name comparison %d\n",
                     names.selfIssued, !names.selfIssued);
        std::abort();
    }
    Platform::Trust::verifyAgainstItself(pem);
    Platform::Trust::derSha256(pem);
}

IceSSL::CertificatePtr decoded(const std::string& pem)
{
    try {
        return IceSSL::Certificate::decode(pem);
    } catch (const Ice::Exception&) {
        // Bytes the TLS library cannot read as a certificate never reach the verifier.
        return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::shared_ptr<CertificateStore> store = setUp();
    if (size < 3 || size > 32 * 1024) {
        return 0;
    }
    const auto trust = static_cast<IceSSL::TrustError>(
        data[0] % (static_cast<int>(IceSSL::ICE_ENUM(TrustError, UnknownTrustFailure)) + 1));
    const std::size_t leafSize = std::min<std::size_t>((data[1] << 8) | data[2], size - 3);
    const std::string leafPem = pemOf(data + 3, leafSize);
    const std::string issuerPem = pemOf(data + 3 + leafSize, size - 3 - leafSize);
    checkNames(leafPem);
    checkNames(issuerPem);
    Platform::Trust::namesIssuer(issuerPem, leafPem);

    // Ice's default constructor leaves the flags unset; the TLS layer always fills them.
    IceSSL::ConnectionInfoPtr info = new IceSSL::ConnectionInfo();
    info->incoming = false;
    info->verified = false;
    for (const std::string* pem : {&leafPem, &issuerPem}) {
        if (IceSSL::CertificatePtr certificate = decoded(*pem)) {
            info->certs.push_back(certificate);
        }
    }
    if (info->certs.empty()) {
        return 0;
    }
    try {
        CertificateChain chain = translateInfo(info, "sender.example", trust);
        store->validateCert(chain);
    } catch (const Utilities::Exception&) {
        // A certificate whose fields do not parse: the verifier's hook refuses it below.
    }
    CertificateVerifier verifier(store);
    verifier.verify(info);
    return 0;
}
