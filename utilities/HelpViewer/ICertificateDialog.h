#pragma once

namespace Utilities {

// A platform certificate panel for one certificate. UI thread only.
class ICertificateDialog {
public:
    virtual ~ICertificateDialog() = default;
    // Shows the certificate modally; false when it could not be shown.
    virtual bool showCertificateDetails() = 0;
};

} // namespace Utilities
