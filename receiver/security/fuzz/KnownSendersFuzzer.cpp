// The known-senders store as a file from outside (a copy from another machine, a damaged disk, a
// hostile program of the same user): the input's first line names a sender host, the rest is the
// store's file. The store loads it, decides a chain of that host and saves a decision; a store
// opened afterwards either does not know the chain or knows it with the decision that was saved,
// never the opposite one, whatever the file held beside it.
#include "receiver/security/CertificateStore.h"
#include "receiver/security/SignatureVerifier.h"
#include "receiver/security/testing/TrustSettings.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "utilities/Log/Logger.h"
#include "utilities/testing/ProcessScratchFolder.h"

#include <QCoreApplication>
#include <QSettings>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Security;

namespace {

// Removed at the process's end; a run that aborted leaves its folder to the next run.
const std::string& baseFolder()
{
    static const Utilities::Testing::ProcessScratchFolder folder("known-senders");
    return folder.path();
}

bool setUp()
{
    static int argc = 1;
    static char name[] = "knownSendersFuzzer";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // kept for the process, as Qt wants
    Security::Testing::installTrustSettings();
    g_logger.setLevel(Utilities::Log::DEBUG);
    // To read what the store did with a crashing input: KNOWN_SENDERS_FUZZER_LOG=1.
    if (std::getenv("KNOWN_SENDERS_FUZZER_LOG") != nullptr) {
        g_logger.setLoggerCallback([](const char* line) { std::fprintf(stderr, "%s\n", line); });
    }
    return true;
}

CertificateChain chainOf(const std::string& host)
{
    CertificateChain chain;
    chain.host = host;
    CertificateInfo certificate;
    certificate.expiration = CertificateInfo::TimePoint(std::chrono::seconds(1000));
    certificate.errors = {CertificateInfo::Expired};
    certificate.attributes["CommonName"] = host;
    chain.certificates.push_back(certificate);
    return chain;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    if (size > 256 * 1024) {
        return 0;
    }
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    std::string host = input.substr(0, std::min<std::size_t>(newline, 200));
    if (host.empty()) {
        host = "known.example";
    }

    // A home of its own for each input, so that no earlier store is read back from Qt's cache.
    static unsigned counter = 0;
    const std::string home = baseFolder() + "/" + std::to_string(++counter);
    std::filesystem::create_directories(home + "/Tavix");
    ::chmod(home.c_str(), 0700);
    ::chmod((home + "/Tavix").c_str(), 0700);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(home));
    const std::string file = home + "/Tavix/KnownSenders.conf";
    std::ofstream(file, std::ios::binary) << (newline == std::string::npos ? std::string() : input.substr(newline + 1));
    ::chmod(file.c_str(), 0600);

    const bool accepted = size % 2 == 0;
    {
        CertificateStore store(std::make_shared<SignatureVerifier>());
        CertificateChain chain = chainOf(host);
        store.validateCert(chain);
        store.containedSignificantErrors(host);
        store.saveCertificate(chainOf(host), accepted);
    }
    {
        CertificateStore store(std::make_shared<SignatureVerifier>());
        const auto decision = store.knownDecision(chainOf(host));
        if (decision && *decision != accepted) {
            std::fprintf(stderr, "known senders fuzzer: host \"%s\" saved as %d read back as %d\n", host.c_str(),
                         accepted, *decision);
            std::abort();
        }
    }
    std::error_code error;
    std::filesystem::remove_all(home, error);
    return 0;
}
