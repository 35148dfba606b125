// The end of a session's life with one sender and the road back to it: the ordered tear-down of
// a disconnect, the tear-down of a reconnect, the start of the reconnect thread, and the health
// query. disconnect and reconnect run on the UI thread (or a disconnect task of its own), never on
// one of the session's own threads, because they wait for those threads to end.
#include "ReceiverSession.h"

#include "crestal/CrestalRegistry.h"
#include "crestal/RegistryNotFoundException.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/display/IFloorControlState.h"
#include "receiver/inputsystem/ReceiverPenSystem.h"
#include "receiver/security/ReceiverSecurityContext.h"
#include "utilities/Log/LogStream.h"

#include <IceUtil/Exception.h>
#include <QCursor>
#include <QGuiApplication>

#include <algorithm>

namespace Receiver {

namespace {

// The registry name of a session's media-stream consumer factory, after the session id and ":".
const char kConsumerFactoryName[] = "ConsumerFactoryBase";

// The longest a tear-down waits for the sender to acknowledge the close of its security context.
// The close is a courtesy (the sender drops the context with the connection anyway), a sender that
// answers does so within a round trip, and the tear-down holds up the UI thread while it waits.
constexpr int kContextCloseCourtesyMs = 400;

} // namespace

void ReceiverSession::disconnect(EmbeddedDisconnectReason reason)
{
    LOG_DEBUG("");
    if (m_collaborators.displayView && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        m_collaborators.displayView->setLastCursorPosition(QCursor::pos());
    }
    {
        std::lock_guard<QRecursiveMutex> lock(m_stateLock);
        // A connecting or reconnecting session is left to its thread.
        if (!isConnected()) {
            return;
        }
        transitionToDisconnectedState(reason);
    }
    {
        std::lock_guard<std::mutex> fields(m_fieldMutex);
        m_transportCapabilities.clear();
    }
    m_vessaUdpActive.store(false);
    removeConsumerFactory();
    notifyOthersOfDisconnect();
    stopImageUpdates();
    destroyThreads();
    resetDisplayModel();
    notifyOthersOfDisconnected(reason);
    // The channels' calls to the sender (a clipboard push or fetch) go over the device factory's
    // connection, which outlives the factory's end.
    const OrvCore::ReceiverSessionIcePtr factory = deviceFactory();
    const Ice::ConnectionPtr devices = factory ? factory->peerConnection() : Ice::ConnectionPtr();
    destroyAllSessions();
    destroyDeviceFactory();
    // The status set above decides whether releasing the context still tells the sender.
    destroyContext(reason);
    LOG_DEBUG("calling ReceiverImpl->prepareForDisconnect");
    prepareReceiverImplForDisconnect();
    abandonFailedConnection(reason, devices);
    destroyProxies();
    destroyConnection();
    decreasePenConnectionCount();
}

void ReceiverSession::reconnect(const std::string& cookie)
{
    {
        std::lock_guard<QRecursiveMutex> lock(m_stateLock);
        if (!isConnected() && !isConnecting()) {
            LOG_DEBUG("!isConnected() && !isConnecting()");
            return;
        }
        transitionToReconnectingState();
    }
    removeConsumerFactory();
    stopImageUpdates();
    destroyMediaStream();
    destroyThreads();
    initLens();
    destroyAllSessions();
    destroyDeviceFactory();
    // Any reason but the sender's own: only a connection already found gone keeps the close back.
    destroyContext(EmbeddedDisconnectReason::ClosedByReceiver);
    // The old connection's last graceful close would wait for a question still unanswered on it
    // (a layout, a size) as long as its time-out; the road back to the sender waits only the
    // courtesy for it.
    if (const ProxyContainerPtr proxies = getProxies()) {
        proxies->closeConnectionsWithin(senderCourtesy());
    }
    destroyProxies();
    destroyConnection();
    reconnectAsync(cookie);
}

void ReceiverSession::reconnectAsync(const std::string& cookie)
{
    if (isConnecting()) {
        return;
    }
    try {
        LOG_DEBUG("creating reconnect thread");
        m_reconnecting.store(true);
        createReconnectThread(cookie);
    } catch (const std::exception& e) {
        LOG_ERROR("the reconnect thread could not be started: " << e.what());
        m_reconnecting.store(false);
        emit signalDisconnected(*this);
        disconnectedSignal(EmbeddedDisconnectReason::ClosedBySender);
    } catch (...) {
        LOG_ERROR("the reconnect thread could not be started");
        m_reconnecting.store(false);
        emit signalDisconnected(*this);
        disconnectedSignal(EmbeddedDisconnectReason::ClosedBySender);
    }
}

bool ReceiverSession::isConnectionAlive()
{
    std::lock_guard<QRecursiveMutex> lock(m_stateLock);
    try {
        if (m_syncPulse.isActive()) {
            if (!m_syncPulse.isSynched()) {
                LOG_DEBUG("No sync pulse detected.");
                disableSecurityContextClose();
                return false;
            }
        } else {
            const ProxyContainerPtr proxies = getProxies();
            const Sender::ISenderIntfPrx sender = proxies ? proxies->senderIntf() : Sender::ISenderIntfPrx();
            if (!sender) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            sender->ice_ping();
        }
        const OrvCore::ReceiverSessionIntfPtr factory = getDeviceFactory();
        if (factory && factory->isConnected() && !factory->isAlive()) {
            LOG_DEBUG("the device factory's channels are no longer alive");
            disableSecurityContextClose();
            return false;
        }
        return true;
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG(e);
        disableSecurityContextClose();
        return false;
    } catch (...) {
        LOG_ERROR("Unhandled exception");
        return false;
    }
}

void ReceiverSession::clear()
{
    if (!m_collaborators.displayModel) {
        return;
    }
    try {
        m_collaborators.displayModel->getComponent<IFloorControlState>().reset();
    } catch (const Utilities::Exception& e) {
        LOG_DEBUG("no floor-control state to reset: " << e.what());
    }
}

// --- the steps ------------------------------------------------------------------------------

void ReceiverSession::notifyOthersOfDisconnect()
{
    m_connected.store(false);
    m_reconnecting.store(false);
    emit signalDisconnecting(*this);
}

void ReceiverSession::transitionToDisconnectedState(EmbeddedDisconnectReason reason)
{
    m_connected.store(false);
    const std::shared_ptr<ReceiverConnection> current = connection();
    if (!current) {
        return;
    }
    const NetworkStatus status = current->networkStatus();
    // A connection that was already failing gets no goodbye the sender could not answer.
    const bool forceful = reason == EmbeddedDisconnectReason::ClosedBySender ||
                          status == NetworkStatus::Disconnecting_Forceful || status == NetworkStatus::Warning;
    current->updateNetworkStatus(forceful ? NetworkStatus::Disconnecting_Forceful
                                          : NetworkStatus::Disconnecting_Graceful);
}

void ReceiverSession::transitionToReconnectingState()
{
    m_connected.store(false);
    m_reconnecting.store(true);
    const std::shared_ptr<ReceiverConnection> current = connection();
    if (current) {
        current->updateNetworkStatus(NetworkStatus::Reconnecting);
    }
}

void ReceiverSession::destroyThreads()
{
    LOG_DEBUG("");
    destroyRequestImageUpdateThread();
    destroyConnectReconnectThread();
    destroyConnectionStatusThread();
    destroySyncPulseThread();
}

void ReceiverSession::resetDisplayModel()
{
    initLens();
    clear();
}

void ReceiverSession::notifyOthersOfDisconnected(EmbeddedDisconnectReason reason)
{
    LOG_DEBUG("");
    emit signalDisconnected(*this);
    disconnectedSignal(reason);
}

void ReceiverSession::disableSecurityContextClose()
{
    const auto context = securityContext();
    if (context) {
        context->m_closeContextEnabled = false;
    }
}

void ReceiverSession::destroyContext(EmbeddedDisconnectReason reason)
{
    std::shared_ptr<SecurityNS::ReceiverSecurityContext> context;
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        context = std::move(m_securityContext);
    }
    if (!context) {
        return;
    }
    const std::shared_ptr<ReceiverConnection> current = connection();
    if (reason == EmbeddedDisconnectReason::ClosedBySender ||
        (current && current->networkStatus() == NetworkStatus::Disconnecting_Forceful)) {
        context->m_closeContextEnabled = false;
    }
    boundContextClose(*context);
    if (context.use_count() > 1) {
        // Released here, outside every lock: the last reference closes the context on the sender
        // when that is still allowed, a two-way call.
        return;
    }
    // The only reference: closed here, as its release would, so that the answer is known. The
    // tear-down gives the sender one courtesy: one that let it pass unanswered is not waited for
    // again by the steps after (the extensions' stops), which skip the sender on a forceful
    // disconnect.
    const bool asked = context->m_closeContextEnabled.load();
    context->closeContext();
    if (asked && !context->m_closeContextEnabled.load() && current &&
        current->networkStatus() == NetworkStatus::Disconnecting_Graceful) {
        LOG_DEBUG("the sender let the context's close go unanswered; the rest of the tear-down does without it");
        current->updateNetworkStatus(NetworkStatus::Disconnecting_Forceful);
    }
}

