#include "ReceiverSecurityContext.h"

#include "SecuritySettings.h"

#include "utilities/Log/LogStream.h"
#include "utilities/Network/IceUtilities.h"
#include "utilities/Random/CxxRandom.h"

#include <Ice/Communicator.h>
#include <Ice/Connection.h>
#include <Ice/Initialize.h>
#include <Ice/LocalException.h>
#include <Ice/Properties.h>
#include <QString>

#include <iomanip>
#include <sstream>

namespace SecurityNS {

std::mutex ReceiverSecurityContext::s_credentialsLock;
std::string ReceiverSecurityContext::m_domainName;
std::string ReceiverSecurityContext::m_userName;
std::string ReceiverSecurityContext::m_password;
bool ReceiverSecurityContext::m_isGlobalUsernamePassword = false;
std::string ReceiverSecurityContext::m_storedHost;
std::string ReceiverSecurityContext::m_storedDomainName;
std::string ReceiverSecurityContext::m_storedUserName;
std::string ReceiverSecurityContext::m_storedPassword;

namespace {

constexpr const char kReceiverVersion[] = "20.4.2.9063";

bool isSuccess(const std::pair<AuthenticationResult, SecurityStatus>& p, SecurityStatus status)
{
    return p.first == AuthSuccess && p.second == status;
}

} // namespace

ReceiverSecurityContext::ReceiverSecurityContext(const std::string& host, const ISenderSecurityIntfPrx& sender)
    : m_senderSecurity(sender), m_hostName(host)
{
}

ReceiverSecurityContext::~ReceiverSecurityContext()
{
    try {
        closeContextHere();
        if (m_senderSecurity) {
            const Ice::ConnectionPtr connection = m_senderSecurity->ice_getCachedConnection();
            if (connection) {
                connection->close(Ice::ConnectionCloseGracefullyWithWait);
            }
        }
    } catch (const Ice::Exception& e) {
        LOG_DEBUG("ReceiverSecurityContext::~ReceiverSecurityContext " << e.what());
    } catch (...) {
        LOG_DEBUG("ReceiverSecurityContext::~ReceiverSecurityContext unexpected exception");
    }
}

SecureConnectionResult ReceiverSecurityContext::secureConnection(const Ice::Identity& receiverIdentity)
{
    m_receiverIdentity = receiverIdentity;
    transmitReceiverVersion();
    transmitReceiverSyncString();
    SecureConnectionResult result;
    const bool alwaysPrompt = Security::settingIsTrue(Security::readSetting(Security::kAlwaysPromptCredentials, "0"));
    bool first = !alwaysPrompt;
    int attempts = alwaysPrompt ? 1 : 2;
    while (!(result.result == AuthSuccess && result.status == Success) && attempts > 0) {
        bool opened = true;
        try {
            openContext();
            registerReceiver();
        } catch (const BadSenderSecurityContextException&) {
            opened = false;
        }
        if (opened) {
            result = authenticateAndAuthorize(first);
            if (!(result.result == AuthSuccess && result.status == Success)) {
                closeContext();
            }
            if (result.result == AuthNotAuthorized &&
                (result.status == LogonDenied || result.status == UserNotAllowed)) {
                break;
            }
        }
        --attempts;
        first = false;
    }
    return result;
}

SecureConnectionResult ReceiverSecurityContext::authenticateAndAuthorize(bool first)
{
    const Pair p = authenticate(first);
    if (isSuccess(p, Authenticated)) {
        return doAuthorize(first);
    }
    SecureConnectionResult result;
    result.result = p.first;
    result.status = p.second;
    return result;
}

ReceiverSecurityContext::Pair ReceiverSecurityContext::authenticate(bool first)
{
    emit signalStatusAuthenticating();
    Pair p(AuthSuccess, Authenticated);
    if (first) {
        try {
            authenticateFirst();
        } catch (...) {
            p = Pair(AuthNotAuthenticated, SecurityFailure2);
        }
    } else {
        p = doAuthenticationSecond();
    }
    if (isSuccess(p, Authenticated)) {
        requestSenderStaticPort();
        emit signalStatusAuthenticated();
    } else if (p.first == AuthNotAuthenticated && p.second == PasswordChangeRequired) {
        LOG_DEBUG("ReceiverSecurityContext::authenticate - SecurityStatus::PasswordChangeRequired");
        emit signalExpiredCredentials();
    }
    return p;
}

ReceiverSecurityContext::Pair ReceiverSecurityContext::doAuthenticationSecond()
{
    try {
        authenticateSecond();
        return Pair(AuthSuccess, Authenticated);
    } catch (const AuthenticationCancelledException&) {
        return Pair(AuthCancelled, Success);
    } catch (const BadSenderSecurityContextException& e) {
        return Pair(AuthNotAuthenticated, e.getSecurityStatus());
    } catch (const ExpiredCredentialsException&) {
        return Pair(AuthNotAuthenticated, PasswordChangeRequired);
    } catch (...) {
        return Pair(AuthNotAuthenticated, LogonDenied);
    }
}

ReceiverSecurityContext::Pair ReceiverSecurityContext::doAuthenticationFirst()
{
    try {
        authenticateFirst();
        return Pair(AuthSuccess, Authenticated);
    } catch (...) {
        return Pair(AuthNotAuthenticated, SecurityFailure2);
    }
}

ReceiverSecurityContext::Pair ReceiverSecurityContext::doOpenContext()
{
    try {
        openContext();
        registerReceiver();
        return Pair(AuthSuccess, Success);
    } catch (const BadSenderSecurityContextException& e) {
        return Pair(AuthFailure, e.getSecurityStatus());
    }
}

SecureConnectionResult ReceiverSecurityContext::doAuthorize(bool first)
{
    SecureConnectionResult result;
    try {
        emit signalStatusAuthorizing();
        Sender::ISenderIntfPrx sender = authorize();
        emit signalStatusAuthorized();
        result.result = AuthSuccess;
        result.status = Success;
        result.sender = sender;
    } catch (const NotAuthorizedException& e) {
        result.result = AuthNotAuthorized;
        result.status = e.getSecurityStatus();
    } catch (...) {
        result.result = AuthNotAuthorized;
        result.status = first ? SecurityFailure2 : LogonDenied;
    }
    return result;
}

Sender::ISenderIntfPrx ReceiverSecurityContext::authorize()
{
    Ice::ObjectPrx object;
    const SecurityStatus status = dialogueProxy()->Authorize(contextId(), object);
    if (status != Success) {
        LOG_DEBUG("ReceiverSecurityContext::authorize, NotAuthorizedException");
        throw NotAuthorizedException(status);
    }
    std::ostringstream hex;
    hex << std::hex << static_cast<int>(status);
    LOG_DEBUG("ReceiverSecurityContext::authorize - SenderSecurityContext::Authorize returned: "
              << static_cast<int>(status) << " (0x" << hex.str() << ")");
    // A null object narrows to a null proxy: the sign-in succeeded, and the steps after it find no
    // sender interface.
    return Sender::ISenderIntfPrx::uncheckedCast(object);
}

ISenderSecurityIntfPrx ReceiverSecurityContext::dialogueProxy() const
{
    if (!m_senderSecurity) {
        return m_senderSecurity;
    }
    return ISenderSecurityIntfPrx::uncheckedCast(m_senderSecurity->ice_invocationTimeout(-1));
}

void ReceiverSecurityContext::authenticateFirst()
{
    if (!useGlobalUsernamePassword()) {
        throw NotAuthenticatedException(Success);
    }
    LOG_DEBUG("ReceiverSecurityContext::authenticateFirst - use global credentials.");
    authenticateGlobalUsernamePassword();
}

void ReceiverSecurityContext::authenticateGlobalUsernamePassword()
{
    std::string domain, user, password;
    {
        std::lock_guard<std::mutex> guard(s_credentialsLock);
        domain = m_domainName;
        user = m_userName;
        password = m_password;
    }
    authenticateUserDomainPassword(domain, user, password);
}

void ReceiverSecurityContext::authenticateSecond()
{
    std::string domain, user, password;
    if (useStoredCredentials()) {
        {
            std::lock_guard<std::mutex> guard(s_credentialsLock);
            domain = m_storedDomainName;
            user = m_storedUserName;
            password = m_storedPassword;
        }
        authenticateUserDomainPassword(domain, user, password);
        return;
    }
    bool result = false;
    std::string username;
    emit signalGetUsernamePassword(result, username, password);
    if (!result) {
        Cxx::wipe(password);
        throw AuthenticationCancelledException();
    }
    domain = extractDomainName(username);
    user = extractUserName(username);
    {
        std::lock_guard<std::mutex> guard(s_credentialsLock);
        Cxx::wipe(m_storedPassword);
        m_storedHost = m_hostName;
        m_storedDomainName = domain;
        m_storedUserName = user;
        m_storedPassword = password;
    }
    authenticateUserDomainPassword(domain, user, password);
    Cxx::wipe(password);
}

void ReceiverSecurityContext::authenticateUserDomainPassword(std::string domain, std::string user, std::string password)
{
    const SecurityStatus status = m_senderSecurity->AuthenticateUserDomainPassword(contextId(), user, domain, password);
    if (status == Success) {
        markAuthenticated();
        Cxx::wipe(password);
        return;
    }
    if (status == LogonDenied) {
        Cxx::wipe(password);
        LOG_DEBUG("ReceiverSecurityContext::authenticateUserDomainPassword - LogonDenied.");
        throwDenied("ReceiverSecurityContext::authenticateUserDomainPassword");
    }
    if (status == PasswordChangeRequired) {
        LOG_DEBUG("ReceiverSecurityContext::authenticateUserDomainPassword: authentication failed - "
                  "PasswordChangeRequired");
        changePassword(domain, user, password);
        Cxx::wipe(password);
        return;
    }
    Cxx::wipe(password);
    LOG_DEBUG("ReceiverSecurityContext::authenticateUserDomainPassword: authentication failed - securityStatus = "
              << static_cast<int>(status));
    throw BadSenderSecurityContextException(status);
}

void ReceiverSecurityContext::throwDenied(const char* where)
{
    std::string reason;
    try {
        reason = m_senderSecurity->getDeniedReason(contextId());
    } catch (const Ice::OperationNotExistException&) {
        LOG_DEBUG(where << " - Sender does not support getDeniedReason transport.");
        throw NotAuthenticatedException(LogonDenied);
    }
    if (reason == SecurityResponsePasswordExpired) {
        LOG_DEBUG(where << " - password expired... denying user login.");
        throw ExpiredCredentialsException();
    }
    LOG_DEBUG(where << " - denying user login due to: " << reason);
    throw NotAuthenticatedException(LogonDenied);
}

void ReceiverSecurityContext::changePassword(std::string domain, std::string user, std::string oldPassword)
{
    emit signalPasswordChangeRequired();
    std::string newPassword;
    bool result = false;
    for (;;) {
        std::string du = constructDomainUserString(domain, user);
        emit signalGetNewPassword(m_hostName, result, du, oldPassword, newPassword);
        domain = extractDomainName(du);
        user = extractUserName(du);
        if (!result) {
            Cxx::wipe(oldPassword);
            Cxx::wipe(newPassword);
            throw AuthenticationCancelledException();
        }
        const SecurityStatus status =
            m_senderSecurity->changePassword(contextId(), user, domain, oldPassword, newPassword);
        if (status == NewPasswordTooShort) {
            Cxx::wipe(newPassword);
            emit signalNewPasswordTooShort();
            continue;
        }
        if (status == OldPasswordInvalid) {
            Cxx::wipe(newPassword);
            Cxx::wipe(oldPassword);
            emit signalOldPasswordInvalid();
            continue;
        }
        Cxx::wipe(oldPassword);
        if (status == Success) {
            authenticateUserDomainPassword(domain, user, newPassword);
            Cxx::wipe(newPassword);
            return;
        }
        Cxx::wipe(newPassword);
        // A refused change leaves the user unauthenticated; letting Authorize decide would admit
        // a session nobody logged on to.
        emit signalPasswordChangeFailure();
        LOG_DEBUG("ReceiverSecurityContext::changePassword - password change refused, securityStatus = "
                  << static_cast<int>(status));
        throw BadSenderSecurityContextException(status);
    }
}

void ReceiverSecurityContext::requestSenderStaticPort() const
{
    try {
        m_senderSecurity->enableStaticPort(contextId());
    } catch (...) {
        LOG_ERROR("enableStaticPort failed!");
    }
}

void ReceiverSecurityContext::openContext()
{
    std::string id;
    const SecurityStatus status = m_senderSecurity->OpenContext(id);
    if (status != Success) {
        LOG_DEBUG("ReceiverSecurityContext::openContext, BadSenderSecurityContextException");
        throw BadSenderSecurityContextException(status);
    }
    const std::string address = IceUtilities::getLocalIpAddressFromConnection(m_senderSecurity->ice_getConnection());
    LOG_DEBUG("ReceiverSecurityContext::openContext - localIpAddress: " << address);
    Ice::Identity identity;
    try {
        identity = Ice::stringToIdentity(id);
    } catch (const Ice::IdentityParseException&) {
        // An id that is not an identity is still the sender's name for the context.
        identity.name = id;
    }
    m_contextRecord.reset(new SecurityContextRecord(identity, QString::fromUtf8(address.c_str()).toStdWString()));
    LOG_DEBUG("ReceiverSecurityContext::openContext - Opened context#: " << id);
}

void ReceiverSecurityContext::closeContext()
{
    closeContextHere();
}

void ReceiverSecurityContext::closeContextHere()
{
    if (!m_contextRecord) {
        return;
    }
    if (m_closeContextEnabled) {
        try {
            const int timeout = m_closeTimeoutMs.load();
            const ISenderSecurityIntfPrx security =
                timeout > 0 ? m_senderSecurity->ice_invocationTimeout(timeout) : m_senderSecurity;
            const SecurityStatus status = security->CloseContext(contextId());
            if (status != Success) {
                LOG_ERROR("ReceiverSecurityContext::closeContext - Unable to close context");
            } else {
                LOG_DEBUG("ReceiverSecurityContext::closeContext - Closed context");
            }
        } catch (const Ice::Exception& e) {
            LOG_DEBUG("ReceiverSecurityContext::closeContext " << e.what());
            m_closeContextEnabled = false;
        }
    }
    m_contextRecord.reset();
}

void ReceiverSecurityContext::registerReceiver()
{
    try {
        ISenderSecurityIntfPrx::uncheckedCast(m_senderSecurity->ice_oneway())
            ->registerReceiver(contextId(), m_receiverIdentity);
    } catch (const Ice::Exception& e) {
        LOG_DEBUG("ReceiverSecurityContext::registerReceiver " << e.what());
    }
}

void ReceiverSecurityContext::transmitReceiverVersion()
{
    try {
        m_senderSecurity->TransmitReceiverVersion(kReceiverVersion);
        LOG_DEBUG("ReceiverSecurityContext::transmitReceiverVersion - Receiver Version Sent is: " << kReceiverVersion);
    } catch (const Ice::OperationNotExistException& e) {
        LOG_DEBUG("ReceiverSecurityContext::transmitReceiverVersion - Sender cannot accept receiver version!");
        LOG_DEBUG("ReceiverSecurityContext::transmitReceiverVersion - Ice OperationNotExistException: " << e.what());
    }
}

void ReceiverSecurityContext::transmitReceiverSyncString()
{
    const std::string text = Cxx::generateHex(15);
    try {
        m_senderSecurity->TransmitReceiverSyncString(text);
        LOG_DEBUG("ReceiverSecurityContext::transmitReceiverSyncString - Receiver SyncString Sent is: " << text);
    } catch (const Ice::OperationNotExistException& e) {
        LOG_DEBUG("ReceiverSecurityContext::transmitReceiverSyncString - Sender cannot accept SyncString");
        LOG_DEBUG("ReceiverSecurityContext::transmitReceiverSyncString - Ice OperationNotExistException: " << e.what());
    }
}

void ReceiverSecurityContext::enableVessaUdpTransport()
{
    if (m_senderSecurity->ice_getCommunicator()->getProperties()->getProperty("Ice.Plugin.IceVessa") !=
        "IceVessa:createIceVessa") {
        return;
    }
    try {
        m_senderSecurity->EnableVessaUdpTransport(contextId());
        LOG_DEBUG("ReceiverSecurityContext::enableVessaUdpTransport: VessaUDP transport enabled.");
    } catch (const Ice::OperationNotExistException& e) {
        LOG_DEBUG("ReceiverSecurityContext::enableVessaUdpTransport: Sender does not support VessaUDP transport. "
                  << e.what());
    } catch (const Ice::Exception& e) {
        LOG_DEBUG("ReceiverSecurityContext::enableVessaUdpTransport " << e.what());
    }
}

bool ReceiverSecurityContext::useGlobalUsernamePassword()
{
    std::lock_guard<std::mutex> guard(s_credentialsLock);
    return m_isGlobalUsernamePassword;
}

std::string ReceiverSecurityContext::contextId() const
{
    return m_contextRecord ? m_contextRecord->m_contextIdentity.name : std::string();
}

void ReceiverSecurityContext::markAuthenticated()
{
    if (m_contextRecord) {
        m_contextRecord->m_authenticated = true;
    }
}

std::string ReceiverSecurityContext::extractDomainName(const std::string& text) const
{
    const QString unicode = QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
    const int slash = unicode.indexOf('\\');
    return slash < 0 ? std::string() : unicode.left(slash).toUtf8().toStdString();
}

std::string ReceiverSecurityContext::extractUserName(const std::string& text) const
{
    const QString unicode = QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
    const int slash = unicode.indexOf('\\');
    return (slash < 0 ? unicode : unicode.mid(slash + 1)).toUtf8().toStdString();
}

std::string ReceiverSecurityContext::constructDomainUserString(const std::string& domain, const std::string& user) const
{
    return domain.empty() ? user : domain + "\\" + user;
}

void ReceiverSecurityContext::enableStoredCredentials()
{
    m_storedCredentialsEnabled = true;
}

void ReceiverSecurityContext::clearStoredCredentials()
{
    std::lock_guard<std::mutex> guard(s_credentialsLock);
    m_storedHost.clear();
    m_storedDomainName.clear();
    m_storedUserName.clear();
    Cxx::wipe(m_storedPassword);
    m_storedCredentialsEnabled = false;
}

bool ReceiverSecurityContext::useStoredCredentials() const
{
    std::lock_guard<std::mutex> guard(s_credentialsLock);
    return m_storedCredentialsEnabled && m_storedHost == m_hostName && !m_storedUserName.empty() &&
           !m_storedPassword.empty();
}

void ReceiverSecurityContext::setGlobalUsernamePassword(std::string domain, std::string user, std::string password)
{
    std::lock_guard<std::mutex> guard(s_credentialsLock);
    Cxx::wipe(m_password);
    m_domainName = std::move(domain);
    m_userName = std::move(user);
    m_password = std::move(password);
    m_isGlobalUsernamePassword = true;
}

void ReceiverSecurityContext::disableGlobalUsernamePassword()
{
    std::lock_guard<std::mutex> guard(s_credentialsLock);
    m_domainName.clear();
    m_userName.clear();
    Cxx::wipe(m_password);
    m_isGlobalUsernamePassword = false;
}

bool ReceiverSecurityContext::isGlobalUsernamePasswordEnabled()
{
    std::lock_guard<std::mutex> guard(s_credentialsLock);
    return m_isGlobalUsernamePassword;
}

} // namespace SecurityNS
