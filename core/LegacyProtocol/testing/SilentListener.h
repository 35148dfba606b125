#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace LegacyProtocol {
namespace Testing {

// A TCP listener on 127.0.0.1 that never accepts: connections complete in the kernel and then
// nothing answers, as with a peer that hangs.
class SilentListener {
public:
    SilentListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_socket, 16) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (m_socket >= 0) {
                ::close(m_socket);
            }
            throw std::runtime_error("no listener");
        }
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_socket); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return m_port; }
    // An ssl endpoint with no time-out: a call that waited for this peer would never return.
    std::string endpoint() const { return "ssl -h 127.0.0.1 -p " + std::to_string(m_port) + " -t infinite"; }

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace Testing
} // namespace LegacyProtocol
