#include "receiver/connection/IceFacade.h"

#include "Properties/IPropertyAdapter.h"
#include "receiver/connection/ConnectExceptions.h"
#include "receiver/connection/DialStop.h"
#include "receiver/security/ReceiverSecurityContextFactory.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Network/IceHostText.h"

#include <Ice/Ice.h>
#include <IceUtil/UUID.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace Receiver {

namespace {

const char kSwiftlaneAvailable[] = "Network.TavixSwiftlane.Available";
constexpr int kMinimumDialMs = 5000;
constexpr int kRetryPauseMs = 250;
// One millisecond above the second, so a sender that answers within it is not cut off by rounding.
constexpr int kSenderIdDialMs = 1001;
// The settings table's error time, for a value that cannot be read.
constexpr int kDefaultErrorMs = 30000;

// A time setting in ms; the fallback when it cannot be read.
int settingMs(const char* key, int fallback)
{
    int value = 0;
    try {
        const std::string text = Utilities::PropertyAdapterFactory::createPropertyAdapter()->getInternalProperty(key);
        Cxx::Internal::fromString<int>()(value, text);
    } catch (const std::exception& e) {
        LOG_DEBUG(key << " unreadable, using " << fallback << " ms: " << e.what());
        return fallback;
    }
    return value;
}

std::mutex g_instanceMutex;
IceFacade* g_instance = nullptr;

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string describe(const std::exception& e)
{
    return e.what();
}

// "host port N" for each endpoint the proxy dials, as the person would look for it in the log.
std::string dialledAddress(const Ice::ObjectPrx& proxy)
{
    std::string text;
    for (const Ice::EndpointPtr& endpoint : proxy->ice_getEndpoints()) {
        for (Ice::EndpointInfoPtr info = endpoint->getInfo(); info; info = info->underlying) {
            const Ice::IPEndpointInfoPtr ip = Ice::IPEndpointInfoPtr::dynamicCast(info);
            if (ip) {
                text += (text.empty() ? "" : ", ") + ip->host + " port " + std::to_string(ip->port);
                break;
            }
        }
    }
    return text.empty() ? proxy->ice_toString() : text;
}

} // namespace

IceFacade::IceFacade() = default;

IceFacade::~IceFacade() = default;

IceFacade* IceFacade::Instance()
{
    // Every caller takes the lock: the check of the pointer and its creation are one step, so no
    // thread can see a half-made instance.
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_instance == nullptr) {
        static const bool registered = std::atexit(&IceFacade::destroy) == 0;
        (void)registered;
        g_instance = new IceFacade();
    }
    return g_instance;
}

void IceFacade::destroy()
{
    IceFacade* instance = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        instance = std::exchange(g_instance, nullptr);
    }
    delete instance;
}

void IceFacade::init(const Ice::CommunicatorPtr& communicator,
                     std::shared_ptr<Security::CertificateStore> certificateStore)
{
    m_communicator = communicator;
    m_certificateStore = std::move(certificateStore);
    m_adapter = createAdapter("ssl");
    createVessaAdapter();
}

Ice::ObjectAdapterPtr IceFacade::createAdapter(const char* endpoints) const
{
    if (!m_communicator) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    Ice::ObjectAdapterPtr adapter;
    const std::string name = IceUtil::generateUUID();
    try {
        adapter = m_communicator->createObjectAdapterWithEndpoints(name, endpoints);
        LOG_DEBUG((std::string(endpoints) == "ssl" ? "creating adapter: " : "creating vessa adapter: ") << name);
    } catch (const Ice::Exception& e) {
        LOG_ERROR(e);
    }
    try {
        if (!adapter) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        adapter->activate();
    } catch (const Ice::Exception& e) {
        LOG_ERROR(e);
        throw;
    }
    return adapter;
}

void IceFacade::createVessaAdapter()
{
    try {
        m_vessaAdapter = createAdapter("vessassl");
    } catch (const Ice::Exception& e) {
        LOG_ERROR("Error during vessa adapater creation. Swiftlane will be disabled. Exception: " << e);
        m_vessaAdapter = m_adapter;
        try {
            Utilities::PropertyAdapterFactory::createPropertyAdapter()->setInternalProperty(kSwiftlaneAvailable, "0",
                                                                                            Utilities::IProperty::CODE);
        } catch (const std::exception& error) {
            LOG_ERROR("Cannot mark the accelerated transport unavailable: " << error.what());
        }
    }
}

