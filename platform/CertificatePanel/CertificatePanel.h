#pragma once

// Our stand-in for the platform's certificate panel: a modal Qt dialog with one certificate's
// details. UI thread only.

#include <QDialog>
#include <QSslCertificate>

class QLabel;
class QFormLayout;

namespace Platform {

// The details of one certificate: subject, issuer, serial number, validity and fingerprints.
class CertificateDetailsDialog : public QDialog {
public:
    explicit CertificateDetailsDialog(const QSslCertificate& certificate, QWidget* parent = nullptr);

    // The text shown for a field ("Subject", "Issuer", "Serial number", "Valid from", "Valid
    // until", "SHA-256 fingerprint"), empty for an unknown field.
    QString fieldText(const QString& field) const;

private:
    void addField(QFormLayout* form, const QString& field, const QString& text);

    QList<QPair<QString, QLabel*>> m_fields;
};

// Shows the panel modally for the certificate in DER form. False (and nothing shown) when the
// bytes are not a certificate; true when the panel has closed.
bool showCertificatePanel(const QByteArray& der);

} // namespace Platform
