#include "receiver/connection/ConnectSequence.h"

#include "Properties/IPropertyAdapter.h"
#include "Properties/TPropertyChangeTracker.h"
#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/Receiver/Services/IReceiverService.h"
#include "core/LegacyProtocol/Receiver/Services/ReceiverRouters.h"
#include "receiver/connection/AuthenticationProvider.h"
#include "receiver/connection/ConnectExceptions.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/ReceiverConnection.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Statistics/ValueTracker.h"

#include <Ice/Connection.h>
#include <IceUtil/Exception.h>

namespace {

const char kOverrideInstalled[] = "Legacy.Video.OverrideInstalled";
const char kActiveCodec[] = "Legacy.Video.DisplayStream.ActiveCodec";

enum PhaseTracker { EstablishConnection = 0, ConnectionSetup = 1, FirstImageUpdate = 2 };

template <typename T> T globalSetting(const Utilities::IPropertyAdapter& adapter, const char* name)
{
    T value{};
    Cxx::Internal::fromString<T>()(value, adapter.getInternalProperty(name));
    return value;
}

} // namespace

const std::vector<std::string>& ConnectSequence::postAuthenticationTaskNames()
{
    static const std::vector<std::string> names = {
        "Verifying Authentication Status",
        "Retrieving Sender Services (TCP)",
        "Initializing Codec Selection",
        "Selecting Transport Protocol + Getting Legacy Services",
        "Switch Services to VessaUDP",
        "Initializing Primary Systems",
        "Initializing UI + Legacy Connections",
        "Loading Connection Extensions",
        "Hooking Legacy Protocol Layer",
        "Connecting Input Layer",
        "Connecting Video Layer",
        "Establishing Extension Connections",
        "Starting Connection Status Monitors",
        "Starting Video Pipeline",
        "Reporting Connection Complete",
        "Preventing macOS Receiver from sleeping",
    };
    return names;
}

bool ConnectSequence::hasUndo(const std::string& name)
{
    return name == "Loading Connection Extensions" || name == "Establishing Extension Connections" ||
           name == "Preventing macOS Receiver from sleeping";
}

ConnectSequence::ConnectSequence(ReceiverConnection* connection, IConnectSequenceSession& session,
                                 PostAuthenticationSteps steps)
    : m_connection(*connection), m_session(session), m_connectionTime("ConnectionTime", connection->stats())
{
    for (const char* name : {"EstablishConnection", "ConnectionSetup", "FirstImageUpdate"}) {
        m_connectionTime.createTracker<Utilities::ValueTracker>(name, 1);
    }
    m_connectionTime[FirstImageUpdate]->startTimer();

    const auto add = [this](const char* name, ConnectTask::Function perform) {
        addAuthenticationTask(std::make_shared<ConnectTask>(name, std::move(perform), ConnectTask::Function()));
    };
    add("Initialize Connection Properties", [this](bool) { initializeConnectionProperties(); });
    add("Network Initialization", [this](bool) { initializeNetwork(); });
    add("Legacy Protocol Layer", [this](bool) { createLegacyProtocolLayer(); });
    add("Legacy Receiver Hooks Initialization", [this](bool) { hookLegacyReceiver(); });
    add("Authenticated to sender", [this](bool reconnecting) { authenticateToSender(reconnecting); });

    for (const std::string& name : postAuthenticationTaskNames()) {
        Step step = steps.count(name) != 0 ? steps.at(name) : Step();
        if (!step.perform) {
            step.perform = [](bool) {};
        }
        if (hasUndo(name) && !step.undo) {
            step.undo = [](bool) {};
        }
        addPostAuthenticationTask(std::make_shared<ConnectTask>(name, step.perform, step.undo));
    }
}

ConnectSequence::~ConnectSequence()
{
    // The trackers leave the statistics tree before the steps go, each list last step first.
    m_connectionTime.removeCreatedStats();
    while (!m_postAuthenticationTasks.empty()) {
        m_postAuthenticationTasks.pop_back();
    }
    while (!m_authenticationTasks.empty()) {
        m_authenticationTasks.pop_back();
    }
}

void ConnectSequence::addAuthenticationTask(std::shared_ptr<ConnectTask> task)
{
    task->initializeStats(m_connectionTime);
    m_authenticationTasks.push_back(std::move(task));
}

void ConnectSequence::addPostAuthenticationTask(std::shared_ptr<ConnectTask> task)
{
    task->initializeStats(m_connectionTime);
    m_postAuthenticationTasks.push_back(std::move(task));
}

bool ConnectSequence::isStopped() const
{
    return m_stopped && m_stopped();
}

void ConnectSequence::performAll(const std::vector<std::shared_ptr<ITask<bool>>>& tasks, bool reconnecting)
{
    for (const auto& task : tasks) {
        // A stopped thread's steps would go on asking a sender that may no longer answer, while
        // the person who stopped it waits for the thread's end.
        if (isStopped()) {
            throw Utilities::ConnectionFailureException(
                "ConnectSequence - the thread was stopped before its next step");
        }
        task->perform(reconnecting);
    }
}

void ConnectSequence::runAuthentication(bool reconnecting)
{
    m_connectionTime[EstablishConnection]->startTimer();
    performAll(m_authenticationTasks, reconnecting);
    m_connectionTime[EstablishConnection]->markTime();
}

void ConnectSequence::runPostAuthentication(bool reconnecting)
{
    m_connectionTime[ConnectionSetup]->startTimer();
    performAll(m_postAuthenticationTasks, reconnecting);
    m_connectionTime[ConnectionSetup]->markTime();
}

