#pragma once

#include "core/LegacyProtocol/testing/TestPki.h"

#include <Ice/Ice.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Pairs of communicators on 127.0.0.1 for the Ice benchmarks, one pair per protocol (tcp, ssl and
// the transport plug-in's vessasocket and vessatls): a server with one servant and a client with
// a checked twoway proxy to it. All pairs are made once per run, since the transport runs once
// per process, and destroyed while Ice is still whole. A pair that cannot be made keeps the
// reason instead, so that its rows are reported as such and the others still run.
namespace BenchCommon {

struct IceProtocol {
    const char* name;
    bool tls;
    // Offered by the plug-in, which only those communicators load: a transport that cannot start
    // then costs its own rows only.
    bool plugin;
};

struct IceLink {
    Ice::CommunicatorPtr server;
    Ice::CommunicatorPtr client;
    // Twoway, with the call time-out.
    Ice::ObjectPrx proxy;
    // Empty when the link is up, else why it could not be made.
    std::string failure;
};

// The exception's type without the leading "::".
std::string describeIceFailure(const Ice::Exception& ex);

class IceLinks {
public:
    struct Options {
        // Names this program in the message about missing certificates.
        const char* program = "";
        // Set on both sides of every pair, after the TLS and plug-in properties.
        std::map<std::string, std::string> properties;
        // A new servant per pair, served under identity.
        std::function<Ice::ObjectPtr()> servant;
        std::string identity;
        int callTimeoutMs = 10000;
    };

    IceLinks(const std::vector<IceProtocol>& protocols, Options options);
    ~IceLinks();
    IceLinks(const IceLinks&) = delete;
    IceLinks& operator=(const IceLinks&) = delete;

    const IceLink& get(const std::string& protocol) const { return m_byProtocol.at(protocol); }

private:
    Ice::PropertiesPtr properties(const IceProtocol& protocol,
                                  const LegacyProtocol::Testing::TestPki::Credential& identity) const;
    IceLink make(const IceProtocol& protocol);

    Options m_options;
    std::unique_ptr<LegacyProtocol::Testing::TestPki> m_pki;
    LegacyProtocol::Testing::TestPki::Credential m_ca, m_server, m_client;
    std::map<std::string, IceLink> m_byProtocol;
};

} // namespace BenchCommon
