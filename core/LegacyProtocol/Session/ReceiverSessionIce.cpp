#include "core/LegacyProtocol/Session/ReceiverSessionIce.h"

#include "core/LegacyProtocol/Session/SessionIceImpl.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Network/IceProxyBuilder.h"

#include <IceUtil/UUID.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace OrvCore {
namespace {

using Utilities::Log::Level;

template <typename Fill> void logAs(Level level, const char* method, Fill fill)
{
    if (!g_logger.isEnabled(level)) {
        return;
    }
    Utilities::Log::LogStream stream(level, method);
    fill(stream);
    stream.flush();
}

// The sender's session object, made two-way with the deadline's bound and checked to be one.
SenderSessionIceIntfPrx senderFactory(const SessionIceIntfPrx& twoway, Ice::Int boundMs)
{
    if (!twoway) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    const SenderSessionIceIntfPrx sender =
        SenderSessionIceIntfPrx::checkedCast(twoway->ice_twoway()->ice_invocationTimeout(boundMs));
    if (!sender) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return sender;
}

} // namespace

IceUtil::Handle<ReceiverSessionIce> ReceiverSessionIce::create(Receiver::IReceiverSession* session,
                                                               const Ice::CommunicatorPtr& communicator,
                                                               const Ice::ObjectAdapterPtr& adapter)
{
    IceUtil::Handle<ReceiverSessionIce> factory = new ReceiverSessionIce(session, communicator, adapter);
    factory->m_servant = new ReceiverSessionIceImpl(ReceiverSessionIntfPtr(factory.get()));
    return factory;
}

ReceiverSessionIce::ReceiverSessionIce(Receiver::IReceiverSession* session, const Ice::CommunicatorPtr& communicator,
                                       const Ice::ObjectAdapterPtr& adapter)
    : DeviceFactoryIce<ReceiverSessionIntf>(communicator, adapter), m_session(session)
{
    m_sessionName = "ReceiverSessionIce";
    m_supportedDeviceTypes.push_back(static_cast<DeviceSessionIntf::DeviceType>(9));
}

void ReceiverSessionIce::setDeviceMaker(std::shared_ptr<IReceiverDeviceMaker> maker)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    m_maker = std::move(maker);
}

DeviceSessionIntfPtr ReceiverSessionIce::createPhysicalAudioDevice()
{
    static const Member member{"OrvCore::ReceiverSessionIce::createPhysicalAudioDevice",
                               "ReceiverSessionIce::createPhysicalAudioDevice", LogStyle::Audio,
                               "unable to create virtual audio device"};
    return createDevice(member, IReceiverDeviceMaker::Device::PhysicalAudio,
                        [](const SenderSessionIceIntfPrx& sender) { return sender->createVirtualAudioDevice(); });
}

DeviceSessionIntfPtr ReceiverSessionIce::createVirtualMicDevice()
{
    static const Member member{"OrvCore::ReceiverSessionIce::createVirtualMicDevice",
                               "ReceiverSessionIce::createVirtualMicDevice", LogStyle::Audio,
                               "unable to create remote mic device"};
    return createDevice(member, IReceiverDeviceMaker::Device::VirtualMic,
                        [](const SenderSessionIceIntfPrx& sender) { return sender->createPhysicalMicDevice(); });
}

DeviceSessionIntfPtr ReceiverSessionIce::createKeybdMouseDevice()
{
    static const Member member{"OrvCore::ReceiverSessionIce::createKeybdMouseDevice",
                               "ReceiverSessionIce::createKeybdMouseDevice", LogStyle::Input, nullptr};
    return createDevice(member, IReceiverDeviceMaker::Device::KeybdMouse,
                        [](const SenderSessionIceIntfPrx& sender) { return sender->createKeybdMouseDevice(); });
}

DeviceSessionIntfPtr ReceiverSessionIce::createPenDevice()
{
    static const Member member{"OrvCore::ReceiverSessionIce::createPenDevice", "ReceiverSessionIce::createPenDevice",
                               LogStyle::Input, nullptr};
    return createDevice(member, IReceiverDeviceMaker::Device::Pen,
                        [](const SenderSessionIceIntfPrx& sender) { return sender->createPenDevice(); });
}

DeviceSessionIntfPtr ReceiverSessionIce::createPhysicalUsbDevice()
{
    static const Member member{"OrvCore::ReceiverSessionIce::createPhysicalUsbDevice",
                               "ReceiverSessionIce::createPhysicalUsbDevice", LogStyle::Usb, nullptr};
    return createDevice(member, IReceiverDeviceMaker::Device::PhysicalUsb,
                        [](const SenderSessionIceIntfPrx& sender) { return sender->createVirtualUsbDevice(); });
}

