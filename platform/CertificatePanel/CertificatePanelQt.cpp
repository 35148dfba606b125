#include "CertificatePanel.h"

#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace Platform {

namespace {

QString distinguishedName(const QSslCertificate& certificate, bool issuer)
{
    QStringList parts;
    const QList<QByteArray> attributes =
        issuer ? certificate.issuerInfoAttributes() : certificate.subjectInfoAttributes();
    for (const QByteArray& attribute : attributes) {
        const QStringList values = issuer ? certificate.issuerInfo(attribute) : certificate.subjectInfo(attribute);
        for (const QString& value : values) {
            parts << QString::fromLatin1(attribute) + QLatin1Char('=') + value;
        }
    }
    return parts.join(QStringLiteral(", "));
}

QString hexWithColons(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(':').toUpper());
}

} // namespace

CertificateDetailsDialog::CertificateDetailsDialog(const QSslCertificate& certificate, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("certificateDetailsDialog"));
    setWindowTitle(tr("Certificate"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    addField(form, QStringLiteral("Subject"), distinguishedName(certificate, false));
    addField(form, QStringLiteral("Issuer"), distinguishedName(certificate, true));
    addField(form, QStringLiteral("Serial number"), QString::fromLatin1(certificate.serialNumber()));
    addField(form, QStringLiteral("Valid from"), certificate.effectiveDate().toString(Qt::ISODate));
    addField(form, QStringLiteral("Valid until"), certificate.expiryDate().toString(Qt::ISODate));
    addField(form, QStringLiteral("SHA-256 fingerprint"),
             hexWithColons(certificate.digest(QCryptographicHash::Sha256)));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void CertificateDetailsDialog::addField(QFormLayout* form, const QString& field, const QString& text)
{
    auto* label = new QLabel(this);
    // A certificate's names are the sender's words: shown as text, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    form->addRow(tr(field.toUtf8().constData()) + QLatin1Char(':'), label);
    m_fields.append(qMakePair(field, label));
}

QString CertificateDetailsDialog::fieldText(const QString& field) const
{
    for (const auto& entry : m_fields) {
        if (entry.first == field) {
            return entry.second->text();
        }
    }
    return QString();
}

bool showCertificatePanel(const QByteArray& der)
{
    const QSslCertificate certificate(der, QSsl::Der);
    if (certificate.isNull()) {
        return false;
    }
    CertificateDetailsDialog dialog(certificate);
    dialog.exec();
    return true;
}

} // namespace Platform
