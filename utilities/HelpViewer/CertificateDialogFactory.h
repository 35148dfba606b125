#pragma once

#include "ICertificateDialog.h"

#include <memory>
#include <string>

class QWidget;

namespace Utilities {

// Makes the platform certificate panel for a PEM certificate.
class CertificateDialogFactory {
public:
    static std::shared_ptr<ICertificateDialog> create(std::string& pemText, QWidget* parent);
};

} // namespace Utilities
