#include "core/LegacyProtocol/testing/TestPki.h"

#include "core/LegacyProtocol/CipherUtilities.h"
#include "utilities/Exception.h"

#include <Ice/Ice.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

extern char** environ;

namespace LegacyProtocol {
namespace Testing {

namespace {

void checkName(const std::string& name)
{
    static const std::regex plain("[A-Za-z0-9_-]+");
    if (!std::regex_match(name, plain)) {
        throw Utilities::Exception("TestPki - invalid file stem '" + name + "'");
    }
}

std::vector<std::string> keyArguments(TestPki::KeyType keyType)
{
    if (keyType == TestPki::KeyType::EcP256) {
        return {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"};
    }
    return {"-newkey", "rsa:2048"};
}

std::string joinAltNames(const std::vector<std::string>& altNames)
{
    std::string joined;
    for (const auto& name : altNames) {
        joined += (joined.empty() ? "" : ",") + name;
    }
    return joined;
}

bool isDefault(const TestPki::Validity& validity)
{
    const TestPki::Validity standard;
    return validity.fromDays == standard.fromDays && validity.toDays == standard.toDays;
}

// "openssl ca" takes its dates as ASN.1 generalised time in UTC.
std::string generalizedTime(int daysFromNow)
{
    const std::time_t at = std::time(nullptr) + static_cast<std::time_t>(daysFromNow) * 24 * 60 * 60;
    std::tm utc{};
    gmtime_r(&at, &utc);
    char text[32] = {0};
    std::strftime(text, sizeof text, "%Y%m%d%H%M%SZ", &utc);
    return text;
}

} // namespace

TestPki::TestPki()
    : m_folder(std::make_unique<Utilities::Testing::ProcessScratchFolder>("pki")), m_dir(m_folder->path())
{
}

TestPki::~TestPki() = default;

std::string TestPki::path(const std::string& name, const char* suffix) const
{
    checkName(name);
    return m_dir + "/" + name + suffix;
}

TestPki::Credential TestPki::makeCa(const std::string& name, const std::string& commonName, KeyType keyType)
{
    Credential ca{path(name, ".pem"), path(name, ".key")};
    std::vector<std::string> arguments{"openssl", "req",
                                       "-x509",   "-nodes",
                                       "-days",   "30",
                                       "-subj",   "/CN=" + commonName,
                                       "-keyout", ca.keyFile,
                                       "-out",    ca.certFile,
                                       "-addext", "basicConstraints=critical,CA:TRUE",
                                       "-addext", "keyUsage=critical,keyCertSign,cRLSign"};
    const auto key = keyArguments(keyType);
    arguments.insert(arguments.begin() + 3, key.begin(), key.end());
    run(arguments);
    return ca;
}

TestPki::Credential TestPki::makeLeaf(const std::string& name, const Credential& ca, const std::string& commonName,
                                      const std::vector<std::string>& altNames, KeyType keyType,
                                      const Validity& validity)
{
    std::string extensions = "basicConstraints=critical,CA:FALSE\n"
                             "keyUsage=critical,digitalSignature,keyEncipherment\n"
                             "extendedKeyUsage=serverAuth,clientAuth\n";
    if (!altNames.empty()) {
        extensions += "subjectAltName=" + joinAltNames(altNames) + "\n";
    }
    return makeSigned(name, ca, commonName, extensions, keyType, validity);
}

TestPki::Credential TestPki::makeIntermediateCa(const std::string& name, const Credential& ca,
                                                const std::string& commonName, KeyType keyType, bool namesIssuerKey)
{
    std::string extensions = "basicConstraints=critical,CA:TRUE\n"
                             "keyUsage=critical,keyCertSign,cRLSign\n";
    if (!namesIssuerKey) {
        extensions += "authorityKeyIdentifier=none\n";
    }
    return makeSigned(name, ca, commonName, extensions, keyType, Validity());
}

TestPki::Credential TestPki::makeSigned(const std::string& name, const Credential& ca, const std::string& commonName,
                                        const std::string& extensionLines, KeyType keyType, const Validity& validity)
{
    Credential signedCredential{path(name, ".pem"), path(name, ".key")};
    const std::string request = path(name, ".csr");
    const std::string extensions = path(name, ".ext");
    std::ofstream(extensions) << extensionLines;
    std::vector<std::string> arguments{
        "openssl", "req", "-nodes", "-subj", "/CN=" + commonName, "-keyout", signedCredential.keyFile, "-out", request};
    const auto key = keyArguments(keyType);
    arguments.insert(arguments.begin() + 2, key.begin(), key.end());
    run(arguments);
    if (!isDefault(validity)) {
        issueDated(request, &ca, std::string(), extensions, validity, signedCredential.certFile);
        return signedCredential;
    }
    run({"openssl", "x509", "-req", "-in", request, "-CA", ca.certFile, "-CAkey", ca.keyFile, "-CAcreateserial",
         "-days", "30", "-sha256", "-extfile", extensions, "-out", signedCredential.certFile});
    return signedCredential;
}

TestPki::Credential TestPki::makeSelfSigned(const std::string& name, const std::string& commonName,
                                            const std::vector<std::string>& altNames, KeyType keyType,
                                            const Validity& validity)
{
    Credential self{path(name, ".pem"), path(name, ".key")};
    if (!isDefault(validity)) {
        const std::string request = path(name, ".csr");
        const std::string extensions = path(name, ".ext");
        {
            // The extensions "openssl req -x509" gives a self-signed certificate of its own accord.
            std::ofstream ext(extensions);
            ext << "basicConstraints=critical,CA:TRUE\n"
                << "subjectKeyIdentifier=hash\n";
            if (!altNames.empty()) {
                ext << "subjectAltName=" << joinAltNames(altNames) << "\n";
            }
        }
        std::vector<std::string> arguments{"openssl", "req",        "-nodes", "-subj", "/CN=" + commonName,
                                           "-keyout", self.keyFile, "-out",   request};
        const auto key = keyArguments(keyType);
        arguments.insert(arguments.begin() + 2, key.begin(), key.end());
        run(arguments);
        issueDated(request, nullptr, self.keyFile, extensions, validity, self.certFile);
        return self;
    }
    std::vector<std::string> arguments{"openssl", "req",        "-x509", "-nodes",
                                       "-days",   "30",         "-subj", "/CN=" + commonName,
                                       "-keyout", self.keyFile, "-out",  self.certFile};
    const auto key = keyArguments(keyType);
    arguments.insert(arguments.begin() + 3, key.begin(), key.end());
    if (!altNames.empty()) {
        arguments.push_back("-addext");
        arguments.push_back("subjectAltName=" + joinAltNames(altNames));
    }
    run(arguments);
    return self;
}

void TestPki::issueDated(const std::string& request, const Credential* ca, const std::string& selfKeyFile,
                         const std::string& extensions, const Validity& validity, const std::string& certFile)
{
    const std::string database = m_dir + "/ca-database";
    const std::string config = database + "/ca.cnf";
    if (!std::filesystem::exists(config)) {
        std::filesystem::create_directory(database);
        std::ofstream(database + "/index.txt").close();
        // Only the common name is asked of a request, and one subject may be issued many times.
        std::ofstream cnf(config);
        cnf << "[ca]\ndefault_ca = test\n"
            << "[test]\n"
            << "database = " << database << "/index.txt\n"
            << "new_certs_dir = " << database << "\n"
            << "serial = " << database << "/serial\n"
            << "default_md = sha256\n"
            << "policy = commonNameOnly\n"
            << "unique_subject = no\n"
            << "[commonNameOnly]\ncommonName = supplied\n";
    }
    std::vector<std::string> arguments{"openssl",     "ca",
                                       "-batch",      "-notext",
                                       "-config",     config,
                                       "-in",         request,
                                       "-out",        certFile,
                                       "-extfile",    extensions,
                                       "-startdate",  generalizedTime(validity.fromDays),
                                       "-enddate",    generalizedTime(validity.toDays),
                                       "-rand_serial"};
    if (ca != nullptr) {
        arguments.insert(arguments.end(), {"-cert", ca->certFile, "-keyfile", ca->keyFile});
    } else {
        arguments.insert(arguments.end(), {"-selfsign", "-keyfile", selfKeyFile});
    }
    run(arguments);
}

std::string TestPki::readFile(const std::string& file) const
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Spawned without a shell so that no argument is ever interpreted; output goes to a log file
// that becomes the exception text when the command fails.
void TestPki::run(const std::vector<std::string>& arguments) const
{
    const std::string log = m_dir + "/openssl.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw Utilities::Exception("TestPki - cannot start openssl");
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw Utilities::Exception("TestPki - openssl " + arguments[1] + " failed: " + readFile(log));
    }
}

Ice::PropertiesPtr TestPki::tlsProperties(const Credential& ca, const Credential* identity)
{
    Ice::PropertiesPtr properties = Ice::createProperties();
    Utilities::CipherUtilities::setStrongerIceSecurityDefaults(properties);
    properties->setProperty("Ice.Default.EncodingVersion", "1.0");
    properties->setProperty("Ice.Warn.Dispatch", "0");
    properties->setProperty("Ice.Warn.Connections", "0");
    properties->setProperty("IceSSL.VerifyPeer", "0");
    properties->setProperty("IceSSL.CheckCertName", "0");
    properties->setProperty("IceSSL.CAs", ca.certFile);
    if (identity != nullptr) {
        properties->setProperty("IceSSL.CertFile", identity->certFile);
        properties->setProperty("IceSSL.KeyFile", identity->keyFile);
    }
    return properties;
}

} // namespace Testing
} // namespace LegacyProtocol
