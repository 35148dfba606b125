#pragma once

#include <string>

namespace Receiver {

// Checks that whatever answers at an address now presents a certificate the receiver trusts
// (the certificate store's decision over a fresh TLS handshake). The session asks before it lets
// stored credentials go to a sender that may have been replaced. Any thread but the UI thread (a
// prompt may be shown there). Never throws: what it cannot judge it refuses.
class ISenderTrustCheck {
public:
    virtual ~ISenderTrustCheck() = default;
    virtual bool isSenderTrusted(const std::string& host, unsigned int port) = 0;
};

} // namespace Receiver
