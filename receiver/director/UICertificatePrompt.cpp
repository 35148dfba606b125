/*
 * Hands the certificate chain to the UI director and returns its two answers unchanged.
 */
#include "UICertificatePrompt.h"

#include "UIDirector.h"

namespace Receiver {

std::pair<bool, bool> UICertificatePrompt::promptForResponse(const Security::CertificateChain& chain)
{
    return m_director->promptForCertificate(chain);
}

} // namespace Receiver
