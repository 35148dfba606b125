#pragma once

#include "ICertificateDialog.h"

#include <string>

class QWidget;

namespace Utilities {

// The platform certificate panel over a PEM certificate: keeps the body (the text without its
// header and footer lines) and hands it to MacCertificateDialogHelper. UI thread only.
class MacCertificateDialog : public ICertificateDialog {
public:
    MacCertificateDialog(std::string& pemText, QWidget* parent);

    bool showCertificateDetails() override;
    const std::string& body() const { return m_body; }

private:
    std::string m_body;
};

} // namespace Utilities
