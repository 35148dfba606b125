#include "ReceiverSession.h"

#include "Properties/IPropertyAdapter.h"
#include "Properties/PropertiesGlobalAccessor.h"
#include "crestal/RegistryNotFoundException.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/display/IResolutionState.h"
#include "receiver/security/ReceiverSecurityContext.h"
#include "receiver/session/CertificateStoreTrustCheck.h"
#include "receiver/session/ConnectObject.h"
#include "receiver/session/ConnectThread.h"
#include "receiver/session/ConnectionStatusThread.h"
#include "receiver/session/IceFacadeSenderIds.h"
#include "receiver/session/ReconnectThread.h"
#include "receiver/session/RegistryMediaControl.h"
#include "receiver/session/RequestImageUpdateThread.h"
#include "receiver/session/SessionConnectSequence.h"
#include "receiver/session/SessionEvents.h"
#include "receiver/session/SessionExceptions.h"
#include "receiver/session/SessionSyncPulseThread.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/TransportProtocolMismatchException.h"

#include <Ice/LocalException.h>
#include <IceUtil/Exception.h>
#include <QWidget>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace Receiver {

int ReceiverSession::m_sessionCount = 0;

namespace {

constexpr auto kStopPoll = std::chrono::milliseconds(10);

// The sender version from which the device factory reports a closed session itself.
const Version kDeviceCallbackVersion(7, 7, 0, 0);

} // namespace

IReceiverSession::IReceiverSession(QObject* parent, const QString& name) : QObject(parent)
{
    setObjectName(name);
}

IReceiverSession::~IReceiverSession() = default;

ReceiverSession::ReceiverSession(QObject* parent, const QString& name, SessionCollaborators collaborators)
    : IReceiverSession(parent, name), m_sessionId(m_sessionCount++), m_syncPulse(2147483647, 2000),
      m_collaborators(std::move(collaborators)), m_eventLink(std::make_shared<EventLink>())
{
    m_eventLink->session = this;
    // The real connect road where no stand-in was given.
    if (!m_collaborators.sequences) {
        m_collaborators.sequences = std::make_shared<SessionConnectSequenceFactory>();
    }
    if (!m_collaborators.senderIds) {
        m_collaborators.senderIds = std::make_shared<IceFacadeSenderIds>();
    }
    if (!m_collaborators.trust) {
        m_collaborators.trust = std::make_shared<CertificateStoreTrustCheck>();
    }
    if (!m_collaborators.mediaControl) {
        m_collaborators.mediaControl = std::make_shared<RegistryMediaControl>();
    }
    m_prefetchQuestion = std::make_unique<ImagePrefetchQuestion>(
        [this](int count, ImagePrefetchQuestion::Answer answer) { applyPrefetchAnswer(count, answer); });
    createImageParts();
}

ReceiverSession::~ReceiverSession()
{
    m_prefetchQuestion->forget();
    m_destroying.store(true);
    destroyConnectReconnectThread();
    reapDisconnectTasks(true);
    try {
        disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
    } catch (const std::exception& e) {
        LOG_ERROR("disconnect while destroying the session failed: " << e.what());
    }
    destroyMonitorThreads();
    destroyRequestImageUpdateThread();
    // A factory paired for a connection that never completed is left to end here; its servant
    // holds it until then.
    destroyDeviceFactory();
    // Events still queued for the UI thread find no session from here on.
    std::lock_guard<std::mutex> lock(m_eventLink->mutex);
    m_eventLink->session = nullptr;
}

// --- identity and plain state -------------------------------------------------------------

unsigned int ReceiverSession::getId() const
{
    return static_cast<unsigned int>(m_sessionId);
}

int ReceiverSession::getId()
{
    return m_sessionId;
}

QWidget* ReceiverSession::getDisplayView() const
{
    return m_collaborators.displayView ? m_collaborators.displayView->widget() : nullptr;
}

QWidget* ReceiverSession::getDisplayView()
{
    return static_cast<const ReceiverSession*>(this)->getDisplayView();
}

int ReceiverSession::x()
{
    QWidget* view = getDisplayView();
    return view != nullptr ? view->x() : 0;
}

