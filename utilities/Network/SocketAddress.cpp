#include "SocketAddress.h"

#include "utilities/Log/LogStream.h"

#include <stdexcept>

namespace Utilities {

SocketAddress::SocketAddress(const std::string& address, std::uint16_t defaultPort, bool encryptConnection)
    : m_hostname(address), m_port(defaultPort), m_defaultPort(defaultPort), m_encryptConnection(encryptConnection)
{
    const std::size_t open = address.find('[');
    const std::size_t close = address.rfind(']');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        m_hostname = address.substr(open, close - open + 1);
        if (close + 1 < address.size() && address[close + 1] == ':') {
            parsePort(address.substr(close + 2));
        }
        return;
    }
    const std::size_t colon = address.rfind(':');
    if (colon != std::string::npos) {
        m_hostname = address.substr(0, colon);
        parsePort(address.substr(colon + 1));
    }
}

SocketAddress::~SocketAddress() = default;

void SocketAddress::parsePort(const std::string& text)
{
    int value = 0;
    try {
        value = std::stoi(text);
    } catch (const std::exception&) {
        return;
    }
    // A port outside the range would wrap to an unrelated port; the default is the safer guess.
    if (value < 1 || value > 65535) {
        LOG_WARN("port " << value << " is outside 1..65535; keeping port " << m_port);
        return;
    }
    m_port = static_cast<std::uint16_t>(value);
}

std::string SocketAddress::hostname() const
{
    return m_hostname;
}

std::uint16_t SocketAddress::port() const
{
    return m_port;
}

std::string SocketAddress::fullAddress() const
{
    return m_hostname.empty() ? std::string() : m_hostname + ":" + std::to_string(m_port);
}

std::string SocketAddress::displayAddress() const
{
    return m_port == m_defaultPort ? m_hostname : fullAddress();
}

bool SocketAddress::encryptConnection() const
{
    return m_encryptConnection;
}

} // namespace Utilities
