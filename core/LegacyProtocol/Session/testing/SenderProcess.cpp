#include "core/LegacyProtocol/Session/testing/SenderProcess.h"

#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "receiver/security/testing/ScriptedSenderSecurity.h"

#include <iostream>
#include <sstream>
#include <stdexcept>

namespace SenderSimulator {

namespace {

using LegacyProtocol::Testing::TestPki;

std::mutex g_outputMutex;

// Prints each operation before the servant dispatches it.
class PrintingInterceptor : public Ice::DispatchInterceptor {
public:
    explicit PrintingInterceptor(Ice::ObjectPtr servant) : m_servant(std::move(servant)) {}
    bool dispatch(Ice::Request& request) override
    {
        SenderProcess::printLine("call " + request.getCurrent().operation);
        return m_servant->ice_dispatch(request);
    }

private:
    Ice::ObjectPtr m_servant;
};

// What every sender process takes, in the order its usage text lists them.
const std::vector<SenderProcess::Option>& sharedOptions()
{
    static const std::vector<SenderProcess::Option> options = {
        {"--ca",
         {"FILE"},
         "the CA (a PEM file) that signed the sender's certificate; with --cert and --key. "
         "Without the three the process makes a throw-away CA and certificate of its own."},
        {"--cert", {"FILE"}, "the sender's certificate (PEM), signed by the CA of --ca."},
        {"--key", {"FILE"}, "the sender's private key (PEM) of --cert."},
        {"--ports",
         {"TCP", "SSL"},
         "serve on these ports (a sender started again answers where the one before "
         "did); free ports otherwise."},
        {"--sender-id",
         {"ID"},
         "serve a security service (user name and password sign-in) whose getId answers ID "
         "and which prints \"call <operation>\" for every call it dispatches."},
        {"--password",
         {"PW"},
         "with --sender-id: sign in only with this password and refuse any other as a wrong "
         "one; any password otherwise."},
        {"--pam",
         {"USER"},
         "with --sender-id and --password: sign in through a PAM conversation in place of the "
         "user name and password sign-in; the sender asks the receiver for the user name and the "
         "password over the receiver's callback object, takes only USER and the password of "
         "--password, and prints \"pam-answers <user answered> password right|wrong\"."},
        {"--accelerated",
         {},
         "also serve the reliable-UDP transport (\"vessassl\", on the ssl port's number), "
         "offer it to receivers and print its endpoint."},
        {"--help", {}, "print this text and end."},
    };
    return options;
}

// The text cut into lines of at most width characters after the indent.
std::string wrapped(const std::string& text, const std::string& indent, std::size_t width)
{
    std::string out;
    std::string line;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) {
        out += indent + line + "\n";
    }
    return out;
}

} // namespace

int SenderProcess::Options::number(const std::string& name, std::size_t index) const
{
    const std::string& text = at(name, index);
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size()) {
        throw std::invalid_argument(name + ": \"" + text + "\" is not a whole number");
    }
    return value;
}

SenderProcess::Options SenderProcess::Options::parse(int argc, char** argv, const std::vector<Option>& own)
{
    std::map<std::string, int> arity;
    for (const std::vector<Option>* list : {&sharedOptions(), &own}) {
        for (const Option& option : *list) {
            arity.emplace(option.name, static_cast<int>(option.values.size()));
        }
    }
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help") {
            options.values = {{"--help", {}}};
            return options;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const auto known = arity.find(argv[i]);
        if (known == arity.end() || i + known->second >= argc) {
            throw std::invalid_argument(std::string("unknown option or missing value: ") + argv[i] +
                                        " (--help lists the options)");
        }
        std::vector<std::string>& values = options.values[argv[i]];
        for (int k = 0; k < known->second; ++k) {
            values.push_back(argv[++i]);
        }
    }
    if (options.has("--ca") != options.has("--cert") || options.has("--ca") != options.has("--key")) {
        throw std::invalid_argument("--ca, --cert and --key go together");
    }
    if (options.has("--password") && !options.has("--sender-id")) {
        throw std::invalid_argument("--password needs --sender-id, whose security service checks it");
    }
    if (options.has("--pam") && !options.has("--password")) {
        throw std::invalid_argument("--pam needs --password, which its conversation takes");
    }
    return options;
}

