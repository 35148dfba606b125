/*
 * Decides what happens to a sender's certificate chain by turning its findings into sentences,
 * applying the policy setting and, where a person must answer, asking on the UI thread.
 * promptForResponse runs on the asking thread and emits a blocking signal. The slot
 * onPromptForCertificate then fills and runs the dialog and writes the answer through two pointers
 * into the waiting caller's locals. Text travels as string lists whose first three certificate
 * lines are found by position. The deadline travels separately, in a map guarded by a mutex, so it
 * must be stored before the signal is emitted.
 */
#include "CertificatePrompt.h"

#include "CertificatePromptDialog.h"
#include "SecuritySettings.h"

#include "utilities/Log/LogStream.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <map>

namespace Security {

namespace {

using Texts = std::pair<std::string, std::string>;

// Keyed by the numbers of CertificateErrors. The first text speaks of the leaf, the second of a
// certificate further up the chain; an empty second text means the first serves at each position.
// HostnameMismatch (4) has no entry because findingText builds its sentence from the host.
const std::map<int, Texts>& findingTexts()
{
    // Built once, on the first call; C++ guards that initialization, so handshake threads may
    // arrive here together.
    static const std::map<int, Texts> texts = {
        {0,
         {"The certificate has expired or is not yet valid.",
          "A certificate in the certificate chain has expired or is not yet valid."}},
        {1,
         {"The certificate signature doesn't match the certificate.",
          "A signature in the certificate chain doesn't match the certificate."}},
        {2, {"The certificate authority cannot be verified because the certificate is self signed.", ""}},
        {3,
         {"The certificate authority cannot be verified as the certificate chain is incomplete.  Because of this, "
          "the signatures of the certificates cannot be verified.",
          ""}},
        {5, {"The connection will use a deprecated cipher.", ""}},
        {6,
         {"The certificate chain length exceeds the value specified by "
          "Telvane.Network.CertificateVerification.MaxChainSize.",
          ""}},
        {7, {"The certificate has been revoked.", "A certificate in the certificate chain has been revoked."}},
        {8,
         {"Cannot determine the revocation status of the certificate.",
          "Cannot determine the revocation status of a certificate in the certificate chain."}},
        {9,
         {"The certificate constraints are invalid.",
          "A certificate in the certificate chain has invalid constraints."}},
        {10,
         {"The certificate extensions are invalid.", "A certificate in the certificate chain has invalid extensions."}},
        {11,
         {"The certificate cannot be used for the specified purpose.",
          "A certificate in the certificate chain cannot be used for the specified purpose."}},
        {12,
         {"The certificate is explicitly not trusted.",
          "A certificate in the certificate chain is explicitly not trusted."}},
        {13, {"The root certificate is not trusted.", ""}},
        {14,
         {"The certificate is invalid due to an unknown failure.",
          "A certificate in the certificate chain is invalid due to an unknown failure."}},
    };
    return texts;
}

QString findingText(int kind, std::size_t position, const std::string& host)
{
    if (kind == CertificateInfo::HostnameMismatch) {
        return QString::fromStdString("The sender address (" + host +
                                      ") doesn't match any of the addresses on the certificate.");
    }
    const auto found = findingTexts().find(kind);
    if (found == findingTexts().end()) {
        // A kind without a text gives an empty string, not a failure.
        return QString();
    }
    const Texts& texts = found->second;
    // Expired at position 0 reads "The certificate has expired..."; at position 2 it reads "A
    // certificate in the certificate chain has expired...". UntrustedRoot at position 2 has an
    // empty second text, so the first is used.
    return QString::fromStdString(position == 0 || texts.second.empty() ? texts.first : texts.second);
}

} // namespace

CertificatePrompt::CertificatePrompt(QIcon windowIcon, DialTime dialTime)
    : m_windowIcon(std::move(windowIcon)), m_dialTime(std::move(dialTime))
{
    qRegisterMetaType<bool*>("bool*");
    qRegisterMetaType<std::string>("std::string");
    // Blocking, so that the emitting thread waits until the slot has returned. The slot's bool
    // pointers refer to that thread's stack and would dangle with a plain queued connection.
    connect(this, &CertificatePrompt::signalShowCertificatePrompt, this, &CertificatePrompt::onPromptForCertificate,
            Qt::BlockingQueuedConnection);
}

QStringList CertificatePrompt::certificateLines(const CertificateChain& chain)
{
    QStringList lines{QString::fromStdString(chain.host)};
    if (chain.certificates.empty()) {
        // An empty chain still yields three lines, because onPromptForCertificate reads positions
        // 0 to 2 and takes what follows as attributes.
        return lines << QString() << QString();
    }
    const CertificateInfo& leaf = chain.certificates.front();
    lines << QString::fromStdString(leaf.derFingerprint) << QString::fromStdString(leaf.pemText);
    for (const auto& attribute : leaf.attributes) {
        lines << QString::fromStdString(attribute.first + " : " + attribute.second);
    }
    return lines;
}

QStringList CertificatePrompt::errorLines(const CertificateChain& chain, bool& fatal)
{
    QStringList lines;
    fatal = false;
    for (std::size_t i = 0; i < chain.certificates.size(); ++i) {
        const CertificateInfo& certificate = chain.certificates[i];
        if (certificate.fatalError != CertificateInfo::NoError) {
            lines << "<b>Fatal:</b> " + findingText(certificate.fatalError, i, chain.host);
            fatal = true;
        }
        for (const auto kind : certificate.errors) {
            lines << findingText(kind, i, chain.host);
        }
    }
    // Texts don't name the certificate, so Expired on certificates 1 and 2 gives the same line
    // twice and one is kept. The leaf's wording differs and stays, as does a line with the fatal
    // mark.
    lines.removeDuplicates();
    return lines;
}

std::pair<bool, bool> CertificatePrompt::promptForResponse(const CertificateChain& chain)
{
    const std::string policy = readSetting(kVerificationPolicy, "Prompt");
    const QStringList certificate = certificateLines(chain);
    bool fatal = false;
    const QStringList errors = errorLines(chain, fatal);
    if (policy == "Accept" && !errors.isEmpty()) {
        // Trusting a certificate that failed its checks is never silent: each decision is a warning.
        LOG_WARN("The certificate was automatically accepted as directed by the VerificationPolicy, but errors were "
                 "found: ");
        for (const QString& line : errors) {
            LOG_WARN(line.toStdString());
        }
        // The pair is accepted, then saved: this acceptance isn't to be remembered.
        return {true, false};
    }
    bool acceptDisabled = false;
    std::string promptText = "Do you want to connect anyway?";
    // Deny still shows the dialog, so that the person learns why the connection stops; only the
    // ways to accept are taken out. Its text takes precedence over the one for fatal findings.
    if (policy == "Deny") {
        acceptDisabled = true;
        promptText = "Connection cannot proceed due to VerificationPolicy setting of \"Deny\"";
    } else if (fatal) {
        acceptDisabled = true;
        promptText = "Connection cannot proceed with fatal certificate issues.";
    }
    // A blocking queued signal emitted on the receiver's own thread would wait for itself forever,
    // so this must be checked before the emit.
    if (QThread::currentThread() == thread()) {
        LOG_ERROR("CertificatePrompt::promptForResponse - asked on the UI thread; the certificate is denied");
        return {false, false};
    }
    bool accept = false;
    bool save = false;
    const int dialMs = m_dialTime ? m_dialTime() : 0;
    {
        std::lock_guard<std::mutex> lock(m_deadlinesMutex);
        // The clock starts here, before the UI thread picks the question up, so time spent waiting
        // for that thread counts. With 30000 and a UI thread busy for 5 seconds, the dialog stays
        // open for about 25.
        m_deadlines[&accept] = dialMs > 0 ? QDeadlineTimer(dialMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    }
    // The lock isn't held here: the slot calls deadlineOf, which takes the same mutex, while this
    // thread waits for the slot.
    emit signalShowCertificatePrompt(certificate, errors, &accept, &save, acceptDisabled, promptText);
    {
        std::lock_guard<std::mutex> lock(m_deadlinesMutex);
        // Removed before the local goes out of scope, since a later question may have its answer
        // at the same address.
        m_deadlines.erase(&accept);
    }
    return {accept, save};
}

// The pointer serves only as a key and isn't read through. The deadline is returned as a copy, so
// the caller needs no lock to use it.
QDeadlineTimer CertificatePrompt::deadlineOf(const bool* accept) const
{
    std::lock_guard<std::mutex> lock(m_deadlinesMutex);
    const auto found = m_deadlines.find(accept);
    return found == m_deadlines.end() ? QDeadlineTimer(QDeadlineTimer::Forever) : found->second;
}

void CertificatePrompt::onPromptForCertificate(QStringList certificateLines, QStringList errorLines, bool* accept,
                                               bool* save, bool acceptDisabled, const std::string& promptText)
{
    CertificatePromptDialog dialog;
    dialog.setWindowIcon(m_windowIcon);
    connect(&dialog, &CertificatePromptDialog::signalOpenUserGuide, this, &CertificatePrompt::signalOpenUserGuide);
    // value() gives an empty string for a missing position, where indexing would be out of range.
    const QString address = certificateLines.value(0);
    const QString fingerprint = certificateLines.value(1);
    dialog.setCertificate(certificateLines.value(2));
    dialog.populateErrors(errorLines);
    // From host, fingerprint, PEM and two attributes, the two attributes remain.
    certificateLines = certificateLines.mid(3);
    dialog.populateCertInfo(certificateLines, address, fingerprint);
    dialog.setPromptText(QString::fromStdString(promptText));
    if (acceptDisabled) {
        dialog.disableCertificateAccept();
    }
    // The connect that asked has given up by its deadline; closed then, the question is a refusal
    // the person no longer has to give.
    const QDeadlineTimer deadline = deadlineOf(accept);
    // Declared after the dialog and therefore destroyed before it, so the timeout can't reach a
    // dialog that is gone.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, &dialog, [&dialog, address] {
        LOG_INFO("the certificate question for " << address.toStdString()
                                                 << " is closed unanswered: the connect it served has given up");
        // Leaves the dialog's selected flag unset, so the check after exec() turns this into a
        // refusal that isn't saved.
        dialog.reject();
    });
    // An endless deadline reports -1 as its remaining time, which the max below would turn into 0
    // and close the dialog at once. A deadline already past gives 0, and the timer fires as soon
    // as exec() runs its event loop.
    if (!deadline.isForever()) {
        giveUp.start(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
    }
    // Runs a nested event loop, in which another thread's question can open its own dialog; this
    // is why deadlines are kept per question.
    const int result = dialog.exec();
    // The result code alone doesn't show whether a button was pressed, as closing the window gives
    // one too.
    if (!dialog.userSelectedOption()) {
        *accept = false;
        *save = false;
        return;
    }
    switch (result) {
    case CertificatePromptDialog::AcceptAlways:
        *accept = true, *save = true;
        break;
    case CertificatePromptDialog::AcceptOnce:
        *accept = true, *save = false;
        break;
    case CertificatePromptDialog::Deny:
        *accept = false, *save = false;
        break;
    // Other codes leave the values promptForResponse started with, false and false.
    default:
        break;
    }
}

} // namespace Security
