/*
 * Binds the callers' certificate panel interface to the macOS implementation, so they name no
 * concrete type and share ownership of the result.
 */
#include "CertificateDialogFactory.h"

#include "MacCertificateDialog.h"

namespace Utilities {

std::shared_ptr<ICertificateDialog> CertificateDialogFactory::create(std::string& pemText, QWidget* parent)
{
    return std::make_shared<MacCertificateDialog>(pemText, parent);
}

} // namespace Utilities
