#pragma once

#include <QString>

// Shows one certificate in the platform's certificate panel. UI thread only.
class MacCertificateDialogHelper {
public:
    // text: Base64 of one DER certificate; characters outside the Base64 alphabet are ignored.
    // False, with nothing shown, when the text is not Base64 or not a certificate; true once the
    // modal panel has closed.
    static bool showCertificatePanel(const QString& text);
};