int ReceiverSession::y()
{
    QWidget* view = getDisplayView();
    return view != nullptr ? view->y() : 0;
}

int ReceiverSession::width()
{
    return remoteResolution().width();
}

int ReceiverSession::height()
{
    return remoteResolution().height();
}

// Empty while the session has no display model or its model has no resolution state yet.
QSize ReceiverSession::remoteResolution() const
{
    if (!m_collaborators.displayModel) {
        return QSize(0, 0);
    }
    try {
        return m_collaborators.displayModel->getComponent<IResolutionState>().getResolution();
    } catch (const Utilities::Exception&) {
        return QSize(0, 0);
    }
}

void ReceiverSession::setSocketAddress(std::shared_ptr<Utilities::SocketAddress> address)
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_socketAddress = std::move(address);
}

std::shared_ptr<Utilities::SocketAddress> ReceiverSession::getSocketAddress()
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_socketAddress;
}

std::shared_ptr<IDisplayModel> ReceiverSession::getDisplayModel() const
{
    return m_collaborators.displayModel;
}

ProxyContainerPtr ReceiverSession::getProxies()
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_proxies;
}

std::shared_ptr<ReceiverConnection> ReceiverSession::connection()
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_connection;
}

void ReceiverSession::setShowAuthenticationDialogs()
{
    m_showAuthenticationDialogs.store(true);
}
void ReceiverSession::setHideAuthenticationDialogs()
{
    m_showAuthenticationDialogs.store(false);
}
bool ReceiverSession::isShowAuthenticationDialogs()
{
    return m_showAuthenticationDialogs.load();
}
void ReceiverSession::setEventHandlerInstalled()
{
    m_eventHandlerInstalled.store(true);
}
void ReceiverSession::setEventHandlerRevoked()
{
    m_eventHandlerInstalled.store(false);
}
bool ReceiverSession::isEventHandlerInstalled()
{
    return m_eventHandlerInstalled.load();
}
bool ReceiverSession::getScreenResolutionUpdated()
{
    return m_screenResolutionUpdated.load();
}
void ReceiverSession::setScreenResolutionUpdated(bool updated)
{
    m_screenResolutionUpdated.store(updated);
}
bool ReceiverSession::isConnected() const
{
    return m_connected.load();
}
bool ReceiverSession::isFirstConnectAttempt()
{
    return m_firstConnectAttempt.load();
}

Version ReceiverSession::getSenderVersion()
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_senderVersion;
}

void ReceiverSession::setSenderVersion(const Version& version)
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_senderVersion = version;
}

void ReceiverSession::setSenderId(const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_senderId = id;
}

std::string ReceiverSession::getSenderId() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_senderId;
}

void ReceiverSession::setSecurityContext(std::shared_ptr<SecurityNS::ReceiverSecurityContext> context)
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_securityContext = std::move(context);
}

std::shared_ptr<SecurityNS::ReceiverSecurityContext> ReceiverSession::securityContext() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_securityContext;
}

ReceiverSession::ConnectionType ReceiverSession::connectionType() const
{
    return static_cast<ConnectionType>(m_connectionType.load());
}

std::shared_ptr<Utilities::IProperties> ReceiverSession::getConnectionProperties()
{
    const auto current = connection();
    return current ? current->properties() : PropertiesGlobalAccessor::PropertiesPtr();
}

void ReceiverSession::createProxyContainer(std::shared_ptr<IReceiverSystem> legacyProtocol,
                                           std::shared_ptr<ISenderProxy> sender)
{
    // Whoever lets the set go last, its close waits for the sender no longer than a tear-down does.
    auto container = std::make_shared<ProxyContainer>(std::move(legacyProtocol), std::move(sender), senderCourtesy());
    ProxyContainerPtr previous;
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        previous = std::move(m_proxies);
        m_proxies = std::move(container);
    }
    // The previous set closes its connection as it goes, outside the lock.
}

void ReceiverSession::destroyProxies()
{
    ProxyContainerPtr previous;
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        previous = std::move(m_proxies);
    }
}