std::string SenderProcess::Options::usage(const std::string& program, const std::string& summary,
                                          const std::vector<Option>& own)
{
    std::string text = "usage: " + program + " [options]\n" + wrapped(summary, "", 96) + "\noptions:\n";
    for (const std::vector<Option>* list : {&sharedOptions(), &own}) {
        for (const Option& option : *list) {
            text += "  " + option.name;
            for (const std::string& value : option.values) {
                text += " " + value;
            }
            text += "\n" + wrapped(option.text, "      ", 90);
        }
    }
    return text;
}

SenderProcess::SenderProcess(const Options& options, const std::string& caName, const Ice::PropertyDict& properties)
{
    TestPki::Credential sender;
    if (options.has("--ca")) {
        m_ca = {options.at("--ca"), std::string()};
        sender = {options.at("--cert"), options.at("--key")};
    } else {
        m_pki = std::make_unique<TestPki>();
        m_ca = m_pki->makeCa("ca", caName, TestPki::KeyType::EcP256);
        sender =
            m_pki->makeLeaf("sender", m_ca, "sender.test", {"DNS:localhost", "IP:127.0.0.1"}, TestPki::KeyType::EcP256);
    }
    const int tcpPort = options.has("--ports") ? options.number("--ports", 0) : 0;
    const int sslPort = options.has("--ports") ? options.number("--ports", 1) : 0;
    m_senderKeyFile = sender.keyFile;
    m_simulator = std::make_unique<Simulator>(m_ca, sender, tcpPort, sslPort, options.has("--accelerated"), properties,
                                              options.has("--host") ? options.at("--host") : std::string("127.0.0.1"));
    if (options.has("--sender-id")) {
        m_security = new Security::Testing::ScriptedSenderSecurity;
        m_security->setId(options.at("--sender-id"));
        // A receiver that connects for real signs in with a user name and password.
        m_security->setMethods2({static_cast<unsigned char>(SecurityNS::AuthMethodUserDomainPassword)});
        if (options.has("--password")) {
            m_security->setPassword(options.at("--password"));
        }
        if (options.has("--pam")) {
            // Offering PAM alone makes the receiver choose the PAM sign-in.
            m_security->setMethods2({static_cast<unsigned char>(SecurityNS::AuthMethodPam1)});
            m_security->conversePam(options.at("--pam"), options.at("--password"), &SenderProcess::printLine);
        }
        m_simulator->serveSecurity(new PrintingInterceptor(m_security));
        m_security->setSenderObject(m_simulator->communicator()->stringToProxy(m_simulator->senderMain().proxy("ssl")));
    }
    if (m_simulator->serves("vessassl")) {
        m_simulator->senderMain().setTransportCapabilities("transportype:vessaudp;transporttype:tcp;");
    }
}

SenderProcess::~SenderProcess() = default;

void SenderProcess::stop()
{
    m_simulator.reset();
}

void SenderProcess::printServed(const std::vector<std::pair<std::string, std::string>>& more)
{
    std::lock_guard<std::mutex> lock(g_outputMutex);
    std::cout << "ca " << m_ca.certFile << "\n"
              << "ssl " << m_simulator->factoryProxy("ssl") << "\n"
              << "tcp " << m_simulator->factoryProxy("tcp") << "\n"
              << "main " << m_simulator->senderMain().proxy("ssl") << "\n";
    if (m_security) {
        std::cout << "security " << m_simulator->securityProxy("ssl") << "\n";
    }
    if (m_simulator->serves("vessassl")) {
        std::cout << "vessassl " << m_simulator->endpoint("vessassl") << "\n";
    }
    for (const auto& [name, value] : more) {
        std::cout << name << " " << value << "\n";
    }
    std::cout << "ready" << std::endl;
}

void SenderProcess::printLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_outputMutex);
    std::cout << line << std::endl;
}

} // namespace SenderSimulator