Ice::ObjectAdapterPtr IceFacade::getAdapter() const
{
    return m_adapter;
}

Ice::ObjectAdapterPtr IceFacade::getVessaAdapter() const
{
    return m_vessaAdapter;
}

Ice::CommunicatorPtr IceFacade::communicator() const
{
    return m_communicator;
}

std::shared_ptr<Security::CertificateStore> IceFacade::certificateStore() const
{
    return m_certificateStore;
}

std::string IceFacade::generateProxyString(const std::string& host, unsigned int port) const
{
    if (!host.empty() && host != "localhost") {
        // Both checks throw before anything is put together, so a host such as "a -p 1" or
        // "a:tcp -h b" never reaches Ice's parser as options or endpoints.
        const std::string hostText = Utilities::iceHostText(host);
        const std::string portText = Utilities::icePortText(port);
        return "SenderImpl:ssl -h " + hostText + " -p " + portText;
    }
    if (!m_communicator) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    const std::string configured = m_communicator->getProperties()->getProperty("Sender.Proxy");
    if (!configured.empty()) {
        requireSecureEndpoints(configured);
    }
    return configured;
}

void IceFacade::requireSecureEndpoints(const std::string& proxyText) const
{
    const Ice::ObjectPrx proxy = m_communicator->stringToProxy(proxyText);
    const Ice::EndpointSeq endpoints = proxy ? proxy->ice_getEndpoints() : Ice::EndpointSeq();
    if (endpoints.empty()) {
        throw Utilities::Exception("Receiver::IceFacade::generateProxyString - Sender.Proxy names no endpoint");
    }
    for (const Ice::EndpointPtr& endpoint : endpoints) {
        if (!endpoint->getInfo()->secure()) {
            throw Utilities::Exception("Receiver::IceFacade::generateProxyString - Sender.Proxy endpoint \"" +
                                       endpoint->toString() + "\" is not secure; only TLS endpoints are dialled");
        }
    }
}

int IceFacade::dialTimeMs()
{
    const int value = settingMs("Network.Timeout.Dialog", kMinimumDialMs);
    return value < kMinimumDialMs ? kMinimumDialMs : value;
}

int IceFacade::errorTimeMs()
{
    const int value = settingMs("Network.Timeout.Error", kDefaultErrorMs);
    return value > 0 ? value : kDefaultErrorMs;
}

SecurityNS::SecurityContextResult IceFacade::initializeSecurityContext(const std::string& host, unsigned int port,
                                                                       const std::string& authenticatorId,
                                                                       const std::string& reconnectCookie,
                                                                       const std::shared_ptr<DialStop>& stop)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    {
        std::lock_guard<std::mutex> hostLock(m_hostMutex);
        m_lastHostname = host;
    }
    const SecurityNS::SecureContextResult dialled =
        getSenderSecurityContext(generateProxyString(host, port), dialTimeMs(), stop);
    SecurityNS::SecurityContextResult result;
    if (dialled.result != SecurityNS::AuthSuccess || dialled.status != SecurityNS::Success) {
        result.result = dialled.result;
        result.status = dialled.status;
        return result;
    }
    // The endpoint time-out ends no wait for a reply: a sender that stops answering while the
    // person signs in (its sockets open) would hold the set-up's next call for good. Every call
    // of the set-up is given up on after the connection's error time instead, and goes over the
    // dialled connection alone, which the sender calls the receiver back on: once a stop has
    // closed it, a call fails at once instead of dialling the stopped sender again.
    SecurityNS::ISenderSecurityIntfPrx proxy = dialled.proxy;
    std::string authId;
    try {
        if (proxy) {
            // The dial's connection, which a proxy with the same endpoints shares.
            const Ice::ConnectionPtr connection = proxy->ice_getConnection();
            if (stop) {
                stop->adopt(connection);
            }
            proxy = SecurityNS::ISenderSecurityIntfPrx::uncheckedCast(
                proxy->ice_invocationTimeout(errorTimeMs())->ice_fixed(connection));
        }
        authId = pickAuthId(authenticatorId, proxy);
    } catch (...) {
        result.result = SecurityNS::AuthFailure;
        return result;
    }
    return createSecurityContext(host, proxy, authId, reconnectCookie);
}