// --- the connect road ---------------------------------------------------------------------

std::unique_ptr<IConnectSequence> ReceiverSession::createConnectSequence(ReceiverConnection& connection)
{
    if (!m_collaborators.sequences) {
        LOG_ERROR("no connect sequence can be made for session " << m_sessionId);
        return nullptr;
    }
    std::unique_ptr<ISessionConnectSequence> sequence = m_collaborators.sequences->create(connection, *this);
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_sequence = sequence.get();
    return sequence;
}

void ReceiverSession::createReceiverConnection()
{
    const auto address = getSocketAddress();
    if (!address) {
        throw Utilities::ConnectionFailureException("ReceiverSession::createReceiverConnection - no sender address");
    }
    std::shared_ptr<ReceiverConnection> previous;
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        previous = std::move(m_connection);
        m_sequence = nullptr;
    }
    // The old connection undoes its steps before the new one is set up.
    previous.reset();
    auto made = std::make_shared<ReceiverConnection>(address->hostname(), address->port(), *this);
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_connection = std::move(made);
}

bool ReceiverSession::connectToSender()
{
    renewReceiverImpl();
    createReceiverConnection();
    ISessionConnectSequence* sequence = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        sequence = m_sequence;
    }
    if (sequence == nullptr) {
        LOG_ERROR("session " << m_sessionId << " has no connect sequence");
        return false;
    }
    return sequence->authenticate();
}

void ReceiverSession::finishConnection()
{
    m_connectGate.post();
}

void ReceiverSession::connectAsync()
{
    if (isConnected() || isConnecting()) {
        return;
    }
    connectingSignal();
    // An opening left by the connector of a connect whose thread had already gone would let this
    // connect run its set-up before its own authentication.
    m_connectGate.reset();
    createConnectThread();
}

void ReceiverSession::connectSync(bool waitAtGate)
{
    m_fullImageWanted.store(true);
    {
        QMutexLocker lock(&m_imageRequestLock);
        m_outstandingImageRequests = 0;
        m_allowedImageRequests = 1;
    }
    if (waitAtGate) {
        const ConnectReconnectThreadPtr self = connectReconnectThread();
        // No limit: the connector opens the gate after every authentication, failed or not, and its
        // own bounds end a dead dial; the person's answer to a credential prompt may take as long
        // as it takes. A stop ends the wait.
        const ConnectGate::Outcome outcome =
            m_connectGate.wait([this, self] { return m_destroying.load() || (self && self->isStopped()); });
        if (outcome != ConnectGate::Outcome::Passed) {
            m_firstConnectAttempt.store(false);
            cleanFailedConnect();
            throw Utilities::ConnectionFailureException(
                "ReceiverSession::connectSync - stopped before the connect gate opened");
        }
    }
    ISessionConnectSequence* sequence = nullptr;
    std::shared_ptr<ReceiverConnection> holder;
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        sequence = m_sequence;
        holder = m_connection;
    }
    try {
        if (sequence == nullptr) {
            throw Utilities::ConnectionFailureException("ReceiverSession::connectSync - no connect sequence");
        }
        sequence->setupConnection();
    } catch (const Utilities::TransportProtocolMismatchException&) {
        postCustomEvent(new DisconnectEvent());
        postCustomEvent(new CodecTypeMismatchEvent());
        m_firstConnectAttempt.store(false);
        cleanFailedConnect();
        throw;
    } catch (...) {
        m_firstConnectAttempt.store(false);
        cleanFailedConnect();
        throw;
    }
    m_firstConnectAttempt.store(false);
}

void ReceiverSession::cleanFailedConnect()
{
    abandonConnection();
}

void ReceiverSession::abandonConnection()
{
    removeConsumerFactory();
    stopImageUpdates();
    // A set-up that failed after starting the monitors or pairing the device factory would
    // leave them watching and the sender's half waiting.
    destroyMonitorThreads();
    destroyDeviceFactory();
    m_connected.store(false);
    m_reconnecting.store(false);
    std::shared_ptr<SecurityNS::ReceiverSecurityContext> context = securityContext();
    if (context) {
        try {
            // A cookie or credentials that failed are not offered again.
            context->clearStoredCredentials();
        } catch (...) {
            // The context and the proxies stay until the next connect or tear-down replaces them.
            LOG_ERROR("Exception");
            return;
        }
        // The last reference may close the context on the sender, which a failed road often
        // found gone.
        boundContextClose(*context);
        setSecurityContext(nullptr);
    }
    destroyProxies();
}

