#pragma once

#include <Ice/Properties.h>

#include "utilities/testing/ProcessScratchFolder.h"

#include <memory>
#include <string>
#include <vector>

// A throw-away public-key infrastructure for tests: certificate authorities, leaf certificates
// signed by them and self-signed certificates, made with the openssl command line into a fresh
// temporary folder that the destructor removes. PEM files, unencrypted keys. Certificates are
// valid from now for 30 days unless a Validity says otherwise; those with a period of their own
// are issued by "openssl ca" against a throw-away database in the same folder.
//
// Not thread-safe; one instance per test or fixture. Every operation throws Utilities::Exception
// with openssl's output when a command fails; names must be plain file stems ([A-Za-z0-9_-]).
// A common name may go on with further subject components ("host/O=Shop #1/OU=role=admin"),
// for certificates that are not dated.
namespace LegacyProtocol {
namespace Testing {

// A validity period in whole days from now; negative days lie in the past, so {-30, -1} has
// expired and {1, 30} is not yet valid.
struct CertificateValidity {
    int fromDays = 0;
    int toDays = 30;
};

class TestPki {
public:
    struct Credential {
        std::string certFile;
        std::string keyFile;
    };

    enum class KeyType { Rsa2048, EcP256 };
    using Validity = CertificateValidity;

    TestPki();
    ~TestPki();

    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;

    const std::string& dir() const { return m_dir; }

    Credential makeCa(const std::string& name, const std::string& commonName, KeyType keyType = KeyType::Rsa2048);
    // Signed by ca; altNames are subjectAltName entries such as "DNS:localhost" or "IP:127.0.0.1".
    Credential makeLeaf(const std::string& name, const Credential& ca, const std::string& commonName,
                        const std::vector<std::string>& altNames, KeyType keyType = KeyType::Rsa2048,
                        const Validity& validity = Validity());
    // A certificate authority signed by ca, for chains with intermediates. Without namesIssuerKey
    // it carries no authority key identifier, so that it links to any issuer of ca's name.
    Credential makeIntermediateCa(const std::string& name, const Credential& ca, const std::string& commonName,
                                  KeyType keyType = KeyType::Rsa2048, bool namesIssuerKey = true);
    Credential makeSelfSigned(const std::string& name, const std::string& commonName,
                              const std::vector<std::string>& altNames, KeyType keyType = KeyType::Rsa2048,
                              const Validity& validity = Validity());

    // The PEM text of a file written by this PKI.
    std::string readFile(const std::string& path) const;

    // Properties of a test communicator on the program's stronger TLS defaults, encoding 1.0,
    // trusting ca without checking peers or names, and presenting identity when one is given.
    static Ice::PropertiesPtr tlsProperties(const Credential& ca, const Credential* identity);

private:
    std::string path(const std::string& name, const char* suffix) const;
    void run(const std::vector<std::string>& arguments) const;
    Credential makeSigned(const std::string& name, const Credential& ca, const std::string& commonName,
                          const std::string& extensionLines, KeyType keyType, const Validity& validity);
    // Issues the request for validity with "openssl ca": by ca, or by the request's own key when
    // ca is null.
    void issueDated(const std::string& request, const Credential* ca, const std::string& selfKeyFile,
                    const std::string& extensions, const Validity& validity, const std::string& certFile);

    std::unique_ptr<Utilities::Testing::ProcessScratchFolder> m_folder;
    std::string m_dir;
};

} // namespace Testing
} // namespace LegacyProtocol