void ReceiverSession::boundContextClose(SecurityNS::ReceiverSecurityContext& context)
{
    // A sender that has not answered for the warning time is late already, and one that stopped
    // answering only a moment ago is not yet known to be: neither may keep the user, or a thread
    // the user's next action waits for, waiting.
    context.m_closeTimeoutMs.store(static_cast<int>(senderCourtesy().count()));
}

std::chrono::milliseconds ReceiverSession::senderCourtesy()
{
    const int warningMs = m_syncPulse.getWarningThreshold();
    return std::chrono::milliseconds(warningMs > 0 ? std::min(warningMs, kContextCloseCourtesyMs)
                                                   : kContextCloseCourtesyMs);
}

void ReceiverSession::abandonFailedConnection(EmbeddedDisconnectReason reason, const Ice::ConnectionPtr& devices)
{
    const std::shared_ptr<ReceiverConnection> current = connection();
    const ProxyContainerPtr proxies = getProxies();
    // Closing the sender connection gracefully waits for the calls still outstanding on it, which
    // a sender found gone (late, lost) would never answer.
    if (!proxies || !current) {
        return;
    }
    if (reason == EmbeddedDisconnectReason::ClosedBySender) {
        // A sender that asked for the disconnect is there and waits for the answer to its request,
        // which closing at once would drop; a question of ours it has not answered yet (a layout,
        // a size) holds it no longer than it would hold the person's own disconnect.
        proxies->closeConnectionsWithin(senderCourtesy());
        return;
    }
    if (current->networkStatus() == NetworkStatus::Disconnecting_Forceful) {
        LOG_DEBUG("the sender connection of a forceful disconnect is closed at once");
        proxies->abandonConnections();
        // A push still going out to a sender that stopped reading would otherwise keep it open
        // for its whole time-out, and the program's end waits for every open connection.
        if (devices) {
            LOG_DEBUG("so is the device channels' connection");
            try {
                devices->close(Ice::ConnectionCloseForcefully);
            } catch (const std::exception& e) {
                LOG_WARN("closing the device channels' connection failed: " << e.what());
            }
        }
    } else {
        // A sender that stopped only a moment ago is not yet known to be late, and a call still
        // outstanding on it would hold the graceful close for as long as its time-out.
        proxies->closeConnectionsWithin(senderCourtesy());
    }
}