void ReceiverSession::reconnectSync(const std::string& cookie)
{
    // The new connection asks for a full image first, as a connect does.
    m_fullImageWanted.store(true);
    {
        QMutexLocker lock(&m_imageRequestLock);
        m_outstandingImageRequests = 0;
        m_allowedImageRequests = 1;
    }
    setReconnectCookie(cookie);
    try {
        createReceiverConnection();
        ISessionConnectSequence* sequence = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_fieldMutex);
            sequence = m_sequence;
        }
        if (sequence == nullptr) {
            throw Utilities::ConnectionFailureException("ReceiverSession::reconnectSync - no connect sequence");
        }
        sequence->reconnect();
    } catch (const DesktopRefusedException& e) {
        // A refusal of ours, as after a connect: the person is told what was refused, not that the
        // way back failed, and the session ends.
        LOG_WARN("the sender's desktop is refused, the reconnect ends: " << e.reason());
        cleanFailedReconnect();
        postCustomEvent(new ConnectRefusedEvent(e.reason(), true));
        postCustomEvent(new DisconnectEvent());
    } catch (const IceUtil::Exception& e) {
        LOG_ERROR("reconnect failed: " << e);
        cleanFailedReconnect();
        postCustomEvent(new DisconnectEvent());
    } catch (const Utilities::Exception& e) {
        LOG_ERROR("reconnect failed: " << e.what());
        cleanFailedReconnect();
        postCustomEvent(new ReconnectingErrorEvent());
        postCustomEvent(new DisconnectEvent());
    } catch (...) {
        LOG_ERROR("Unhandled exception.");
        cleanFailedReconnect();
        postCustomEvent(new DisconnectEvent());
    }
}

void ReceiverSession::cleanFailedReconnect()
{
    abandonConnection();
}

void ReceiverSession::useStoredCredentials()
{
    const auto context = securityContext();
    if (!context) {
        LOG_DEBUG("security context uninitialized");
        return;
    }
    LOG_DEBUG("using stored credentials ");
    context->enableStoredCredentials();
}

bool ReceiverSession::recheckSenderTrust()
{
    const auto address = getSocketAddress();
    if (!m_collaborators.trust || !address) {
        LOG_ERROR("the sender at " << (address ? address->fullAddress() : std::string("(no address)"))
                                   << " cannot be checked again; stored credentials are not resent");
        return false;
    }
    if (!m_collaborators.trust->isSenderTrusted(address->hostname(), address->port())) {
        LOG_ERROR("the sender now answering at " << address->fullAddress()
                                                 << " is not trusted; stored credentials are not resent");
        return false;
    }
    return true;
}

// --- threads --------------------------------------------------------------------------------

ReceiverSession::ConnectReconnectThreadPtr ReceiverSession::connectReconnectThread() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_connectReconnectThread;
}

ReceiverSession::SyncPulseThreadPtr ReceiverSession::syncPulseThread() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_syncPulseThread;
}

void ReceiverSession::wakeWaiters()
{
    m_connectGate.wake();
}

void ReceiverSession::setNewSenderPause(std::chrono::milliseconds pause)
{
    m_newSenderPauseMs.store(pause.count());
}

std::chrono::milliseconds ReceiverSession::newSenderPause() const
{
    return std::chrono::milliseconds(m_newSenderPauseMs.load());
}

bool ReceiverSession::isConnecting()
{
    try {
        const ConnectReconnectThreadPtr thread = connectReconnectThread();
        return thread && thread->isAlive();
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG(e);
    } catch (...) {
        LOG_DEBUG("Unhandled exception");
    }
    return false;
}

