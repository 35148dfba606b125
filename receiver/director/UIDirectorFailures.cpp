// The UI director's answers to a failed connect: the control panel back to idle, the status text of
// the failure and its entry of the error table; a display refused on a connected session; and the
// connection-state signals that the sessions' input systems follow.
#include "UIDirector.h"

#include "ZqStatusHandler.h"
#include "receiver/input/InputSystemFacade.h"
#include "receiver/security/CertificateStore.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/shell/Error.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/receiver/QProperty.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Network/SocketAddress.h"
#include "utilities/ThreadChecker.h"

#include <QCoreApplication>
#include <QThread>

#include <cstring>

namespace Receiver {

namespace {

bool onUiThread()
{
    return QCoreApplication::instance() == nullptr ||
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

const std::vector<UIDirector::FailureSlot>& UIDirector::failureSlots()
{
    static const std::vector<FailureSlot> table = {
        {"slotNotAuthenticatedException", &UIDirector::slotNotAuthenticatedException,
         &ZqStatusHandler::authenticationFailed, 2},
        {"slotUserNotAllowed", &UIDirector::slotUserNotAllowed, &ZqStatusHandler::connectionFailed, 43},
        {"slotVantorConsoleEnabledException", &UIDirector::slotVantorConsoleEnabledException,
         &ZqStatusHandler::vantorConsoleEnabled, 20},
        {"slotNotAuthorizedException", &UIDirector::slotNotAuthorizedException, &ZqStatusHandler::authorizationFailed,
         6},
        {"slotExpiredCredentials", &UIDirector::slotExpiredCredentials, &ZqStatusHandler::authorizationFailed, 7},
        {"slotAuthenticationCancelled", &UIDirector::slotAuthenticationCancelled,
         &ZqStatusHandler::authenticationCancelled, 0},
        {"slotConnectTimeout", &UIDirector::slotConnectTimeout, &ZqStatusHandler::connectTimeout, 26},
        {"slotSwiftlaneSwitchTimeout", &UIDirector::slotSwiftlaneSwitchTimeout, &ZqStatusHandler::connectionFailed, 46},
        {"slotDnsLookupFailed", &UIDirector::slotDnsLookupFailed, &ZqStatusHandler::dnsLookupFailed, 25},
        {"slotUnableToConnect", &UIDirector::slotUnableToConnect, &ZqStatusHandler::connectionFailed, 1},
        {"slotConnectionTypeMismatch", &UIDirector::slotConnectionTypeMismatch, &ZqStatusHandler::connectionFailed, 38},
    };
    return table;
}

void UIDirector::initFailureSignals(IReceiverSession& session)
{
    // Direct, like every session signal: the slots run where the session reports. Those of the
    // UI-thread event handling show their box there; those of the connect thread (expired
    // credentials, a console in use, the progress texts) reach the widgets through the UI thread's
    // queue and wait for the box there.
    const auto direct = Qt::DirectConnection;
    using S = IReceiverSession;
    connect(&session, &S::signalNotAuthenticatedException, this, &UIDirector::slotNotAuthenticatedException, direct);
    connect(&session, &S::signalNotAuthorizedException, this, &UIDirector::slotNotAuthorizedException, direct);
    connect(&session, &S::signalExpiredCredentials, this, &UIDirector::slotExpiredCredentials, direct);
    connect(&session, &S::signalUserNotAllowed, this, &UIDirector::slotUserNotAllowed, direct);
    connect(&session, &S::signalAuthenticationCancelled, this, &UIDirector::slotAuthenticationCancelled, direct);
    connect(&session, &S::signalUnableToConnect, this, &UIDirector::slotUnableToConnect, direct);
    connect(&session, &S::signalConnectRefused, this, &UIDirector::slotConnectRefused, direct);
    connect(&session, &S::signalDisplayRefused, this, &UIDirector::slotDisplayRefused, direct);
    connect(&session, &S::signalVantorConsoleEnabledException, this, &UIDirector::slotVantorConsoleEnabledException,
            direct);
    connect(&session, &S::signalAuthorizing, this, &UIDirector::slotAuthorizing, direct);
    connect(&session, &S::signalAuthenticating, this, &UIDirector::slotAuthenticating, direct);
    connect(&session, &S::signalConnectTimeout, this, &UIDirector::slotConnectTimeout, direct);
    connect(&session, &S::signalSwiftlaneSwitchTimeout, this, &UIDirector::slotSwiftlaneSwitchTimeout, direct);
    connect(&session, &S::signalDnsLookupFailed, this, &UIDirector::slotDnsLookupFailed, direct);
    connect(&session, &S::signalConnectionTypeMismatch, this, &UIDirector::slotConnectionTypeMismatch, direct);
    // A codec the sender cannot serve ends the connect as a mismatched connection type does.
    connect(&session, &S::signalCodecTypeMismatch, this, &UIDirector::slotConnectionTypeMismatch, direct);
}

void UIDirector::resetControlPanelAfterFailure()
{
    ZqMainUI* panel = m_controlPanel.data();
    if (panel == nullptr) {
        return;
    }
    if (onUiThread()) {
        panel->connectFailed();
        return;
    }
    // From a connect thread the widgets are reached through the UI thread's queue; the error box
    // posted after this runs after it.
    QPointer<ZqMainUI> guarded = panel;
    QMetaObject::invokeMethod(
        panel,
        [guarded] {
            if (guarded) {
                guarded->connectFailed();
            }
        },
        Qt::QueuedConnection);
}

void UIDirector::reportFailure(const char* name)
{
    for (const FailureSlot& failure : failureSlots()) {
        if (std::strcmp(failure.name, name) != 0) {
            continue;
        }
        resetControlPanelAfterFailure();
        (m_statusHandler.get()->*failure.status)();
        if (failure.errorId != 0) {
            // From a connect thread the box is shown on the UI thread while this thread waits.
            Error::error(failure.errorId, m_controlPanel.data(), false);
        }
        return;
    }
}

void UIDirector::slotNotAuthenticatedException(IReceiverSession&)
{
    reportFailure("slotNotAuthenticatedException");
}

void UIDirector::slotUserNotAllowed(IReceiverSession&)
{
    reportFailure("slotUserNotAllowed");
}

void UIDirector::slotVantorConsoleEnabledException(IReceiverSession&)
{
    reportFailure("slotVantorConsoleEnabledException");
}

void UIDirector::slotNotAuthorizedException(IReceiverSession&)
{
    reportFailure("slotNotAuthorizedException");
}

void UIDirector::slotExpiredCredentials(IReceiverSession&)
{
    reportFailure("slotExpiredCredentials");
}

void UIDirector::slotAuthenticationCancelled(IReceiverSession&)
{
    reportFailure("slotAuthenticationCancelled");
}

void UIDirector::slotConnectTimeout(IReceiverSession&)
{
    reportFailure("slotConnectTimeout");
}

void UIDirector::slotSwiftlaneSwitchTimeout(IReceiverSession&)
{
    reportFailure("slotSwiftlaneSwitchTimeout");
}

void UIDirector::slotDnsLookupFailed(IReceiverSession&)
{
    reportFailure("slotDnsLookupFailed");
}

void UIDirector::slotUnableToConnect(IReceiverSession&)
{
    reportFailure("slotUnableToConnect");
}

void UIDirector::slotConnectRefused(IReceiverSession&, const QString& reason)
{
    resetControlPanelAfterFailure();
    m_statusHandler->connectionFailed();
    // The first sentence is the error table's own, so it reads (and is translated) as every other
    // failed connect does; the rest is the refusal, with its figures.
    const QString text = QCoreApplication::translate("QObject", "Unable to connect to Sender.") + "\n\n" +
                         QCoreApplication::translate("QObject", "The Sender's desktop was refused: %1.").arg(reason);
    Error::showCustomError(Messages::Id::LAST_ID, text, m_controlPanel.data());
}

QString UIDirector::displayRefusalText(const DisplayRefusal& refusal)
{
    // The display's name may be the sender's text: every piece goes in at once, so that nothing
    // in one is read as a place for the next.
    const QString display = QString::fromStdString(refusal.display);
    QString why;
    if (refusal.decoderLimit != 0) {
        why = QCoreApplication::translate("QObject", "%1 would be one decoder past the %2 a connection may make")
                  .arg(display, QString::number(refusal.decoderLimit));
    } else {
        why = QCoreApplication::translate("QObject",
                                          "%1 declares a picture of %2x%3 with %4 reference and %5 reordered "
                                          "pictures, which its decoder would hold in %6 bytes, past this "
                                          "connection's budget of %7 bytes for decoded pictures (%8 in use by its "
                                          "other displays)")
                  .arg(display, QString::number(refusal.width), QString::number(refusal.height),
                       QString::number(refusal.referenceFrames), QString::number(refusal.reorderFrames),
                       QString::number(refusal.bytes), QString::number(refusal.budgetBytes),
                       QString::number(refusal.bytesInUse));
    }
    return QCoreApplication::translate("QObject", "A display of the Sender was refused: %1.").arg(why) + "\n\n" +
           QCoreApplication::translate("QObject", "The other displays go on; this one stays dark.");
}

void UIDirector::slotDisplayRefused(IReceiverSession& session, const DisplayRefusal& refusal)
{
    TELVANE_ASSERT_UI_THREAD();
    m_statusHandler->displayRefused(refusal.display);
    // A sender can start a new generation of its displays at will, each refused again: the person
    // is told in a box once a session, and of the rest on the status line only.
    if (!m_refusalNoticeShown.insert(session.getId()).second) {
        LOG_INFO("session " << session.getId() << ": display " << refusal.display
                            << " refused after this session's notice was shown; shown on the status line");
        return;
    }
    Error::showNotice(displayRefusalText(refusal), m_controlPanel.data());
}

void UIDirector::slotConnectionTypeMismatch(IReceiverSession&)
{
    reportFailure("slotConnectionTypeMismatch");
}

void UIDirector::slotAuthenticating(IReceiverSession&)
{
    m_statusHandler->authenticating();
}

void UIDirector::slotAuthorizing(IReceiverSession&)
{
    m_statusHandler->authorizing();
}

void UIDirector::slotCertificateVerificationFailed(IReceiverSession& session)
{
    resetControlPanelAfterFailure();
    m_statusHandler->connectionFailed();
    const std::shared_ptr<Utilities::SocketAddress> address = session.getSocketAddress();
    const std::string host = address ? address->hostname() : std::string();
    const bool significant = m_certificateStore && m_certificateStore->containedSignificantErrors(host);
    const Utilities::QProperty* policy =
        UserProperties::getPropertyObjectConst("Network.Certificate.VerificationPolicy");
    if (significant || (policy != nullptr && policy->slotGetValue() == "Deny")) {
        Error::error(39, m_controlPanel.data(), false);
    }
}

void UIDirector::slotConnectionWarning(IReceiverSession& session)
{
    forwardConnectionState(session.getId(), &InputSystemFacade::handleConnectionWarning);
}

void UIDirector::slotConnectionOk(IReceiverSession& session)
{
    forwardConnectionState(session.getId(), &InputSystemFacade::handleConnectionOk);
}

void UIDirector::forwardConnectionState(int sessionId, void (InputSystemFacade::*call)())
{
    // The facade map belongs to the UI thread, which changes it as sessions come and go; the
    // connection-status thread hands the lookup over instead of reading the map itself.
    const auto forward = [this, sessionId, call] {
        const auto found = m_inputFacades.find(sessionId);
        if (found == m_inputFacades.end() || !found->second) {
            return;
        }
        const std::shared_ptr<InputSystemFacade> facade = found->second;
        ((*facade).*call)();
    };
    if (onUiThread()) {
        forward();
    } else {
        QMetaObject::invokeMethod(this, forward, Qt::QueuedConnection);
    }
}

} // namespace Receiver
