/*
 * Reduces PEM text to its Base64 lines at construction and leaves decoding to the helper when the
 * panel is shown.
 */
#include "MacCertificateDialog.h"

#include "MacCertificateDialogHelper.h"

#include <QString>

#include <sstream>

namespace Utilities {

MacCertificateDialog::MacCertificateDialog(std::string& pemText, QWidget*)
{
    std::istringstream lines(pemText);
    std::string line;
    while (std::getline(lines, line)) {
        // Matches only at the start of a line, so dashes further in do not drop it.
        if (line.rfind("-----", 0) == 0) {
            continue;
        }
        m_body += line;
        m_body += '\n';
    }
}

bool MacCertificateDialog::showCertificateDetails()
{
    return MacCertificateDialogHelper::showCertificatePanel(QString::fromStdString(m_body));
}

} // namespace Utilities
