#include "PostAuthenticationTasks.h"

#include "Properties/IPropertyAdapter.h"
#include "core/LegacyProtocol/Receiver/Services/SenderProxies.h"
#include "crestal/RegistryNotFoundException.h"
#include "platform/AppServices/AppServices.h"
#include "receiver/connection/ConnectExceptions.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/display/DesktopSizeLimit.h"
#include "receiver/display/IDisplayModel.h"
#include "receiver/display/IRenderState.h"
#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/Features.h"
#include "receiver/extensions/IRemoteClient.h"
#include "receiver/extensions/LegacyProtocolAPI.h"
#include "receiver/extensions/VideoAPI.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/session/SessionEvents.h"
#include "receiver/session/SessionExceptions.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/TransportProtocolMismatchException.h"

#include <Ice/Connection.h>
#include <Ice/Endpoint.h>
#include <IceUtil/Exception.h>

#include <chrono>
#include <sstream>

namespace Receiver {

namespace {

const char kH264Enabled[] = "ImageCodec.IsH264Enabled";
const char kOverrideInstalled[] = "Legacy.Video.OverrideInstalled";
constexpr unsigned kClientMode = 1;

std::string textOf(const IceUtil::Exception& e)
{
    std::ostringstream text;
    text << e;
    return text.str();
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count() /
           1000000.0;
}

PostAuthenticationHooks::ExtensionObjects remoteClients(const PostAuthenticationHooks::ExtensionObjects& objects)
{
    PostAuthenticationHooks::ExtensionObjects clients;
    for (const auto& entry : objects) {
        if (entry.second && (entry.second->features() & Features::RemoteClient) != 0) {
            clients.insert(entry);
        }
    }
    return clients;
}

std::string notAClient(const ExtensionObject& object)
{
    return "Object[" + object.getId() + "] contained feature : Client, but does not support the correct interface";
}

} // namespace

PostAuthenticationTasks::PostAuthenticationTasks(ReceiverConnection& connection, ReceiverSession& session,
                                                 AuthenticationOutcome authenticationResult,
                                                 PostAuthenticationHooks hooks)
    : m_connection(connection), m_session(session), m_authenticationResult(std::move(authenticationResult)),
      m_hooks(std::move(hooks))
{
}

ConnectSequence::PostAuthenticationSteps PostAuthenticationTasks::steps()
{
    using Step = ConnectSequence::Step;
    const auto bind = [this](void (PostAuthenticationTasks::*task)(bool)) {
        return [this, task](bool reconnecting) { (this->*task)(reconnecting); };
    };
    ConnectSequence::PostAuthenticationSteps steps;
    steps["Verifying Authentication Status"] = Step{bind(&PostAuthenticationTasks::verifyAuthenticationStatus), {}};
    steps["Retrieving Sender Services (TCP)"] = Step{bind(&PostAuthenticationTasks::retrieveSenderServices), {}};
    steps["Initializing Codec Selection"] = Step{bind(&PostAuthenticationTasks::initializeCodecSelection), {}};
    steps["Selecting Transport Protocol + Getting Legacy Services"] =
        Step{bind(&PostAuthenticationTasks::selectTransportProtocol), {}};
    steps["Switch Services to VessaUDP"] = Step{bind(&PostAuthenticationTasks::switchServicesToVessaUdp), {}};
    steps["Initializing Primary Systems"] = Step{bind(&PostAuthenticationTasks::initializePrimarySystems), {}};
    steps["Initializing UI + Legacy Connections"] = Step{bind(&PostAuthenticationTasks::initializeUi), {}};
    steps["Loading Connection Extensions"] = Step{bind(&PostAuthenticationTasks::loadConnectionExtensions),
                                                  bind(&PostAuthenticationTasks::unloadConnectionExtensions)};
    steps["Hooking Legacy Protocol Layer"] = Step{bind(&PostAuthenticationTasks::hookLegacyProtocolLayer), {}};
    steps["Connecting Video Layer"] = Step{bind(&PostAuthenticationTasks::connectVideoLayer), {}};
    steps["Establishing Extension Connections"] = Step{bind(&PostAuthenticationTasks::establishExtensionConnections),
                                                       bind(&PostAuthenticationTasks::disconnectExtensionConnections)};
    steps["Starting Connection Status Monitors"] =
        Step{bind(&PostAuthenticationTasks::startConnectionStatusMonitors), {}};
    steps["Starting Video Pipeline"] = Step{bind(&PostAuthenticationTasks::startVideoPipeline), {}};
    steps["Reporting Connection Complete"] = Step{bind(&PostAuthenticationTasks::reportConnectionComplete), {}};
    steps["Preventing macOS Receiver from sleeping"] =
        Step{bind(&PostAuthenticationTasks::preventSleep), bind(&PostAuthenticationTasks::allowSleep)};
    // "Connecting Input Layer" has nothing to do; it is there for its lines and its timing.
    return steps;
}

void PostAuthenticationTasks::runHook(const std::function<void()>& hook, const char* name)
{
    if (!hook) {
        LOG_DEBUG(name << " is not available; skipped");
        return;
    }
    endIfStopped(name);
    hook();
}

void PostAuthenticationTasks::endIfStopped(const char* next) const
{
    if (!m_connection.isConnectStopped()) {
        return;
    }
    LOG_DEBUG("the connect was stopped; " << next << " is left out");
    throw Utilities::ConnectionFailureException(
        std::string("PostAuthenticationTasks - the connect was stopped before ") + next);
}

void PostAuthenticationTasks::verifyAuthenticationStatus(bool reconnecting)
{
    const SecurityNS::AuthResult outcome = m_authenticationResult();
    if (outcome.result == SecurityNS::AuthSuccess && outcome.status == SecurityNS::Success) {
        return;
    }
    if (!reconnecting) {
        m_session.handleAuthenticationException(outcome.result, outcome.status);
    }
    throw AuthenticationException("PostAuthenticationTasks::verifyAuthenticationStatus - Authentication failed");
}

void PostAuthenticationTasks::retrieveSenderServices(bool)
{
    const auto receiverSystem = m_connection.receiverSystem();
    const auto senderProxy = m_connection.senderProxy();
    if (!receiverSystem || !senderProxy) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    receiverSystem->initializeRemoteProxies(senderProxy);
    try {
        const auto network = m_connection.network();
        for (const auto& service : senderProxy->services()) {
            network->registerRemoteService(service.first, service.second);
        }
    } catch (const std::exception& e) {
        // The later services stay unregistered; the main proxies are enough to go on.
        LOG_DEBUG("registering the sender's services ended: " << e.what());
    }
    // The proxies are made on the sender's connection, which a stop has closed.
    endIfStopped("the sender's proxies");
    m_session.createProxyContainer(receiverSystem, senderProxy);
}

void PostAuthenticationTasks::initializeCodecSelection(bool)
{
    if (!m_session.detectIfSenderIsH264Only()) {
        return;
    }
    const auto properties = m_connection.properties();
    PropertyInfo info;
    info.name = kH264Enabled;
    info.value = "1";
    properties->addProperty(info, Utilities::IProperty::DEFAULT);
    properties->setPropertyValue(kH264Enabled, "1", Utilities::IProperty::CODE);
}

void PostAuthenticationTasks::selectTransportProtocol(bool)
{
    const auto senderProxy = m_connection.senderProxy();
    const auto receiverSystem = m_connection.receiverSystem();
    if (m_session.isSwiftlanePossibleAndSelected(senderProxy)) {
        try {
            const auto network = m_connection.network();
            if (!network || !senderProxy || !receiverSystem) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            m_session.markVessaUdpActive();
            network->switchProtocol(NetworkMode::vessassl);
            senderProxy->switchToVessa();
            const Ice::ConnectionPtr connection = senderProxy->connection();
            if (!connection) {
                throw IceUtil::NullHandleException(__FILE__, __LINE__);
            }
            // The sender's callbacks come back over the accelerated connection.
            connection->setAdapter(network->getAdapter());
            receiverSystem->initializeRemoteProxies(senderProxy);
        } catch (const IceUtil::Exception& e) {
            LOG_INFO("Error while switching to Swiftlane: " << textOf(e));
            m_session.handleTimeoutDuringSwiftlaneSwitch();
            throw SwiftlaneSwitchException(
                "PostAuthenticationTasks::selectTransportProtocol - Swiftlane Switch failed");
        }
        m_session.createProxyContainer(receiverSystem, senderProxy);
    }
    Version version;
    try {
        if (!senderProxy) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        version = Version(senderProxy->getVordaVersion());
    } catch (const IceUtil::Exception&) {
        return;
    } catch (const std::exception&) {
        LOG_WARN("Invalid versioning style on Sender.");
        return;
    }
    m_connection.setRemoteVersion(version);
    m_session.setSenderVersion(version);
}

Ice::ObjectPrx PostAuthenticationTasks::toVessaEndpoints(const Ice::ObjectPrx& proxy, const INetwork& network)
{
    std::string endpoints;
    bool changed = false;
    for (const Ice::EndpointPtr& endpoint : proxy->ice_getEndpoints()) {
        const std::string text = endpoint->toString();
        const std::string moved = toVessaEndpoint(text);
        changed = changed || moved != text;
        endpoints += ":" + moved;
    }
    if (!changed) {
        return proxy;
    }
    const Ice::ObjectPrx parsed = network.stringToProxy("endpoints" + endpoints);
    if (!parsed) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return proxy->ice_endpoints(parsed->ice_getEndpoints());
}

std::string PostAuthenticationTasks::toVessaEndpoint(const std::string& endpointText)
{
    // Only the protocol word changes; hosts and options may hold "ssl" too.
    if (endpointText == "ssl" || endpointText.compare(0, 4, "ssl ") == 0) {
        return "vessassl" + endpointText.substr(3);
    }
    return endpointText;
}

void PostAuthenticationTasks::switchServicesToVessaUdp(bool)
{
    const auto network = m_connection.network();
    if (!network || network->networkMode() != NetworkMode::vessassl) {
        return;
    }
    const auto senderProxy = m_connection.senderProxy();
    ISenderProxy::ServiceMap services;
    try {
        services = senderProxy->services();
    } catch (const std::exception& e) {
        LOG_ERROR("the sender's services could not be read over the accelerated transport; they stay where they "
                  "were: "
                  << e.what());
        return;
    }
    for (const auto& service : services) {
        try {
            network->registerRemoteService(service.first, toVessaEndpoints(service.second, *network));
        } catch (const std::exception& e) {
            // Reported, and the service keeps its earlier proxy rather than seeming switched.
            LOG_ERROR("service \"" << service.first << "\" stays on its earlier transport: " << e.what());
        }
    }
}

void PostAuthenticationTasks::initializePrimarySystems(bool)
{
    runHook(m_hooks.startStatisticsCollection, "startStatisticsCollection");
    runHook(m_hooks.getLensFromSender, "getLensFromSender");
    runHook(m_hooks.connectDeviceFactory, "connectDeviceFactory");
}

void PostAuthenticationTasks::initializeUi(bool reconnecting)
{
    try {
        const auto receiverSystem = m_connection.receiverSystem();
        const auto display = receiverSystem ? receiverSystem->displayProxy() : nullptr;
        if (!display) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        const LegacyProtocol::DisplaySize size = display->getDisplayProperties();
        const std::string refusal = DesktopSizeLimit::refusal(size.width, size.height);
        if (!refusal.empty()) {
            throw DesktopRefusedException(
                "PostAuthenticationTasks::initializeUi - the sender's desktop is refused: " + refusal, refusal);
        }
        QEvent* event = reconnecting ? static_cast<QEvent*>(new ReconnectedEvent(size))
                                     : static_cast<QEvent*>(new ConnectedEvent(size));
        // The view's set-up outlasts the event while display matching waits for the sender; the
        // connection goes on once it has ended.
        if (!m_session.postCustomEvent(event) || !m_session.waitForDisplaySetup()) {
            throw Utilities::Exception("PostAuthenticationTasks::initializeUi - the user interface did not take the "
                                       "connection");
        }
        // The channels are made after the event's handler returned; the next steps follow them.
        m_session.waitForConnectRoad();
    } catch (const IceUtil::Exception& e) {
        throw Utilities::Exception(
            "PostAuthenticationTasks::initializeUi - Unable to connect there was an error getting the display "
            "properties: " +
            textOf(e));
    }
}

void PostAuthenticationTasks::loadConnectionExtensions(bool)
{
    if (!m_hooks.createExtensionObjects) {
        LOG_DEBUG("no extension manager; the connection has no extension objects");
        m_connection.setExtensionObjects({});
        return;
    }
    m_connection.setExtensionObjects(m_hooks.createExtensionObjects(&m_connection, kClientMode));
}

void PostAuthenticationTasks::unloadConnectionExtensions(bool)
{
    m_connection.setExtensionObjects({});
}

void PostAuthenticationTasks::hookLegacyProtocolLayer(bool)
{
    LegacyProtocolAPI::initializeExtensions(m_connection.receiverSystem(), m_connection.extensionObjects());
}

void PostAuthenticationTasks::connectVideoLayer(bool)
{
    std::shared_ptr<ICompositor> compositor;
    if (const auto model = m_session.getDisplayModel()) {
        compositor = model->getComponent<IRenderState>().getCompositor();
    } else {
        LOG_DEBUG("the session has no display; its extensions get no compositor");
    }
    VideoAPI::initializeComponents(compositor, m_connection.extensionObjects());
}

void PostAuthenticationTasks::establishExtensionConnections(bool)
{
    const auto clients = remoteClients(m_connection.extensionObjects());
    if (!clients.empty()) {
        // A client's connect asks the sender (a video extension's stream protocol choice); the
        // monitors watch it from here, so that a sender stopping during these calls is warned
        // about and given up on in the warning and error times, not only once the calls have
        // waited out the error time.
        startMonitors();
        m_monitorsStarted = true;
    }
    for (const auto& entry : clients) {
        // The monitors' first calls, or an earlier client's, may have failed under a stop.
        endIfStopped("the extension clients' connect");
        const auto start = std::chrono::steady_clock::now();
        try {
            auto* client = dynamic_cast<IRemoteClient*>(entry.second.get());
            if (client == nullptr) {
                throw Utilities::Exception("PostAuthenticationTasks::establishExtensionConnections - " +
                                           notAClient(*entry.second));
            }
            const ClientConnectResult result = client->connect();
            std::ostringstream elapsed;
            elapsed << millisecondsSince(start);
            if (result != ClientConnectResult::Connected) {
                throw Utilities::Exception("Failed to connect " + entry.second->getId() +
                                           ", result=" + Cxx::getParser<ClientConnectResult>().toString(result) + "[" +
                                           elapsed.str() + "ms]");
            }
            LOG_INFO("Successfully connected: " << entry.second->getId() << "[" << elapsed.str() << "ms]");
        } catch (const Utilities::TransportProtocolMismatchException&) {
            throw;
        } catch (const std::exception& e) {
            // The connect goes on without this client: a video extension that cannot take the
            // sender leaves the video override unset, so the receiver's own video starts instead.
            LOG_INFO("Connection Failure: " << e.what());
        }
    }
}

void PostAuthenticationTasks::disconnectExtensionConnections(bool)
{
    for (const auto& entry : remoteClients(m_connection.extensionObjects())) {
        const auto start = std::chrono::steady_clock::now();
        try {
            auto* client = dynamic_cast<IRemoteClient*>(entry.second.get());
            if (client == nullptr) {
                throw Utilities::Exception("PostAuthenticationTasks::disconnectExtensionConnections - " +
                                           notAClient(*entry.second));
            }
            client->disconnect();
            LOG_INFO("Successfully disconnected: " << entry.second->getId() << "[" << millisecondsSince(start)
                                                   << "ms]");
        } catch (const std::exception& e) {
            LOG_INFO("Disconnect Failure: " << e.what());
        }
    }
}

void PostAuthenticationTasks::startConnectionStatusMonitors(bool)
{
    if (m_monitorsStarted) {
        // Started before the extension clients connected: a new start would forget how long the
        // sender has been silent.
        m_monitorsStarted = false;
        LOG_DEBUG("the monitors watch since the extension connections");
        return;
    }
    startMonitors();
}

void PostAuthenticationTasks::startMonitors()
{
    m_session.resetSyncPulse();
    m_session.setSenderTimeout();
    m_session.createConnectionStatusThread();
    m_session.createSyncPulseThread();
}

void PostAuthenticationTasks::startVideoPipeline(bool reconnecting)
{
    bool overridden = false;
    Cxx::Internal::fromString<bool>()(overridden, m_connection.properties()->getPropertyValue(kOverrideInstalled));
    if (overridden) {
        return;
    }
    m_session.detectConnectionType();
    if (m_session.isMediaStreamConnection() && m_session.isConnected()) {
        runHook(m_hooks.createConsumerFactory, "createConsumerFactory");
        const auto mediaControl = m_session.collaborators().mediaControl;
        if (reconnecting) {
            try {
                mediaControl->destroyAllStreamsForReconnect(m_session.getId());
            } catch (const Crestal::RegistryNotFoundException& e) {
                LOG_ERROR("Cant start mediastream: " << e.what());
            }
        }
        m_session.enableMediaStream();
        try {
            mediaControl->startAllStreams(m_session.getId(), false);
        } catch (const Crestal::RegistryNotFoundException& e) {
            LOG_ERROR("Cant start mediastream: " << e.what());
        }
        int quality = 0;
        Cxx::Internal::fromString<int>()(
            quality,
            Utilities::PropertyAdapterFactory::createPropertyAdapter()->getInternalProperty("ImageCodec.Quality"));
        m_session.slotSetCodecQuality(quality);
        return;
    }
    runHook(m_hooks.initCodec, "initCodec");
    runHook(m_hooks.createRequestImageUpdateThread, "createRequestImageUpdateThread");
    m_session.startImageUpdates();
    runHook(m_hooks.requestImageUpdate, "requestImageUpdate");
}

void PostAuthenticationTasks::reportConnectionComplete(bool reconnecting)
{
    // A reconnect that ended a connect's unfinished set-up completes that connect, for the sender
    // and the controller as for the person.
    if (!reconnecting || m_session.reconnectEndsConnect()) {
        m_session.reportConnectionComplete();
        m_session.connectedSignal();
    } else {
        m_session.reconnectedSignal();
    }
    m_connection.updateNetworkStatus(NetworkStatus::Connected);
}

void PostAuthenticationTasks::preventSleep(bool)
{
    if (Utilities::startActivity(m_connection.host())) {
        m_activityStarted.store(true);
        LOG_DEBUG("Started activity");
    } else {
        LOG_ERROR("Failed to start activity");
    }
}

void PostAuthenticationTasks::allowSleep(bool)
{
    if (!m_activityStarted.exchange(false)) {
        // This connection never began one (its set-up ended earlier). An activity of the same host
        // may be another connection's, so it is not ended; the line is the one a missing activity
        // gives.
        LOG_ERROR("Failed to finish activity");
        return;
    }
    if (Utilities::endActivity(m_connection.host())) {
        LOG_DEBUG("Finished activity");
    } else {
        LOG_ERROR("Failed to finish activity");
    }
}

} // namespace Receiver