void ReceiverSession::createConnectThread()
{
    LOG_DEBUG("");
    ConnectReconnectThreadPtr thread = new ConnectThread(*this);
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        m_connectReconnectThread = thread;
    }
    thread->start().detach();
}

void ReceiverSession::createReconnectThread(const std::string& cookie)
{
    LOG_DEBUG("");
    ConnectReconnectThreadPtr thread = new ReconnectThread(*this, cookie);
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        m_connectReconnectThread = thread;
    }
    thread->start().detach();
}

void ReceiverSession::destroyConnectReconnectThread()
{
    try {
        const ConnectReconnectThreadPtr thread = connectReconnectThread();
        if (!thread || !thread->isAlive()) {
            return;
        }
        if (thread->getThreadControl() == IceUtil::ThreadControl()) {
            LOG_ERROR("called on the connect thread itself; it cannot wait for its own end");
            thread->stop();
            return;
        }
        thread->stop();
        // A step of the road may wait for the sender's answer, which a sender that answers gives
        // within the tear-down's courtesy; a stopped one never does (it keeps its sockets open),
        // and the person who closed a window waits meanwhile. Its calls fail once the sender
        // connection is closed under them, and the thread then ends.
        const auto grace = senderCourtesy();
        const auto start = std::chrono::steady_clock::now();
        bool abandoned = false;
        while (thread->isAlive()) {
            if (!abandoned && std::chrono::steady_clock::now() - start > grace) {
                abandoned = true;
                LOG_WARN("the connect thread still waits for the sender after " << grace.count()
                                                                                << " ms; its connection is closed");
                // The sender had its courtesy: the thread's own undo and the tear-down after it
                // do not ask it to close the security context again, which it would leave
                // unanswered as well. First, since the thread undoes its road once its call fails.
                giveUpOnSilentSender();
                abandonSenderConnections();
            }
            std::this_thread::sleep_for(kStopPoll);
        }
    } catch (const IceUtil::Exception& e) {
        LOG_DEBUG(e << " joining connection thread.");
    } catch (...) {
        LOG_ERROR("unexpected exception joining connection thread.");
    }
}

void ReceiverSession::abandonSenderConnections()
{
    if (const ProxyContainerPtr proxies = getProxies()) {
        proxies->abandonConnections();
    }
    // Most of a connect's calls, and every one of a reconnect's, go out before the session has its
    // typed proxies: through the connection's own sender proxy, whose connection they share.
    const std::shared_ptr<ReceiverConnection> current = connection();
    // Before those, the dial and the security set-up, on connections of their own.
    if (current) {
        current->dialStop()->stop();
    }
    const std::shared_ptr<SenderProxy> sender = current ? current->senderProxy() : nullptr;
    const Ice::ObjectPrx raw = sender ? sender->rawTwowayProxy() : nullptr;
    if (!raw) {
        return;
    }
    try {
        if (const Ice::ConnectionPtr link = raw->ice_getCachedConnection()) {
            link->close(Ice::ConnectionCloseForcefully);
        }
    } catch (const std::exception& e) {
        LOG_WARN("closing the connection's sender connection failed: " << e.what());
    }
}

void ReceiverSession::giveUpOnSilentSender()
{
    disableSecurityContextClose();
    const std::shared_ptr<ReceiverConnection> current = connection();
    if (current && current->networkStatus() == NetworkStatus::Disconnecting_Graceful) {
        current->updateNetworkStatus(NetworkStatus::Disconnecting_Forceful);
    }
}

void ReceiverSession::stopDial()
{
    if (const std::shared_ptr<ReceiverConnection> current = connection()) {
        current->dialStop()->stop();
    }
}

void ReceiverSession::createSyncPulseThread()
{
    int period = 1000;
    try {
        const ProxyContainerPtr proxies = getProxies();
        const Sender::ISenderIntfPrx sender = proxies ? proxies->senderIntf() : Sender::ISenderIntfPrx();
        if (!sender) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        period = sender->getSyncTimeout() / 2;
    } catch (const IceUtil::Exception& e) {
        // A sender that cannot tell its sync time-out gets the longest heartbeat.
        period = 1000;
        LOG_DEBUG(e << " getting sync timeout");
    }
    if (period < kMinHeartbeatPeriodMs) {
        LOG_WARN("sender's sync time-out gives a heartbeat of " << period << " ms; using " << kMinHeartbeatPeriodMs
                                                                << " ms");
        period = kMinHeartbeatPeriodMs;
    }
    destroySyncPulseThread();
    SyncPulseThreadPtr thread = new SyncPulseThread(*this, period, "Sync: (" + std::to_string(m_sessionId) + ")");
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        m_syncPulseThread = thread;
    }
    thread->start().detach();
}

