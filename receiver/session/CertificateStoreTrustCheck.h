#pragma once

#include "receiver/session/ISenderTrustCheck.h"

namespace Receiver {

// The program's trust check: a TLS handshake of its own with whatever answers at the address now,
// dialled as the connect dials it (the Ice facade's proxy of the sender's security service), which
// the communicator's certificate verifier judges through the certificate store, prompting the user
// when the chain has findings. The sender is trusted only when the handshake succeeded and the
// store holds an accepted decision for exactly the chain presented, so a communicator without the
// verifier, or with another store's, trusts nobody. The connection is closed before returning.
//
// Reads the communicator and the store from the Ice facade at each check. Any thread but the UI
// thread (the handshake may wait for a prompt there). Never throws.
class CertificateStoreTrustCheck : public ISenderTrustCheck {
public:
    bool isSenderTrusted(const std::string& host, unsigned int port) override;

private:
    static bool check(const std::string& host, unsigned int port);
};

} // namespace Receiver