void ConnectSequence::connect()
{
    m_authenticationFailure.clear();
    try {
        m_connectionTime[EstablishConnection]->startTimer();
        performAll(m_authenticationTasks, false);
    } catch (const std::exception& e) {
        // The failing step has written its line; the set-up phase reports the outcome.
        m_authenticationFailure = e.what();
    }
    m_connectionTime[EstablishConnection]->markTime();
}

void ConnectSequence::setupConnection()
{
    try {
        runPostAuthentication(false);
    } catch (const std::exception&) {
        m_connectionTime[ConnectionSetup]->markTime();
        throw;
    }
}

void ConnectSequence::reconnect()
{
    runAuthentication(true);
    runPostAuthentication(true);
}

void ConnectSequence::tearDown()
{
    for (auto task = m_postAuthenticationTasks.rbegin(); task != m_postAuthenticationTasks.rend(); ++task) {
        (*task)->undo(false);
    }
}

void ConnectSequence::initializeConnectionProperties()
{
    m_connection.updateNetworkStatus(NetworkStatus::Connecting);
    const auto properties = m_connection.properties();
    // The video extension registers the key when it is loaded; without it the key starts here.
    PropertyInfo overrideInstalled;
    overrideInstalled.name = kOverrideInstalled;
    overrideInstalled.value = "0";
    properties->addProperty(overrideInstalled, Utilities::IProperty::DEFAULT);
    properties->setPropertyValue(kOverrideInstalled, "0", Utilities::IProperty::CODE);
    properties->setPropertyValue(kActiveCodec, "", Utilities::IProperty::CODE);
    IConnectSequenceSession* session = &m_session;
    auto tracker = std::make_shared<TPropertyChangeTracker<LegacyProtocol::ImageCodec>>(
        [session](LegacyProtocol::ImageCodec codec) {
            LOG_INFO("Active codec changed to : " << Cxx::getParser<LegacyProtocol::ImageCodec>().toString(codec));
            session->onCodecChanged(codec);
        },
        "CodecTracker");
    m_connection.addPropertyTracker(properties->registerForChanges(kActiveCodec, tracker));
}

void ConnectSequence::initializeNetwork()
{
    const auto settings = Utilities::PropertyAdapterFactory::createPropertyAdapter();
    const bool available = globalSetting<bool>(*settings, "Network.TavixSwiftlane.Available");
    INetwork::AdapterList adapters;
    const Ice::ObjectAdapterPtr tls = Receiver::IceFacade::Instance()->getAdapter();
    const Ice::ObjectAdapterPtr accelerated = Receiver::IceFacade::Instance()->getVessaAdapter();
    adapters[NetworkMode::ssl] = tls;
    // Where the accelerated adapter could not be made the TLS one stands in for it; listing it
    // twice would register every servant on it twice, whatever the setting says by now.
    if (available && accelerated && accelerated != tls) {
        adapters[NetworkMode::vessassl] = accelerated;
    }
    const auto timeout = globalSetting<unsigned int>(*settings, "Network.Timeout.Error");
    m_connection.setNetwork(
        std::make_shared<IceNetwork>(adapters, NetworkMode::ssl, timeout, std::map<std::string, Ice::ObjectPrx>()));
}

void ConnectSequence::createLegacyProtocolLayer()
{
    m_connection.setReceiverSystem(LegacyProtocolFactory::createReceiverSystem(&m_connection));
}

void ConnectSequence::hookLegacyReceiver()
{
    const IConnectSequenceSession::ReceiverRouters routers = m_session.receiverRouters();
    const auto receiverSystem = m_connection.receiverSystem();
    if (!receiverSystem) {
        throw Utilities::Exception("ConnectSequence::hookLegacyReceiver - no legacy receiver system");
    }
    IReceiverService& service = receiverSystem->receiver();
    service.installRouter(std::weak_ptr<IReceiverControlRouter>(routers.control));
    service.installRouter(std::weak_ptr<IReceiverVideoRouter>(routers.video));
    service.installRouter(std::weak_ptr<IReceiverFloorControlRouter>(routers.floorControl));
}

void ConnectSequence::authenticateToSender(bool reconnecting)
{
    const auto network = m_connection.network();
    if (!network) {
        throw Utilities::Exception("ConnectSequence::authenticateToSender - the connection has no network");
    }
    const Ice::ObjectPrx callbacks = network->getLocalService("ReceiverIntf");
    if (!callbacks) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    auto provider = std::make_shared<Receiver::AuthenticationProvider>(m_session, callbacks->ice_getIdentity(),
                                                                       m_connection.dialStop());
    const SecurityNS::AuthResult result =
        reconnecting ? provider->authenticate(m_connection.host(), m_connection.port(), m_session.authenticatorId(),
                                              m_session.getReconnectCookie())
                     : provider->authenticate(m_connection.host(), m_connection.port());
    if (result.result != SecurityNS::AuthSuccess || result.status != SecurityNS::Success) {
        // Stored credentials that failed are not offered again.
        if (const auto context = provider->securityContext()) {
            context->clearStoredCredentials();
        }
    } else {
        m_connection.setUserData(provider->getUserData());
        auto senderProxy = std::make_shared<SenderProxy>(provider->senderPrx(), m_connection.host(),
                                                         m_connection.port(), network->getTimeout());
        m_connection.setSenderProxy(senderProxy);
        const Ice::ConnectionPtr connection = senderProxy->connection();
        if (!connection) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        // The sender's calls to the receiver's services come back over the connection the
        // receiver opened.
        connection->setAdapter(network->getAdapter());
        m_session.setSenderId(provider->senderId());
        m_session.setSecurityContext(provider->securityContext());
    }
    m_authenticationResult = provider->getAuthenticationResult();
}
