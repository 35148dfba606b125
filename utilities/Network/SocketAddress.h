#pragma once

#include <cstdint>
#include <string>

namespace Utilities {

// A sender address as the user types it: "host", "host:port" or "[v6 address]:port", with a
// default port and the wish for an encrypted connection. Parsing never fails: a port that is not
// a number of 1..65535 keeps the default port (and is logged as a warning). Value type; no lock.
class SocketAddress {
public:
    SocketAddress(const std::string& address, std::uint16_t defaultPort, bool encryptConnection);
    virtual ~SocketAddress();

    virtual std::string hostname() const;
    virtual std::uint16_t port() const;
    // "" for an empty hostname, else hostname ":" port.
    virtual std::string fullAddress() const;
    // The hostname alone when the port is the default one, else fullAddress.
    virtual std::string displayAddress() const;
    virtual bool encryptConnection() const;

    // Sets the port from the text when it is a number of 1..65535; otherwise leaves it.
    void parsePort(const std::string& text);

private:
    std::string m_hostname;
    std::uint16_t m_port;
    std::uint16_t m_defaultPort;
    bool m_encryptConnection;
};

} // namespace Utilities