SecurityNS::SecureContextResult IceFacade::getSenderSecurityContext(const std::string& proxyString, int timeoutMs,
                                                                    const std::shared_ptr<DialStop>& stop)
{
    const auto start = std::chrono::steady_clock::now();
    Ice::ObjectPrx base = m_communicator->stringToProxy(proxyString);
    if (!base) {
        throw Utilities::Exception("Receiver::IceFacade::getSenderSecurityContext - no proxy in \"" + proxyString +
                                   "\"");
    }
    base = base->ice_twoway();
    const std::string address = dialledAddress(base);
    int attemptTime = timeoutMs;
    int attempts = 0;
    std::string lastReason;
    SecurityNS::SecureContextResult result;
    for (;;) {
        try {
            SecurityNS::ISenderSecurityIntfPrx proxy;
            // The endpoint time-out does not bound the connect when the communicator overrides the
            // connect time-out, nor a TLS handshake a stopped sender never answers; the attempt's
            // own invocation time-out bounds both. The caller's calls keep their own bounds.
            retrieveSecurityContext(base->ice_timeout(attemptTime)->ice_invocationTimeout(attemptTime), proxy, stop);
            if (proxy) {
                proxy = SecurityNS::ISenderSecurityIntfPrx::uncheckedCast(proxy->ice_invocationTimeout(-1));
            }
            if (attemptTime == timeoutMs) {
                result.result = SecurityNS::AuthSuccess;
                result.proxy = proxy;
                return result;
            }
            if (!proxy) {
                throw Utilities::Exception("invalid proxy");
            }
            // The attempt's connection carries the shortened time-out; the caller gets one with
            // the full dial time, and the shortened one goes.
            const Ice::ConnectionPtr earlier = proxy->ice_getCachedConnection();
            const auto retimed = SecurityNS::ISenderSecurityIntfPrx::uncheckedCast(proxy->ice_timeout(timeoutMs));
            if (stop) {
                const Ice::AsyncResultPtr attempt = retimed->begin_ice_getConnection();
                stop->begin(attempt);
                try {
                    stop->adopt(retimed->end_ice_getConnection(attempt));
                } catch (...) {
                    stop->end();
                    if (earlier) {
                        earlier->close(Ice::ConnectionCloseForcefully);
                    }
                    throw;
                }
                stop->end();
            } else {
                retimed->ice_getConnection();
            }
            if (earlier) {
                earlier->close(Ice::ConnectionCloseForcefully);
            }
            result.result = SecurityNS::AuthSuccess;
            result.proxy = retimed;
            return result;
        } catch (const Utilities::DnsLookupFailureException& e) {
            LOG_INFO("Dialling the sender at " << address << " failed: " << describe(e));
            result.result = SecurityNS::AuthHostNotResolved;
            return result;
        } catch (const Utilities::SecurityException& e) {
            LOG_ERROR("The TLS handshake with the sender at " << address << " failed: " << e.what());
            result.result = SecurityNS::AuthTlsFailure;
            return result;
        } catch (const Utilities::ProtocolException& e) {
            LOG_ERROR("The sender at " << address << " broke the protocol: " << e.what());
            result.result = SecurityNS::AuthTlsFailure;
            return result;
        } catch (const std::exception& e) {
            const double elapsed =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            const std::string reason = describe(e);
            ++attempts;
            if (stop && stop->stopped()) {
                LOG_INFO("Stopped dialling the sender at " << address << " after " << attempts << " attempts in "
                                                           << static_cast<int>(elapsed) << " ms: " << reason);
                result.result = SecurityNS::AuthCancelled;
                return result;
            }
            if (elapsed + kRetryPauseMs >= timeoutMs) {
                LOG_INFO("Gave up dialling the sender at " << address << " after " << attempts << " attempts in "
                                                           << static_cast<int>(elapsed) << " ms: " << reason);
                result.result = SecurityNS::AuthTimedOut;
                return result;
            }
            // Every attempt is a line; the same failure again is detail, a new one is news.
            if (attempts == 1 || reason != lastReason) {
                LOG_INFO("Dialling the sender at " << address << " failed (attempt " << attempts << "): " << reason
                                                   << "; trying again for up to " << timeoutMs << " ms in all");
            } else {
                LOG_DEBUG("Dialling the sender at " << address << " failed (attempt " << attempts << "): " << reason);
            }
            lastReason = reason;
            if (stop) {
                // A stop in the pause is seen by the next attempt, which it cancels as it begins.
                stop->pause(std::chrono::milliseconds(kRetryPauseMs));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
            }
            attemptTime = timeoutMs - static_cast<int>(elapsed);
        }
    }
}

