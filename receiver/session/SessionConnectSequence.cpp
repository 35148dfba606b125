#include "SessionConnectSequence.h"

#include "crestal/CrestalRegistry.h"
#include "receiver/extensionhost/ReceiverSystem.h"
#include "receiver/extensions/ExtensionManager.h"
#include "receiver/session/ConnectReconnectThread.h"
#include "receiver/session/ReceiverImpl.h"
#include "receiver/session/ReceiverSession.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

namespace {

// The connection's objects from the program's extensions, through the extension manager of the
// registered receiver system. Start-up registers that system once the user interface exists; a
// program without one (or a test) loads no extensions. A manager that has gone, and any failure
// of an extension, fail the step.
PostAuthenticationHooks::ExtensionObjects programExtensionObjects(IConnection* connection, unsigned modeBits)
{
    if (!Crestal::CrestalRegistry::instance()->contains(ReceiverSystem::m_crestalName)) {
        LOG_INFO("no receiver system is registered; the connection loads no extensions");
        return {};
    }
    return ReceiverSystem::getExtensionManager()->createObjects(connection, modeBits);
}

} // namespace

SessionConnectSequence::SessionConnectSequence(ReceiverConnection& connection, ReceiverSession& session,
                                               PostAuthenticationHooks hooks, const StepsAdjustment& adjust)
    : m_session(session),
      m_tasks(
          connection, session, [this] { return m_sequence->authenticationResult(); }, std::move(hooks))
{
    IConnectSequenceSession& self = *this;
    ConnectSequence::PostAuthenticationSteps steps = m_tasks.steps();
    if (adjust) {
        adjust(steps);
    }
    m_sequence = std::make_unique<ConnectSequence>(&connection, self, std::move(steps));
    // A Disconnect, a close or the session's end stops the connect or reconnect thread; its road
    // ends at the next step and is undone as a failed one.
    ReceiverSession* owner = &session;
    m_sequence->setStopCheck([owner] {
        const ReceiverSession::ConnectReconnectThreadPtr thread = owner->connectReconnectThread();
        return thread && thread->isStopped();
    });
}

SessionConnectSequence::~SessionConnectSequence() = default;

bool SessionConnectSequence::authenticate()
{
    m_sequence->connect();
    const SecurityNS::AuthResult outcome = m_sequence->authenticationResult();
    return outcome.result == SecurityNS::AuthSuccess && outcome.status == SecurityNS::Success;
}

void SessionConnectSequence::connect()
{
    m_sequence->connect();
}
bool SessionConnectSequence::isStopped() const
{
    return m_sequence->isStopped();
}
void SessionConnectSequence::setupConnection()
{
    m_sequence->setupConnection();
}
void SessionConnectSequence::reconnect()
{
    m_sequence->reconnect();
}
void SessionConnectSequence::tearDown()
{
    m_sequence->tearDown();
}

std::string SessionConnectSequence::authenticatorId() const
{
    return m_session.getAuthenticatorId().toStdString();
}

void SessionConnectSequence::slotGetUsernamePassword(bool& result)
{
    m_session.slotGetUsernamePassword(result);
}
void SessionConnectSequence::slotGetUsernamePassword(bool& result, std::string& username, std::string& password)
{
    m_session.slotGetUsernamePassword(result, username, password);
}
void SessionConnectSequence::slotGetNewPassword(std::string hostname, bool& result, std::string& username,
                                                std::string& oldPassword, std::string& newPassword)
{
    m_session.slotGetNewPassword(std::move(hostname), result, username, oldPassword, newPassword);
}
void SessionConnectSequence::slotPasswordChangeRequired()
{
    m_session.slotPasswordChangeRequired();
}
void SessionConnectSequence::slotPasswordChangeFailure()
{
    m_session.slotPasswordChangeFailure();
}
void SessionConnectSequence::slotOldPasswordInvalid()
{
    m_session.slotOldPasswordInvalid();
}
void SessionConnectSequence::slotNewPasswordTooShort()
{
    m_session.slotNewPasswordTooShort();
}
void SessionConnectSequence::slotStatusAuthorizing()
{
    m_session.slotStatusAuthorizing();
}
void SessionConnectSequence::slotStatusAuthenticating()
{
    m_session.slotStatusAuthenticating();
}
void SessionConnectSequence::slotStatusAuthorized()
{
    m_session.slotStatusAuthorized();
}
void SessionConnectSequence::slotStatusAuthenticated()
{
    m_session.slotStatusAuthenticated();
}

IConnectSequenceSession::ReceiverRouters SessionConnectSequence::receiverRouters()
{
    // The session's legacy object takes all three roles; it is renewed before each connect, so
    // the object of an earlier connection never answers this one's sender.
    const std::shared_ptr<ReceiverImpl> legacy = m_session.receiverImpl();
    ReceiverRouters routers;
    routers.control = legacy;
    routers.video = legacy;
    routers.floorControl = legacy;
    return routers;
}

std::string SessionConnectSequence::getReconnectCookie() const
{
    return m_session.getReconnectCookie();
}

void SessionConnectSequence::setSenderId(const std::string& senderId)
{
    m_session.setSenderId(senderId);
}

void SessionConnectSequence::setSecurityContext(std::shared_ptr<SecurityNS::ReceiverSecurityContext> context)
{
    m_session.setSecurityContext(std::move(context));
}

void SessionConnectSequence::onCodecChanged(LegacyProtocol::ImageCodec)
{
    emit m_session.signalCodecChanged(m_session);
}

std::unique_ptr<ISessionConnectSequence> SessionConnectSequenceFactory::create(ReceiverConnection& connection,
                                                                               ReceiverSession& session)
{
    return std::make_unique<SessionConnectSequence>(connection, session, withSessionOperations(m_hooks, session),
                                                    m_adjust);
}

PostAuthenticationHooks SessionConnectSequenceFactory::withSessionOperations(PostAuthenticationHooks hooks,
                                                                             ReceiverSession& session)
{
    // The session outlives every connection it makes, and so every sequence holding these.
    ReceiverSession* const owner = &session;
    const auto fill = [owner](std::function<void()>& hook, void (ReceiverSession::*operation)()) {
        if (!hook) {
            hook = [owner, operation] { (owner->*operation)(); };
        }
    };
    fill(hooks.startStatisticsCollection, &ReceiverSession::startStatisticsCollection);
    fill(hooks.getLensFromSender, &ReceiverSession::getLensFromSender);
    fill(hooks.connectDeviceFactory, &ReceiverSession::connectDeviceFactory);
    fill(hooks.createConsumerFactory, &ReceiverSession::createConsumerFactory);
    fill(hooks.initCodec, &ReceiverSession::initCodec);
    fill(hooks.createRequestImageUpdateThread, &ReceiverSession::createRequestImageUpdateThread);
    fill(hooks.requestImageUpdate, &ReceiverSession::requestImageUpdate);
    if (!hooks.createExtensionObjects) {
        hooks.createExtensionObjects = &programExtensionObjects;
    }
    return hooks;
}

} // namespace Receiver