DeviceSessionIntfPtr ReceiverSessionIce::createClipboardDevice()
{
    static const Member member{"OrvCore::ReceiverSessionIce::createClipboardDevice",
                               "ReceiverSessionIce::createClipboardDevice", LogStyle::Clipboard, nullptr};
    return createDevice(member, IReceiverDeviceMaker::Device::Clipboard,
                        [](const SenderSessionIceIntfPrx& sender) { return sender->createClipboardDevice(); });
}

DeviceSessionIntfPtr ReceiverSessionIce::createSmartcardDeviceTransport()
{
    LOG_DEBUG("ReceiverSessionIce::createSmartcardDeviceTransport: smartcard transport not supported on this platform");
    return nullptr;
}

void ReceiverSessionIce::makeAhead(IReceiverDeviceMaker::Device kind)
{
    MadeAhead ahead;
    try {
        switch (kind) {
        case IReceiverDeviceMaker::Device::PhysicalAudio:
            ahead.device = createPhysicalAudioDevice();
            break;
        case IReceiverDeviceMaker::Device::VirtualMic:
            ahead.device = createVirtualMicDevice();
            break;
        case IReceiverDeviceMaker::Device::KeybdMouse:
            ahead.device = createKeybdMouseDevice();
            break;
        case IReceiverDeviceMaker::Device::Pen:
            ahead.device = createPenDevice();
            break;
        case IReceiverDeviceMaker::Device::PhysicalUsb:
            ahead.device = createPhysicalUsbDevice();
            break;
        case IReceiverDeviceMaker::Device::Clipboard:
            ahead.device = createClipboardDevice();
            break;
        }
    } catch (...) {
        // Logged by the creation already; the create that takes it raises it to its caller.
        ahead.failure = std::current_exception();
    }
    IceUtil::RecMutex::Lock lock(m_mutex);
    m_madeAhead[kind] = std::move(ahead);
}

bool ReceiverSessionIce::hasMadeAhead(IReceiverDeviceMaker::Device kind)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    return m_madeAhead.count(kind) != 0;
}

void ReceiverSessionIce::disconnect()
{
    std::map<IReceiverDeviceMaker::Device, MadeAhead> dropped;
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        dropped.swap(m_madeAhead);
    }
    // A device made ahead and never taken is still one of the factory's and ends with them.
    DeviceFactoryIce<ReceiverSessionIntf>::disconnect();
}

DeviceSessionIntfPtr
ReceiverSessionIce::createDevice(const Member& member, IReceiverDeviceMaker::Device kind,
                                 const std::function<Ice::ObjectPrx(const SenderSessionIceIntfPrx&)>& ask)
{
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        const auto ahead = m_madeAhead.find(kind);
        if (ahead != m_madeAhead.end()) {
            const MadeAhead taken = std::move(ahead->second);
            m_madeAhead.erase(ahead);
            if (taken.failure) {
                std::rethrow_exception(taken.failure);
            }
            return taken.device;
        }
    }
    IReceiverDeviceMaker::Made made;
    DeviceSessionIntfPtr device;
    Ice::ObjectAdapterPtr adapter;
    SessionIceIntfPrx sender;
    Ice::Int timeout = -1;
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        if (!m_maker) {
            throw ReceiverSessionException(std::string(member.fixedName) + ": no device maker is registered");
        }
        // A factory that owns its adapter lets each device's own pairing decide where it lives.
        adapter = m_ownsAdapter ? Ice::ObjectAdapterPtr() : m_adapter;
        made = m_maker->make(kind, m_communicator, adapter);
        device = made.session;
        if (!device) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        m_deviceSessions.push_back(device);
        if (!m_connected) {
            return device;
        }
        sender = m_twowayRemotePrx;
        timeout = m_timeout;
    }
    try {
        const Ice::ObjectPrx answer = askSender(member, sender, timeout, adapter, ask);
        // The device's own two-way questions (the keyboard's and pen's probes among them) get the
        // same bound, so no request of the channel can hold its caller longer.
        const SessionIceIntfPrx peer = SessionIceIntfPrx::uncheckedCast(
            getProxy(answer)->ice_invocationTimeout(timeout > 0 ? timeout : kDefaultCreationTimeoutMs));
        {
            IceUtil::RecMutex::Lock lock(m_mutex);
            // The sender was asked without the lock: the factory may have been disconnected, or
            // the device removed, meanwhile. Pairing it now would leave a servant nobody removes.
            if (!m_connected ||
                std::none_of(m_deviceSessions.begin(), m_deviceSessions.end(),
                             [&](const DeviceSessionIntfPtr& made) { return made.get() == device.get(); })) {
                throw ReceiverSessionException(std::string(member.fixedName) +
                                               ": the device factory was disconnected while the sender answered");
            }
            m_pairedDeviceSessions.push_back(device);
        }
        device->setTimeout(timeout);
        made.connect(peer, adapter, "", IceUtil::generateUUID(), IceUtil::generateUUID());
    } catch (const Ice::RequestFailedException& ex) {
        logFailure(member, ex);
        if (member.style == LogStyle::Input) {
            const std::string name = member.fixedName;
            logAs(Level::ERROR, member.method, [&](auto& s) { s << name << "() exception id " << ex.id.name; });
            logAs(Level::ERROR, member.method,
                  [&](auto& s) { s << name << "() exception operation " << ex.operation; });
            logAs(Level::ERROR, member.method, [&](auto& s) { s << name << "() exception facet " << ex.facet; });
        }
        throw;
    } catch (const SessionAuthorizeException& ex) {
        if (member.style == LogStyle::Usb) {
            logAs(Level::DEBUG, member.method,
                  [&](auto& s) { s << member.fixedName << "() USB session not authorized!"; });
        } else {
            logFailure(member, ex);
        }
        throw;
    } catch (const IceUtil::Exception& ex) {
        logFailure(member, ex);
        throw;
    }
    return device;
}

