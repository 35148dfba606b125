#pragma once

#include "IUIPrompt.h"

#include <QIcon>
#include <QObject>
#include <QStringList>

#include <string>
#include <utility>

namespace Security {

// The certificate prompt of the UI: applies the "Network.Certificate.VerificationPolicy" setting
// ("Accept", "Prompt" or "Deny", exact texts; anything else is "Prompt"), turns the chain into
// the lines the user reads and shows CertificatePromptDialog on the UI thread while the asking
// thread waits.
//
// Threads: create on the UI thread. promptForResponse is called on a handshake thread and blocks
// until the UI thread has closed the dialog; called on the UI thread itself it cannot show
// anything and denies.
class CertificatePrompt : public QObject, public IUIPrompt {
    Q_OBJECT

public:
    // windowIcon: the icon the prompt's window wears (the program's small icon, which its maker
    // knows; this layer does not).
    explicit CertificatePrompt(QIcon windowIcon = QIcon());

    std::pair<bool, bool> promptForResponse(const CertificateChain& chain) override;

    // The certificate lines (host, shown fingerprint, PEM, then "name : value" per attribute) and
    // the error lines of a chain, as the dialog gets them.
    static QStringList certificateLines(const CertificateChain& chain);
    static QStringList errorLines(const CertificateChain& chain, bool& fatal);

signals:
    // The user followed the dialog's user-guide link (UI thread).
    void signalOpenUserGuide();
    void signalShowCertificatePrompt(QStringList certificateLines, QStringList errorLines, bool* accept, bool* save,
                                     bool acceptDisabled, const std::string& promptText);

public slots:
    void onPromptForCertificate(QStringList certificateLines, QStringList errorLines, bool* accept, bool* save,
                                bool acceptDisabled, const std::string& promptText);

private:
    QIcon m_windowIcon;
};

} // namespace Security
