#include "CredentialBroker.h"

#include "receiver/session/IReceiverSession.h"
#include "receiver/ui/dialogs/ChangePasswordObject.h"
#include "receiver/ui/dialogs/CredentialPromptEvents.h"
#include "receiver/ui/dialogs/UserDomainPasswordObject.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/receiver/UserProperties.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Crypto/EncryptDecryptDataFactory.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <QCoreApplication>

#include <memory>

namespace Receiver {

namespace {

std::string savedText(const std::string& key)
{
    try {
        return PropertiesGlobalAccessor::Properties()->getPropertyValue(key);
    } catch (const std::exception&) {
        return std::string();
    }
}

std::string sessionPrefix(int sessionId)
{
    return "Session." + std::to_string(sessionId);
}

} // namespace

CredentialBroker::CredentialBroker(AskUser ask, ErrorParent errorParent)
    : m_askUser(std::move(ask)), m_errorParent(std::move(errorParent))
{
    if (!m_askUser) {
        m_askUser = [this](IReceiverSession& session, std::string& user, std::string& password, bool& ok) {
            askUser(session, user, password, ok);
        };
    }
}

bool CredentialBroker::isAutoLaunchEnabled(IReceiverSession& session)
{
    const bool onStartup = UserProperties::get<bool>(sessionPrefix(session.getId()) + ".IsConnectOnStartup");
    const bool first = session.isFirstConnectAttempt();
    return onStartup && first;
}

std::string CredentialBroker::sealPassword(const std::string& password)
{
    std::unique_ptr<Utilities::IEncryptDecryptData> sealer(Utilities::createEncryptDecryptData(L"CryptProtectData"));
    return sealer->toHexString(sealer->encrypt(password));
}

void CredentialBroker::storeSealed(int sessionId, const std::string& password)
{
    const std::string prefix = sessionPrefix(sessionId);
    try {
        const std::string hex = sealPassword(password);
        Utilities::IProperties* properties = PropertiesGlobalAccessor::Properties();
        // Written in the property's own source so that it keeps its place.
        const auto source = properties->getProperty(prefix + ".Password")->getSource();
        properties->setPropertyValue(prefix + ".Password", hex, source);
        properties->setPropertyValue(prefix + ".PasswordFormat", "Encrypted", source);
        LOG_INFO("the saved password of session " << sessionId << " is now stored sealed");
    } catch (const std::exception& e) {
        LOG_WARN("the saved password of session " << sessionId << " could not be stored sealed: " << e.what());
    }
}

void CredentialBroker::decodePassword(const std::wstring& method, const std::string& stored, std::string& password)
{
    // The decoder reads any character as some digit; a damaged text must not become a password.
    const bool hex = stored.size() % 2 == 0 && stored.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (!hex) {
        throw Utilities::Exception("the saved password is not hexadecimal text");
    }
    std::unique_ptr<Utilities::IEncryptDecryptData> decoder(Utilities::createEncryptDecryptData(
        method, method == L"XOR" ? UserProperties::passwordScramblerKey() : Utilities::kDefaultScramblerKey));
    password = decoder->decryptToString(decoder->unhexString(stored));
}

void CredentialBroker::savedCredentials(int sessionId, std::string& user, std::string& password, bool& ok)
{
    const std::string prefix = sessionPrefix(sessionId);
    user = savedText(prefix + ".Username");
    const std::string stored = savedText(prefix + ".Password");
    const std::string format = savedText(prefix + ".PasswordFormat");
    if (user.empty() || stored.empty() || format.empty()) {
        return;
    }
    if (format == "Clear") {
        password = stored;
        ok = true;
        storeSealed(sessionId, password);
        return;
    }
    if (format != "Encrypted" && format != "XOR") {
        LOG_ERROR("UIDirector::getCredentialsFromProperties - PasswordFormat not supported.");
        return;
    }
    try {
        decodePassword(format == "XOR" ? L"XOR" : L"CryptProtectData", stored, password);
    } catch (const Utilities::Exception& e) {
        // An empty password would fail at the sender as if it were the user's; the user is asked.
        LOG_ERROR("UIDirector::getCredentialsFromProperties - " << e.what());
        password.clear();
        return;
    }
    ok = true;
    if (format == "XOR") {
        storeSealed(sessionId, password);
    }
}

std::string CredentialBroker::senderOf(IReceiverSession& session)
{
    const std::shared_ptr<Utilities::SocketAddress> address = session.getSocketAddress();
    return address ? address->displayAddress() : std::string();
}

std::function<bool()> CredentialBroker::abandonedTest(IReceiverSession& session)
{
    const int id = session.getId();
    unsigned ends = 0;
    {
        std::lock_guard<std::mutex> guard(m_endsLock);
        ends = m_sessionEnds[id];
    }
    return [this, id, ends] {
        if (m_stopping) {
            return true;
        }
        std::lock_guard<std::mutex> guard(m_endsLock);
        return m_sessionEnds[id] != ends;
    };
}

void CredentialBroker::sessionEnding(int sessionId)
{
    std::lock_guard<std::mutex> guard(m_endsLock);
    ++m_sessionEnds[sessionId];
}

void CredentialBroker::keepShared(const std::string& user, const std::string& password, const std::string& sender)
{
    std::lock_guard<std::mutex> guard(m_sharedLock);
    m_sharedUser = user;
    m_sharedPassword = password;
    m_sharedSender = sender;
}

void CredentialBroker::forgetShared()
{
    keepShared(std::string(), std::string(), std::string());
}

void CredentialBroker::usernamePassword(IReceiverSession& session, bool& ok, std::string& user, std::string& password)
{
    if (isAutoLaunchEnabled(session)) {
        savedCredentials(session.getId(), user, password, ok);
        if (ok) {
            return;
        }
    }
    if (session.isEventHandlerInstalled() && !session.isShowAuthenticationDialogs()) {
        session.usernamePasswordSignal(&ok, &user, &password);
        return;
    }
    m_askUser(session, user, password, ok);
}

void CredentialBroker::sharedUsernamePassword(IReceiverSession& session, bool& ok)
{
    std::string user;
    std::string password;
    usernamePassword(session, ok, user, password);
    if (ok) {
        keepShared(user, password, senderOf(session));
    }
}

void CredentialBroker::askUser(IReceiverSession& session, std::string& user, std::string& password, bool& ok)
{
    password.clear();
    auto* prompt = new UserDomainPasswordObject(QString::fromStdString(senderOf(session)));
    prompt->moveToThread(QCoreApplication::instance()->thread());
    QCoreApplication::postEvent(prompt, new UserDomainPasswordEvent(), Qt::NormalEventPriority);
    // After an abandoned wait the form may still be taking keys on the UI thread: nothing of it
    // is read.
    ok = prompt->wait(abandonedTest(session)) && prompt->getResult() != 0;
    if (ok) {
        user = prompt->getUserName().toStdString();
        password = prompt->getPassword().toStdString();
    } else {
        user.clear();
    }
    prompt->deleteLater();
}

void CredentialBroker::pamResponse(IReceiverSession& session, const LegacyProtocol::PamMessage& message,
                                   std::string& response)
{
    if (session.isEventHandlerInstalled() && !session.isShowAuthenticationDialogs()) {
        session.pamResponseSignal(message, &response);
        return;
    }
    const std::string sender = senderOf(session);
    std::string user;
    std::string password;
    bool othersOnly = false;
    {
        std::lock_guard<std::mutex> guard(m_sharedLock);
        const bool stored = !m_sharedUser.empty() || !m_sharedPassword.empty();
        othersOnly = stored && (sender.empty() || sender != m_sharedSender);
        if (!othersOnly) {
            user = m_sharedUser;
            password = m_sharedPassword;
        }
    }
    if (othersOnly) {
        // Credentials typed for another sender are not that sender's to see.
        bool ok = false;
        m_askUser(session, user, password, ok);
        if (!ok) {
            return;
        }
        keepShared(user, password, sender);
    }
    if (message.style == 0) {
        if (!password.empty()) {
            response = password;
        }
    } else {
        response = user;
    }
}

void CredentialBroker::newPassword(IReceiverSession& session, const std::string& title, bool& ok, std::string& user,
                                   std::string& oldPassword, std::string& newPassword)
{
    auto* prompt =
        new ChangePasswordObject(QString::fromStdString(title), QString::fromStdString(user),
                                 QString::fromStdString(oldPassword), m_errorParent ? m_errorParent() : nullptr);
    prompt->moveToThread(QCoreApplication::instance()->thread());
    QCoreApplication::postEvent(prompt, new NewPasswordEvent(), Qt::NormalEventPriority);
    ok = prompt->wait(abandonedTest(session)) && prompt->getResult();
    if (ok) {
        newPassword = prompt->getNewPassword().toStdString();
        oldPassword = prompt->getOldPassword().toStdString();
    }
    prompt->deleteLater();
}

} // namespace Receiver