void IceFacade::retrieveSecurityContext(const Ice::ObjectPrx& object, SecurityNS::ISenderSecurityIntfPrx& proxy,
                                        const std::shared_ptr<DialStop>& stop)
{
    try {
        if (stop) {
            // The checked cast's question, asked so that a stop can cancel it.
            const Ice::AsyncResultPtr attempt = object->begin_ice_isA(SecurityNS::ISenderSecurityIntf::ice_staticId());
            stop->begin(attempt);
            bool isService = false;
            try {
                isService = object->end_ice_isA(attempt);
            } catch (...) {
                stop->end();
                throw;
            }
            stop->end();
            // The connection the question went over, which the proxy and the set-up's calls share.
            stop->adopt(object->ice_getCachedConnection());
            proxy = isService ? SecurityNS::ISenderSecurityIntfPrx::uncheckedCast(object)
                              : SecurityNS::ISenderSecurityIntfPrx();
        } else {
            proxy = SecurityNS::ISenderSecurityIntfPrx::checkedCast(object);
        }
    } catch (const Ice::DNSException&) {
        throw Utilities::DnsLookupFailureException();
    } catch (const Ice::ConnectTimeoutException&) {
        throw Utilities::ConnectTimeoutException();
    } catch (const Ice::ConnectionRefusedException& e) {
        throw Utilities::ConnectionFailureException("connection refused (" + std::system_category().message(e.error) +
                                                    ")");
    } catch (const Ice::SecurityException& e) {
        LOG_DEBUG(e);
        throw Utilities::SecurityException();
    } catch (const Ice::ProtocolException& e) {
        LOG_DEBUG(e);
        throw Utilities::ProtocolException();
    }
    if (!proxy) {
        LOG_ERROR("invalid proxy");
    }
}

std::string IceFacade::pickAuthId(const std::string& authenticatorId, const SecurityNS::ISenderSecurityIntfPrx& proxy)
{
    const std::string id = lowerCase(authenticatorId);
    if (id.empty() || id == "default") {
        return std::string();
    }
    if (!proxy) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    LegacyProtocol::WireStrings plugins;
    try {
        plugins = proxy->getAvailableAuthenticatorPlugins();
    } catch (const Ice::OperationNotExistException& e) {
        LOG_ERROR("Plugin authentication not supported by sender. " << e);
        throw Utilities::OperationNotSupportedException();
    } catch (const Ice::SocketException& e) {
        LOG_ERROR("Ice::SocketException: " << e);
        throw Utilities::ConnectionFailureException();
    } catch (const Ice::Exception& e) {
        LOG_ERROR("Unknown ice exception: " << e);
        throw Utilities::UnhandledIceException();
    }
    // The requested id is lower-cased, the sender's names are taken as they are.
    for (const std::string& plugin : plugins) {
        if (plugin == id) {
            return id;
        }
    }
    LOG_ERROR("Authenticator unavailable with the sender.");
    throw Utilities::AuthenticatorNotFoundException("Receiver::IceFacade::pickAuthId");
}

std::vector<SecurityNS::AuthenticationMethod>
IceFacade::getSupportedAuthenticationMethods(const SecurityNS::ISenderSecurityIntfPrx& proxy)
{
    std::vector<SecurityNS::AuthenticationMethod> methods;
    try {
        for (const Ice::Byte value : proxy->getSupportedAuthenticationMethods2()) {
            if (value <= static_cast<Ice::Byte>(SecurityNS::AuthMethodPam6)) {
                methods.push_back(static_cast<SecurityNS::AuthenticationMethod>(value));
            }
        }
    } catch (const Ice::OperationNotExistException&) {
        const SecurityNS::AuthenticationMethodSeq older = proxy->getSupportedAuthenticationMethods();
        methods.assign(older.begin(), older.end());
    }
    return methods;
}

