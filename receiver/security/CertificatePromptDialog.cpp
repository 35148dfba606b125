#include "CertificatePromptDialog.h"

#include "utilities/HelpViewer/MacCertificateDialogHelper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Security {

namespace {

QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// The base64 body of a PEM certificate, line breaks kept.
QString pemBody(const std::string& pem)
{
    QString body = QString::fromStdString(pem);
    body.remove("-----BEGIN CERTIFICATE-----\n");
    body.remove("-----END CERTIFICATE-----\n");
    return body;
}

} // namespace

CertificatePromptDialog::CertificatePromptDialog(QWidget* parent)
    : QDialog(parent), m_prompt(new QLabel(this)), m_address(new QLabel(this)), m_fingerprint(new QLabel(this)),
      m_errors(new QListWidget(this)), m_details(new QTreeWidget(this)), m_deny(button("deny", tr("Deny"), this)),
      m_acceptOnce(button("acceptOnce", tr("Accept Once"), this)),
      m_acceptAlways(button("acceptAlways", tr("Accept Always"), this)), m_close(button("close", tr("Close"), this)),
      m_showCertificate(button("showCertificate", tr("Show Certificate"), this))
{
    setWindowTitle(tr("Sender certificate"));
    m_prompt->setObjectName("prompt");
    m_errors->setObjectName("errors");
    m_details->setObjectName("details");
    m_details->setHeaderLabels({tr("Field"), tr("Value")});
    m_close->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_showCertificate);
    auto* help = button("help", tr("Help"), this);
    buttons->addWidget(help);
    buttons->addStretch();
    for (QPushButton* b : {m_deny, m_acceptOnce, m_acceptAlways, m_close}) {
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_address);
    layout->addWidget(m_errors);
    layout->addWidget(m_details);
    layout->addWidget(m_fingerprint);
    layout->addWidget(m_prompt);
    layout->addLayout(buttons);
    connect(m_deny, &QPushButton::clicked, this, [this] { answer(Deny); });
    connect(m_acceptOnce, &QPushButton::clicked, this, [this] { answer(AcceptOnce); });
    connect(m_acceptAlways, &QPushButton::clicked, this, [this] { answer(AcceptAlways); });
    connect(m_close, &QPushButton::clicked, this, [this] { answer(Deny); });
    connect(help, &QPushButton::clicked, this, &CertificatePromptDialog::signalOpenUserGuide);
    connect(m_showCertificate, &QPushButton::clicked, this,
            [this] { MacCertificateDialogHelper::showCertificatePanel(pemBody(m_pemText)); });
}

void CertificatePromptDialog::answer(int result)
{
    m_selected = true;
    done(result);
}

void CertificatePromptDialog::setCertificate(const std::string& pemText)
{
    m_pemText = pemText;
    m_showCertificate->setEnabled(!pemText.empty());
}

void CertificatePromptDialog::populateErrors(const QStringList& errors)
{
    m_errors->clear();
    m_errors->addItems(errors);
}

void CertificatePromptDialog::populateCertInfo(const QStringList& lines, const QString& address,
                                               const QString& fingerprint)
{
    m_address->setText(tr("Sender: %1").arg(address));
    m_fingerprint->setText(tr("Certificate fingerprint: %1").arg(fingerprint));
    m_details->clear();
    for (const QString& line : lines) {
        const int separator = line.indexOf(" : ");
        m_details->addTopLevelItem(new QTreeWidgetItem(
            {separator < 0 ? line : line.left(separator), separator < 0 ? QString() : line.mid(separator + 3)}));
    }
}

void CertificatePromptDialog::setPromptText(const std::string& text)
{
    m_prompt->setText(QString::fromStdString(text));
}

void CertificatePromptDialog::disableCertificateAccept()
{
    m_deny->hide();
    m_acceptOnce->hide();
    m_acceptAlways->hide();
    m_close->show();
}

} // namespace Security
