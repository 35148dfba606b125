#pragma once

#include <Ice/Properties.h>

#include <string>
#include <vector>

// A throw-away public-key infrastructure for tests: certificate authorities, leaf certificates
// signed by them and self-signed certificates, made with the openssl command line into a fresh
// temporary folder that the destructor removes. PEM files, unencrypted keys.
//
// Not thread-safe; one instance per test or fixture. Every operation throws Utilities::Exception
// with openssl's output when a command fails; names must be plain file stems ([A-Za-z0-9_-]).
namespace LegacyProtocol {
namespace Testing {

class TestPki {
public:
    struct Credential {
        std::string certFile;
        std::string keyFile;
    };

    enum class KeyType { Rsa2048, EcP256 };

    TestPki();
    ~TestPki();

    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;

    const std::string& dir() const { return m_dir; }

    Credential makeCa(const std::string& name, const std::string& commonName, KeyType keyType = KeyType::Rsa2048);
    // Signed by ca; altNames are subjectAltName entries such as "DNS:localhost" or "IP:127.0.0.1".
    Credential makeLeaf(const std::string& name, const Credential& ca, const std::string& commonName,
                        const std::vector<std::string>& altNames, KeyType keyType = KeyType::Rsa2048);
    Credential makeSelfSigned(const std::string& name, const std::string& commonName,
                              const std::vector<std::string>& altNames, KeyType keyType = KeyType::Rsa2048);

    // The PEM text of a file written by this PKI.
    std::string readFile(const std::string& path) const;

    // Properties of a test communicator on the program's stronger TLS defaults, encoding 1.0,
    // trusting ca without checking peers or names, and presenting identity when one is given.
    static Ice::PropertiesPtr tlsProperties(const Credential& ca, const Credential* identity);

private:
    std::string path(const std::string& name, const char* suffix) const;
    void run(const std::vector<std::string>& arguments) const;

    std::string m_dir;
};

} // namespace Testing
} // namespace LegacyProtocol