SecurityNS::SecurityContextResult IceFacade::createSecurityContext(const std::string& host,
                                                                   const SecurityNS::ISenderSecurityIntfPrx& proxy,
                                                                   const std::string& authId,
                                                                   const std::string& reconnectCookie)
{
    SecurityNS::SecurityContextResult result;
    try {
        if (!proxy) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        const std::vector<SecurityNS::AuthenticationMethod> methods = getSupportedAuthenticationMethods(proxy);
        std::shared_ptr<SecurityNS::ReceiverSecurityContext> context(
            SecurityNS::ReceiverSecurityContextFactory::createReceiverSecurityContext(methods, proxy, host, authId,
                                                                                      reconnectCookie));
        if (!context) {
            return result;
        }
        // The sender calls the receiver's services back over the connection it was dialled on.
        context->m_senderSecurity->ice_getConnection()->setAdapter(m_adapter);
        result.result = SecurityNS::AuthSuccess;
        result.context = std::move(context);
    } catch (const std::exception& e) {
        LOG_ERROR("Security context creation failed: " << e.what());
        result = SecurityNS::SecurityContextResult();
    }
    return result;
}

std::string IceFacade::getIdOfSender(const SecurityNS::ISenderSecurityIntfPrx& proxy)
{
    bool unanswered = false;
    return getIdOfSender(proxy, unanswered);
}

std::string IceFacade::getIdOfSender(const SecurityNS::ISenderSecurityIntfPrx& proxy, bool& unanswered)
{
    unanswered = false;
    try {
        return proxy->getId();
    } catch (const Ice::OperationNotExistException&) {
        LOG_DEBUG("getId does not exist");
    } catch (const Ice::TimeoutException&) {
        LOG_DEBUG("Ice Exception");
        unanswered = true;
    } catch (const Ice::Exception&) {
        LOG_DEBUG("Ice Exception");
    }
    return std::string();
}

OrvCore::ReceiverSessionIcePtr IceFacade::createReceiverSession(IReceiverSession& session) const
{
    if (!m_communicator || !m_adapter) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return OrvCore::ReceiverSessionIce::create(&session, m_communicator, m_adapter);
}

std::string IceFacade::getIdOfSender(const std::string& host, unsigned int port, const std::shared_ptr<DialStop>& stop)
{
    const SecurityNS::SecureContextResult dialled =
        getSenderSecurityContext(generateProxyString(host, port), kSenderIdDialMs, stop);
    if (dialled.result == SecurityNS::AuthCancelled) {
        throw Utilities::Exception("Receiver::IceFacade::getIdOfSender - stopped while dialling");
    }
    if (dialled.result == SecurityNS::AuthTimedOut) {
        throw Utilities::Exception("Receiver::IceFacade::getIdOfSender - Timeout getting authentication status");
    }
    if (dialled.result != SecurityNS::AuthSuccess || !dialled.proxy) {
        return std::string();
    }
    // The question, too, is given up with the re-dial's bound: the sender may stop in between. It
    // shares the dialled connection, which the stop was handed and closes under it.
    bool unanswered = false;
    const std::string id = getIdOfSender(
        SecurityNS::ISenderSecurityIntfPrx::uncheckedCast(dialled.proxy->ice_invocationTimeout(kSenderIdDialMs)),
        unanswered);
    if (stop && stop->stopped()) {
        // Its connection is closed: the close below would dial the sender again.
        LOG_DEBUG("Stopped asking the sender at " << host << " for its id");
        throw Utilities::Exception("Receiver::IceFacade::getIdOfSender - stopped while asking");
    }
    try {
        dialled.proxy->ice_getConnection()->close(Ice::ConnectionCloseGracefullyWithWait);
    } catch (const Ice::Exception& e) {
        LOG_ERROR(e);
    }
    if (unanswered) {
        // A question without an answer says nothing of which sender runs there, as a dial without
        // one does: the caller asks again rather than take it for a sender that has no id.
        throw Utilities::Exception("Receiver::IceFacade::getIdOfSender - Timeout getting authentication status");
    }
    return id;
}

std::string IceFacade::getLastHostname() const
{
    std::lock_guard<std::mutex> lock(m_hostMutex);
    return m_lastHostname;
}

} // namespace Receiver