void ReceiverSession::destroySyncPulseThread()
{
    const SyncPulseThreadPtr thread = syncPulseThread();
    if (!thread || !thread->isAlive()) {
        return;
    }
    thread->stop();
    while (thread->isAlive()) {
        std::this_thread::sleep_for(kStopPoll);
    }
}

// --- codec choice ---------------------------------------------------------------------------

bool ReceiverSession::detectIfSenderIsH264Only()
{
    const auto address = getSocketAddress();
    const ProxyContainerPtr proxies = getProxies();
    m_codecSelector = std::make_unique<CodecSelector>(
        address ? address->hostname() : std::string(),
        proxies ? proxies->streamControl() : MediaStream::IStreamControlPrx(), m_sessionId);
    return m_codecSelector->detectIfSenderIsH264Only();
}

void ReceiverSession::checkCodecSelectorAvailable() const
{
    if (!m_codecSelector) {
        throw std::runtime_error("Codec Selector can't be null. Need to call detectIfSenderIsH264Only first.");
    }
}

void ReceiverSession::detectConnectionType()
{
    checkCodecSelectorAvailable();
    try {
        m_connectionType.store(static_cast<int>(m_codecSelector->detectCodecType()));
    } catch (const Utilities::TransportProtocolMismatchException&) {
        postCustomEvent(new ConnectionTypeMismatchEvent());
        throw;
    } catch (const Crestal::RegistryNotFoundException& e) {
        LOG_ERROR(e.what());
        postCustomEvent(new UnableToConnectEvent());
        throw Utilities::ConnectionFailureException("Connection failed.");
    } catch (const std::string& text) {
        LOG_ERROR(text);
        postCustomEvent(new UnableToConnectEvent());
        throw Utilities::ConnectionFailureException("Connection failed.");
    }
}

// --- the legacy sender's disconnect ---------------------------------------------------------

void ReceiverSession::setDisconnectCallbacks()
{
    if (!(getSenderVersion() < kDeviceCallbackVersion)) {
        return;
    }
    const OrvCore::ReceiverSessionIcePtr factory = deviceFactory();
    if (!factory) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    factory->setDeviceCallbacks([this] { onLegacySenderDisconnect(); });
}

void ReceiverSession::onLegacySenderDisconnect()
{
    LOG_INFO("Received a session disconnect from legacy sender");
    reapDisconnectTasks(false);
    // Each disconnect runs on a thread of its own; a second report does not wait for the first.
    std::lock_guard<std::mutex> lock(m_disconnectTasksMutex);
    // Checked under the tasks' lock, which the destructor takes after setting the flag, so no
    // task starts once the destructor has collected them.
    if (m_destroying.load()) {
        return;
    }
    m_disconnectTasks.push_back(
        std::async(std::launch::async, [this] { disconnect(EmbeddedDisconnectReason::ClosedBySender); }));
}

void ReceiverSession::reapDisconnectTasks(bool waitForAll)
{
    std::list<std::future<void>> finished;
    {
        std::lock_guard<std::mutex> lock(m_disconnectTasksMutex);
        for (auto it = m_disconnectTasks.begin(); it != m_disconnectTasks.end();) {
            if (waitForAll || it->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                finished.push_back(std::move(*it));
                it = m_disconnectTasks.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& task : finished) {
        try {
            task.get();
        } catch (const std::exception& e) {
            LOG_ERROR("the sender's disconnect failed: " << e.what());
        } catch (...) {
            LOG_ERROR("the sender's disconnect failed: unknown exception");
        }
    }
}

} // namespace Receiver
