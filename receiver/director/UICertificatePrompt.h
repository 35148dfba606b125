#pragma once

#include "receiver/security/IUIPrompt.h"

namespace Receiver {

class UIDirector;

// The certificate store's way to the user: hands each question to the UI director. Called on the
// thread that judges the certificate (an Ice thread during the TLS handshake).
class UICertificatePrompt : public Security::IUIPrompt {
public:
    explicit UICertificatePrompt(UIDirector* director) : m_director(director) {}

    std::pair<bool, bool> promptForResponse(const Security::CertificateChain& chain) override;

private:
    UIDirector* m_director; // not owned
};

} // namespace Receiver
