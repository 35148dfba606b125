#pragma once

#include "CertificateChain.h"

#include <memory>
#include <utility>

namespace Security {

// Asks the user about a chain with findings. Called on the thread that runs the TLS handshake
// (never the UI thread); returns only when the answer is known: (accept, save).
class IUIPrompt {
public:
    virtual ~IUIPrompt() = default;
    virtual std::pair<bool, bool> promptForResponse(const CertificateChain& chain) = 0;
};

} // namespace Security
