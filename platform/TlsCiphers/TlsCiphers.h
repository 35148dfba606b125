#pragma once

#include <string>

// The TLS cipher expressions of the Ice security defaults are written in the syntax of the
// platform TLS stack: blank-separated terms applied left to right to the set of suites, "ALL" or
// "NONE" to start from every or no suite, "(pattern)" to add and "!(pattern)" to remove every
// suite whose standard name (such as "TLS_DH_anon_WITH_AES_256_CBC_SHA") contains a match of the
// regular expression, and a bare suite name to add or remove one suite. This facility turns such an
// expression into what the TLS back end that IceSSL uses here understands, with the same intent.
//
// Reentrant; no thread affinity. Throws Utilities::Exception naming the term for an expression
// that cannot be parsed or that leaves no suite.
namespace Platform {
namespace TlsCiphers {

enum class Profile {
    // Older peers without certificates must still be reachable: anonymous suites and old protocol
    // versions stay admitted, as the expression says.
    Legacy,
    // Peers must authenticate: no anonymous suite is admitted, whatever the expression says.
    Stronger,
};

// The "IceSSL.Ciphers" value for the back end.
std::string backendCipherList(const std::string& expression, Profile profile);

} // namespace TlsCiphers
} // namespace Platform
