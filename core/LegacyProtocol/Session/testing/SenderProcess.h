#pragma once

#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/testing/TestPki.h"

#include <Ice/Ice.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Security {
namespace Testing {
class ScriptedSenderSecurity;
}
} // namespace Security

// What a sender's process on the command line (the simulator's process, the whole-road host)
// serves in common, made from its options: the simulator on the ports and credentials asked for,
// with --sender-id a scripted security service (user name and password sign-in, getId answering
// the id) that prints "call <operation>" for every dispatch, with --accelerated the reliable-UDP
// transport in the transport capabilities; and its "name value" lines on standard output.
//
// Options shared by every such process: --ca FILE --cert FILE --key FILE (PEM files, the sender's
// certificate signed by that CA; otherwise a throw-away CA of its own), --ports TCP SSL,
// --sender-id ID, --password PW (with --sender-id: any other password is refused), --pam USER (with
// --password: a PAM conversation over the receiver's callback object signs in), --accelerated,
// --help; each process adds its own (--desktop WIDTH HEIGHT among them). The usage text --help
// prints is made from the same lists the parser reads, so it names every option taken.
//
// Threads: made and printed from on the process's main thread; printLine from any thread (the
// security service's dispatch threads among them).
namespace SenderSimulator {

class SenderProcess {
public:
    // One option a process takes: its name, the words that stand for its values in the usage text
    // (as many as it takes), and what it does.
    struct Option {
        std::string name;
        std::vector<std::string> values;
        std::string text;
    };

    // Each option given once, with its values in order.
    struct Options {
        std::map<std::string, std::vector<std::string>> values;
        bool has(const std::string& name) const { return values.count(name) != 0; }
        const std::string& at(const std::string& name, std::size_t index = 0) const
        {
            return values.at(name).at(index);
        }
        // The value as a whole number; throws std::invalid_argument naming the option otherwise.
        int number(const std::string& name, std::size_t index = 0) const;

        // The shared options and the process's own. With --help anywhere, only --help is read.
        // Throws std::invalid_argument for an unknown option, a missing value or --ca, --cert and
        // --key not given together.
        static Options parse(int argc, char** argv, const std::vector<Option>& own = {});
        // The usage text of --help: "usage: <program> [options]", the summary, then every option
        // (the shared ones, then the process's own) with its values and what it does.
        static std::string usage(const std::string& program, const std::string& summary,
                                 const std::vector<Option>& own = {});
    };

    // caName: the common name of the throw-away CA. A process that takes --host ADDRESS (its own
    // option) serves on that address instead of 127.0.0.1. properties: the simulator communicator's own
    // (Simulator's constructor). Throws what the simulator throws.
    SenderProcess(const Options& options, const std::string& caName,
                  const Ice::PropertyDict& properties = Ice::PropertyDict());
    ~SenderProcess();
    SenderProcess(const SenderProcess&) = delete;
    SenderProcess& operator=(const SenderProcess&) = delete;

    Simulator& simulator() { return *m_simulator; }
    // The scripted security service; null without --sender-id.
    Security::Testing::ScriptedSenderSecurity* security() { return m_security.get(); }
    // The PEM file of the sender's private key (given, or the throw-away one).
    const std::string& senderKeyFile() const { return m_senderKeyFile; }
    // Ends the simulator (its communicator with it) before the process's other parts go.
    void stop();

    // Under the output lock: "ca", "ssl", "tcp", "main", then "security" and "vessassl" when
    // served, then the lines given, then "ready"; flushed.
    void printServed(const std::vector<std::pair<std::string, std::string>>& more = {});
    // One line on standard output under the output lock, flushed.
    static void printLine(const std::string& line);

private:
    std::unique_ptr<LegacyProtocol::Testing::TestPki> m_pki;
    LegacyProtocol::Testing::TestPki::Credential m_ca;
    std::string m_senderKeyFile;
    std::unique_ptr<Simulator> m_simulator;
    IceUtil::Handle<Security::Testing::ScriptedSenderSecurity> m_security;
};

} // namespace SenderSimulator