Ice::ObjectPrx ReceiverSessionIce::askSender(const Member& member, const SessionIceIntfPrx& sender, Ice::Int timeoutMs,
                                             const Ice::ObjectAdapterPtr& adapter,
                                             const std::function<Ice::ObjectPrx(const SenderSessionIceIntfPrx&)>& ask)
{
    if (member.style == LogStyle::Audio) {
        logAs(Level::DEBUG, member.method,
              [&](auto& s) { s << "m_twowayRemotePrx: " << (sender ? sender->ice_toString() : std::string()); });
        if (adapter) {
            logAs(Level::DEBUG, member.method, [&](auto& s) { s << "current adapter is " << adapter->getName(); });
        }
    } else if (member.style == LogStyle::Input) {
        logAs(Level::DEBUG, member.method, [&](auto& s) {
            s << member.fixedName << " - m_twowayRemotePrx " << (sender ? sender->ice_toString() : std::string());
        });
    }

    // Both requests share one deadline, so a sender that never answers costs one time-out.
    using Clock = std::chrono::steady_clock;
    const Ice::Int bound = timeoutMs > 0 ? timeoutMs : kDefaultCreationTimeoutMs;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(bound);
    const SenderSessionIceIntfPrx factory = senderFactory(sender, bound);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
        throw Ice::InvocationTimeoutException(__FILE__, __LINE__);
    }
    const Ice::ObjectPrx answer = ask(factory->ice_invocationTimeout(static_cast<Ice::Int>(left)));

    if (member.style == LogStyle::Audio) {
        if (!answer) {
            throw ReceiverSessionException(member.nullAnswer);
        }
        logAs(Level::DEBUG, member.method, [&](auto& s) { s << "remoteDevicePrx: " << answer->ice_toString(); });
    }
    return answer;
}

void ReceiverSessionIce::logFailure(const Member& member, const IceUtil::Exception& ex) const
{
    if (member.style == LogStyle::Audio) {
        logAs(Level::ERROR, member.method, [&](auto& s) { s << ex; });
    } else {
        logAs(Level::ERROR, member.method, [&](auto& s) { s << member.fixedName << "() " << ex; });
    }
}

void ReceiverSessionIce::setDeviceCallbacks(std::function<void()> callback)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    for (const DeviceSessionIntfPtr& device : m_deviceSessions) {
        device->setDisconnectCallback(callback);
    }
}

Ice::ObjectPrx ReceiverSessionIce::getProxy(const Ice::ObjectPrx& proxy)
{
    if (!proxy) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    std::string host;
    std::string port;
    parsePeerAddress(getPeerAddress(), host, port);
    return Utilities::IceProxyBuilder::replaceHostAndPort(proxy, host, port);
}

void ReceiverSessionIce::parsePeerAddress(const std::string& description, std::string& host, std::string& port)
{
    static const std::string kRemote = "remote address = ";
    const std::size_t start = description.find(kRemote);
    if (start == std::string::npos) {
        throw Utilities::Exception("peer address: no \"" + kRemote + "\" part in \"" + description + "\"");
    }
    std::string remote = description.substr(start + kRemote.size());
    remote = remote.substr(0, remote.find_first_of("\r\n"));
    while (!remote.empty() && (remote.back() == ' ' || remote.back() == '\t')) {
        remote.pop_back();
    }
    // An IPv6 host holds colons of its own; the port follows the last one.
    const std::size_t colon = remote.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        throw Utilities::Exception("peer address: no host and port in \"" + remote + "\"");
    }
    host = remote.substr(0, colon);
    port = remote.substr(colon + 1);
}

} // namespace OrvCore
