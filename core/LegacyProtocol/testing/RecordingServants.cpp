#include "core/LegacyProtocol/testing/RecordingServants.h"

#include <Ice/Connection.h>

#include <algorithm>
#include <chrono>

namespace LegacyProtocol {
namespace Testing {

void Recorder::failWith(const std::string& operation, std::function<void()> thrower)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failOperation = operation;
    m_thrower = std::move(thrower);
}

std::vector<std::string> Recorder::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

bool Recorder::waitForCall(const std::string& operation, std::size_t count, int limitMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_called.wait_for(lock, std::chrono::milliseconds(limitMs), [&] {
        return static_cast<std::size_t>(std::count(m_calls.begin(), m_calls.end(), operation)) >= count;
    });
}

std::vector<std::string> Recorder::details() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_details;
}

bool Recorder::waitForDetail(const std::string& detail, int limitMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_called.wait_for(lock, std::chrono::milliseconds(limitMs),
                             [&] { return std::find(m_details.begin(), m_details.end(), detail) != m_details.end(); });
}

void Recorder::hit(const Ice::Current& current, const std::string& arguments)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_details.push_back(current.operation + "(" + arguments + ")");
    }
    hit(current);
}

void Recorder::hit(const Ice::Current& current)
{
    std::function<void()> thrower;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(current.operation);
        if (current.operation == m_failOperation) {
            thrower = m_thrower;
        }
    }
    m_called.notify_all();
    if (thrower) {
        thrower();
    }
}

Ice::ObjectPrx RecordingSenderSession::createVirtualAudioDevice(const Ice::Current& c)
{
    return hit(c), Ice::ObjectPrx();
}
Ice::ObjectPrx RecordingSenderSession::createPhysicalMicDevice(const Ice::Current& c)
{
    return hit(c), Ice::ObjectPrx();
}
Ice::ObjectPrx RecordingSenderSession::createKeybdMouseDevice(const Ice::Current& c)
{
    return hit(c), Ice::ObjectPrx();
}
Ice::ObjectPrx RecordingSenderSession::createPenDevice(const Ice::Current& c)
{
    return hit(c), Ice::ObjectPrx();
}
Ice::ObjectPrx RecordingSenderSession::createVirtualUsbDevice(const Ice::Current& c)
{
    return hit(c), Ice::ObjectPrx();
}
Ice::ObjectPrx RecordingSenderSession::createClipboardDevice(const Ice::Current& c)
{
    return hit(c), Ice::ObjectPrx();
}
Ice::ObjectPrx RecordingSenderSession::createSmartcardBusTransport(const Ice::Current& c)
{
    return hit(c), Ice::ObjectPrx();
}

void RecordingReceiver::getPamResponse_async(const Receiver::AMD_IReceiverIntf_getPamResponsePtr& callback,
                                             const Receiver::PamMessageSeq& messages, const Ice::Current& c)
{
    try {
        hit(c);
    } catch (const std::exception& error) {
        callback->ice_exception(error);
        return;
    }
    Ice::StringSeq responses;
    for (const auto& message : messages) {
        responses.push_back(message.text);
    }
    callback->ice_response(responses);
}

SecurityNS::AuthenticationMethodSeq RecordingSenderSecurity::getSupportedAuthenticationMethods(const Ice::Current& c)
{
    hit(c);
    return SecurityNS::AuthenticationMethodSeq();
}

SecurityNS::SecurityStatus RecordingSenderSecurity::OpenContext(std::string& contextId, const Ice::Current& c)
{
    hit(c);
    contextId = "context-1";
    return SecurityNS::Success;
}

SecurityNS::SecurityStatus RecordingSenderSecurity::AuthenticateWindowsCredentials(const std::string&, const Token&,
                                                                                   Token&, const Ice::Current& c)
{
    return hit(c), SecurityNS::LogonDenied;
}

SecurityNS::SecurityStatus
RecordingSenderSecurity::AuthenticateUserDomainPassword(const std::string&, const std::string&, const std::string&,
                                                        const std::string&, const Ice::Current& c)
{
    return hit(c), SecurityNS::Success;
}

SecurityNS::SecurityStatus
RecordingSenderSecurity::AuthenticateUsingReconnectInfo(const std::string&, const std::string&, const Ice::Current& c)
{
    return hit(c), SecurityNS::Success;
}

SecurityNS::SecurityStatus RecordingSenderSecurity::authenticateUserNamePassword(const std::string&, const std::string&,
                                                                                 const std::string&,
                                                                                 const Ice::Current& c)
{
    return hit(c), SecurityNS::LogonDenied;
}

void RecordingSenderSecurity::authenticatePam_async(
    const SecurityNS::AMD_ISenderSecurityIntf_authenticatePamPtr& callback, const std::string&, const Ice::Identity&,
    const Ice::Current& c)
{
    try {
        hit(c);
    } catch (const std::exception& error) {
        callback->ice_exception(error);
        return;
    }
    callback->ice_response(SecurityNS::Success);
}

void RecordingSenderSecurity::Authorize_async(const SecurityNS::AMD_ISenderSecurityIntf_AuthorizePtr& callback,
                                              const std::string&, const Ice::Current& c)
{
    try {
        hit(c);
    } catch (const std::exception& error) {
        callback->ice_exception(error);
        return;
    }
    callback->ice_response(SecurityNS::Success, Ice::ObjectPrx());
}

SecurityNS::SecurityStatus RecordingSenderSecurity::changePassword(const std::string&, const std::string&,
                                                                   const std::string&, const std::string&,
                                                                   const std::string&, const Ice::Current& c)
{
    return hit(c), SecurityNS::Success;
}

SecurityNS::SecurityStatus RecordingSenderSecurity::OpenContext2(const std::string&, std::string& contextId,
                                                                 const Ice::Current& c)
{
    hit(c);
    contextId = "context-2";
    return SecurityNS::Success;
}

SecurityNS::SecurityStatus RecordingSenderSecurity::authenticateKerberosCredentials(const std::string&, const Token&,
                                                                                    Token&, const Ice::Current& c)
{
    return hit(c), SecurityNS::LogonDenied;
}

void RecordingSender::registerReceiver(const Ice::Identity& ident, const Ice::Current& c)
{
    hit(c);
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_callback =
        c.con ? Receiver::IReceiverIntfPrx::uncheckedCast(c.con->createProxy(ident)) : Receiver::IReceiverIntfPrx();
}

void RecordingSender::registerReceiverForVessaUdp(const Ice::Identity& ident, const Ice::Current& c)
{
    registerReceiver(ident, c);
}

Receiver::IReceiverIntfPrx RecordingSender::callback() const
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    return m_callback;
}

Sender::IDisplayPropertiesPtr RecordingSenderDisplay::getDisplayProperties(const Ice::Current& c)
{
    hit(c);
    return new Sender::IDisplayProperties(1920, 1080);
}

} // namespace Testing
} // namespace LegacyProtocol
