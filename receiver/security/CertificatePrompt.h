#pragma once

#include "IUIPrompt.h"

#include <QDeadlineTimer>
#include <QIcon>
#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <mutex>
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
//
// The handshake that asks is part of a connect that gives up after its dial time, and an answer
// given after that reaches no connection: the question closes unanswered (deny, not saved) once
// the dial time has passed since it was asked.
class CertificatePrompt : public QObject, public IUIPrompt {
    Q_OBJECT

public:
    // The dial time in milliseconds, read at each question; none, or a value of 0 or less, leaves
    // the question open until it is answered.
    using DialTime = std::function<int()>;

    // windowIcon: the icon the prompt's window wears (the program's small icon, which its maker
    // knows; this layer does not). dialTime: the connect's dial time (the connection layer's).
    explicit CertificatePrompt(QIcon windowIcon = QIcon(), DialTime dialTime = DialTime());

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
    // The deadline of the question whose answer is written to accept, or none.
    QDeadlineTimer deadlineOf(const bool* accept) const;

    QIcon m_windowIcon;
    DialTime m_dialTime;
    // The open questions' deadlines, keyed by the address of each one's answer, which no other
    // open question shares: they travel beside the six arguments of the dialog's road.
    mutable std::mutex m_deadlinesMutex;
    std::map<const bool*, QDeadlineTimer> m_deadlines;
};

} // namespace Security
