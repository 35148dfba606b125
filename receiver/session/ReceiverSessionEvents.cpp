// The session's hand-off to the UI thread: posting session events, their handlers on the UI
// thread, and the authentication failures and status reports that become events and signals.
#include "ReceiverSession.h"

#include "receiver/connection/contract/DisplayRefusal.h"
#include "receiver/security/SecurityTypes.h"
#include "receiver/session/ConnectObject.h"
#include "receiver/session/ConnectReconnectThread.h"
#include "receiver/session/SessionEvents.h"
#include "utilities/Log/LogStream.h"

#include <IceUtil/Exception.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace Receiver {

namespace {

constexpr auto kPostPoll = std::chrono::milliseconds(80);
// The status of a user the sender does not let in.
constexpr int kUserNotAllowed = 17;
constexpr int kConsoleEnabled = 10;
constexpr int kExpiredCredentials = 11;

template <typename Event> bool is(const QEvent* event)
{
    return static_cast<int>(event->type()) == Event::_eventId;
}

} // namespace

bool ReceiverSession::postCustomEvent(QEvent* event)
{
    std::unique_ptr<QEvent> owned(event);
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QCoreApplication::closingDown()) {
        LOG_ERROR("event " << static_cast<int>(event->type()) << " not posted: no running application");
        return false;
    }
    if (m_destroying.load()) {
        LOG_ERROR("event " << static_cast<int>(event->type()) << " not posted: session " << m_sessionId
                           << " is being destroyed");
        return false;
    }
    if (QThread::currentThread() == application->thread()) {
        LOG_ERROR("event " << static_cast<int>(event->type()) << " not posted: the UI thread cannot wait for itself");
        return false;
    }
    auto delivery = std::make_shared<Delivery>();
    auto* receiver = new ConnectObject(m_eventLink, delivery);
    receiver->moveToThread(application->thread());
    QCoreApplication::postEvent(receiver, owned.release());

    bool handled = false;
    std::exception_ptr failure;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(delivery->mutex);
            if (delivery->handled) {
                handled = true;
                break;
            }
        }
        const ConnectReconnectThreadPtr thread = connectReconnectThread();
        if (!thread) {
            failure = std::make_exception_ptr(IceUtil::NullHandleException(__FILE__, __LINE__));
            break;
        }
        if (thread->isStopped() || m_destroying.load()) {
            break;
        }
        {
            std::unique_lock<std::mutex> lock(delivery->mutex);
            if (delivery->condition.wait_for(lock, kPostPoll, [&] { return delivery->handled; })) {
                handled = true;
                break;
            }
        }
        if (QCoreApplication::closingDown()) {
            break;
        }
    }
    // Deleted on the UI thread after its event, if still pending, has been delivered (or dropped
    // with the application's queue), and after its dispatch has returned, which a nested loop of
    // the dispatch may be running; never here.
    receiver->deleteLater();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return handled;
}

void ReceiverSession::displayRefused(const DisplayRefusal& refusal)
{
    if (m_destroying.load()) {
        return;
    }
    // The decoder's thread that refused goes on at once: the person is told on the UI thread, and
    // a session destroyed before then takes the call with it.
    QMetaObject::invokeMethod(
        this, [this, refusal] { emit signalDisplayRefused(*this, refusal); }, Qt::QueuedConnection);
}

void ReceiverSession::connected(LegacyProtocol::DisplaySize size)
{
    LOG_DEBUG("Session ID: " << m_sessionId);
    m_connected.store(true);
    m_connectAwaitsEnd.store(true);
    m_reconnectEndsConnect.store(false);
    const QPointer<ReceiverSession> self(this);
    setUpDisplay(size, [self] {
        self->m_connectAwaitsEnd.store(false);
        emit self->signalConnected(*self);
        // A handler of the signal may have ended the session.
        if (self) {
            self->createReceiverPenSystem();
        }
    });
}

void ReceiverSession::reconnected(LegacyProtocol::DisplaySize size)
{
    LOG_DEBUG("");
    m_connected.store(true);
    m_reconnecting.store(false);
    const QPointer<ReceiverSession> self(this);
    setUpDisplay(size, [self] {
        // The person and the controller were never told of the connect this reconnect replaced:
        // its end is that connect's, with the display window shown and the session reported.
        const bool endsConnect = self->m_connectAwaitsEnd.exchange(false);
        self->m_reconnectEndsConnect.store(endsConnect);
        if (endsConnect) {
            emit self->signalConnected(*self);
        } else {
            emit self->signalReconnected(*self);
        }
        if (self) {
            self->createReceiverPenSystem();
        }
    });
}

void ReceiverSession::triggerSignalUnableToConnect()
{
    emit signalUnableToConnect(*this);
    unableToConnectSignal();
}

void ReceiverSession::triggerSignalConnectionTypeMismatch()
{
    emit signalConnectionTypeMismatch(*this);
    connectionTypeMismatchSignal();
}

void ReceiverSession::triggerSignalCodecTypeMismatch()
{
    emit signalCodecTypeMismatch(*this);
    codecTypeMismatchSignal();
}