void ReceiverSession::destroyConnection()
{
    std::shared_ptr<ReceiverConnection> previous;
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        previous = std::move(m_connection);
        m_sequence = nullptr;
    }
}

void ReceiverSession::destroyMediaStream()
{
    if (!isMediaStreamConnection()) {
        return;
    }
    if (!m_collaborators.mediaControl) {
        LOG_ERROR("unable to destroy media stream: no media control");
        return;
    }
    m_collaborators.mediaControl->destroyAllStreamsWithoutCommunication(m_sessionId);
}

void ReceiverSession::removeConsumerFactory()
{
    const std::string key = Crestal::CrestalRegistry::getIdName(m_sessionId, kConsumerFactoryName);
    Crestal::CrestalRegistry* registry = Crestal::CrestalRegistry::instance();
    if (registry->contains(key)) {
        registry->remove(key);
    }
}

void ReceiverSession::decreasePenConnectionCount()
{
    Crestal::CrestalRegistry* registry = Crestal::CrestalRegistry::instance();
    try {
        if (registry->contains(ReceiverPenSystem::m_crestalName)) {
            registry->get<ReceiverPenSystem>(ReceiverPenSystem::m_crestalName)->decreaseConnectionCount();
        }
    } catch (const Crestal::RegistryNotFoundException& e) {
        // Removed between the two looks; nothing is left to count down.
        LOG_DEBUG(e.what());
    }
}

} // namespace Receiver