void ReceiverSession::emitSignalFromEvent(QEvent* event)
{
    if (is<ConnectFailureNotAuthenticatedEvent>(event)) {
        emit signalNotAuthenticatedException(*this);
        notAuthenticatedSignal();
    } else if (is<ConnectFailureNotAuthorizedEvent>(event)) {
        if (static_cast<ConnectFailureNotAuthorizedEvent*>(event)->status() == kUserNotAllowed) {
            emit signalUserNotAllowed(*this);
        } else {
            emit signalNotAuthorizedException(*this);
        }
        notAuthorizedSignal();
    } else if (is<ConnectFailureUnknownEvent>(event)) {
        emit signalUnableToConnect(*this);
        unableToConnectSignal();
    } else if (is<ConnectRefusedEvent>(event)) {
        const auto* refused = static_cast<ConnectRefusedEvent*>(event);
        emit signalConnectRefused(*this, QString::fromStdString(refused->reason()));
        // Listeners outside Qt hear a refused reconnect as any failed reconnect.
        if (refused->reconnecting()) {
            connectionErrorSignal();
        } else {
            unableToConnectSignal();
        }
    } else if (is<ConnectFailureDnsLookupEvent>(event)) {
        emit signalDnsLookupFailed(*this);
        dnsLookupFailedSignal();
    } else if (is<ConnectFailureConnectTimeoutEvent>(event)) {
        emit signalConnectTimeout(*this);
        connectTimeoutSignal();
    } else if (is<ConnectFailureSwiftlaneSwitchTimeoutEvent>(event)) {
        emit signalSwiftlaneSwitchTimeout(*this);
        swiftlaneSwitchTimeoutSignal();
    } else if (is<ReconnectingErrorEvent>(event)) {
        emit signalReconnectError(*this);
        connectionErrorSignal();
    } else if (is<DisconnectEvent>(event)) {
        emit signalDisconnected(*this);
        disconnectedSignal(EmbeddedDisconnectReason::ClosedBySender);
    } else if (is<AuthenticationCancelledEvent>(event)) {
        emit signalAuthenticationCancelled(*this);
        notAuthorizedSignal();
    } else if (is<ConnectFailedEvent>(event)) {
        if (static_cast<ConnectFailedEvent*>(event)->code() == ConnectFailedEvent::kCertificateVerificationFailed) {
            emit signalCertificateVerificationFailed(*this);
            unableToConnectSignal();
        }
    }
}

void ReceiverSession::handleAuthenticationException(int result, int status)
{
    if (status == kConsoleEnabled) {
        emit signalVantorConsoleEnabledException(*this);
        vantorConsoleEnabledSignal();
        return;
    }
    if (status == kExpiredCredentials) {
        emit signalExpiredCredentials(*this);
        expiredCredentialsSignal();
        return;
    }
    switch (result) {
    case SecurityNS::AuthFailure:
        postCustomEvent(new ConnectFailureUnknownEvent());
        break;
    case SecurityNS::AuthCancelled:
        postCustomEvent(new AuthenticationCancelledEvent());
        break;
    case SecurityNS::AuthNotAuthenticated:
        postCustomEvent(new ConnectFailureNotAuthenticatedEvent());
        break;
    case SecurityNS::AuthNotAuthorized:
        postCustomEvent(new ConnectFailureNotAuthorizedEvent(status));
        break;
    case SecurityNS::AuthHostNotResolved:
        postCustomEvent(new ConnectFailureDnsLookupEvent());
        break;
    case SecurityNS::AuthTimedOut:
        postCustomEvent(new ConnectFailureConnectTimeoutEvent());
        break;
    case SecurityNS::AuthTlsFailure:
        postCustomEvent(new ConnectFailedEvent(ConnectFailedEvent::kCertificateVerificationFailed));
        break;
    default:
        break;
    }
}

void ReceiverSession::handleTimeoutDuringSwiftlaneSwitch()
{
    postCustomEvent(new ConnectFailureSwiftlaneSwitchTimeoutEvent());
}

// --- authentication status and credential questions, relayed to the user interface ---------

void ReceiverSession::slotStatusAuthenticating()
{
    if (isReconnecting()) {
        return;
    }
    emit signalAuthenticating(*this);
    authenticatingSignal();
}

void ReceiverSession::slotStatusAuthorizing()
{
    if (isReconnecting()) {
        return;
    }
    emit signalAuthorizing(*this);
    authorizingSignal();
}

void ReceiverSession::slotStatusAuthenticated()
{
    if (!isReconnecting()) {
        authenticatedSignal();
    }
}

void ReceiverSession::slotStatusAuthorized()
{
    if (!isReconnecting()) {
        authorizedSignal();
    }
}

void ReceiverSession::slotGetUsernamePassword(bool& result)
{
    emit signalGetUsernamePassword(*this, result);
}

void ReceiverSession::slotGetUsernamePassword(bool& result, std::string& username, std::string& password)
{
    emit signalGetUsernamePassword(*this, result, username, password);
}

void ReceiverSession::slotGetNewPassword(std::string hostname, bool& result, std::string& username,
                                         std::string& oldPassword, std::string& newPassword)
{
    emit signalGetNewPassword(*this, std::move(hostname), result, username, oldPassword, newPassword);
}

void ReceiverSession::slotPasswordChangeRequired()
{
    emit signalPasswordChangeRequired(*this);
}
void ReceiverSession::slotPasswordChangeFailure()
{
    emit signalPasswordChangeFailure(*this);
}
void ReceiverSession::slotNewPasswordTooShort()
{
    emit signalNewPasswordTooShort(*this);
}
void ReceiverSession::slotOldPasswordInvalid()
{
    emit signalOldPasswordInvalid(*this);
}

void ReceiverSession::getPamResponse(const LegacyProtocol::PamMessage& message, std::string& response)
{
    emit signalGetPamResponse(*this, message, response);
}

} // namespace Receiver
