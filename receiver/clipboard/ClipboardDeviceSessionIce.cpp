#include "receiver/clipboard/ClipboardDeviceSessionIce.h"

#include "receiver/clipboard/ClipboardDeviceSessionIceImpl.h"
#include "receiver/clipboard/IClipboard.h"

#include "utilities/Log/LogStream.h"

#include <Ice/Ice.h>
#include <IceUtil/Shared.h>

#include <exception>
#include <utility>

namespace OrvClipboard {
namespace {

// This side's clipboard interface: it pushes data rather than queueing it for a fetch.
constexpr int kInterfaceVersion = 1;

// The session's lines name the operation as "ClipboardDeviceSessionIce::<operation> - ", without
// the namespace: people search the log for these texts as they stand.
#define CLIPBOARD_LOG(level, operation, parts)                                                                         \
    TELVANE_LOG_BARE(::Utilities::Log::level, "ClipboardDeviceSessionIce::" << operation << " - " << parts)

// Emits one signal of a sender's call; a slot's error is logged and the sender's call succeeds.
template <typename Emit> void handOn(const char* what, Emit signalCall)
{
    try {
        signalCall();
    } catch (const IceUtil::Exception& ex) {
        CLIPBOARD_LOG(ERROR, what, "Exception: " << ex);
    } catch (const std::exception& ex) {
        CLIPBOARD_LOG(ERROR, what, "Exception: " << ex.what());
    }
}

} // namespace

IceUtil::Handle<ClipboardDeviceSessionIce> ClipboardDeviceSessionIce::create(const Ice::CommunicatorPtr& communicator,
                                                                             const Ice::ObjectAdapterPtr& adapter)
{
    IceUtil::Handle<ClipboardDeviceSessionIce> session = new ClipboardDeviceSessionIce(communicator, adapter);
    session->m_servant = new ClipboardDeviceSessionIceImpl(session);
    return session;
}

ClipboardDeviceSessionIce::ClipboardDeviceSessionIce(const Ice::CommunicatorPtr& communicator,
                                                     const Ice::ObjectAdapterPtr& adapter)
    : OrvCore::DeviceSessionIce<ClipboardDeviceSessionIntf>(communicator, adapter)
{
    m_sessionName = "ClipboardDeviceSessionIce";
    m_enabled = false;
}

bool ClipboardDeviceSessionIce::isWorking()
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    return m_connected && m_enabled && m_alive;
}

void ClipboardDeviceSessionIce::enable()
{
    m_userEnabled = true;
    if (enableSession()) {
        CLIPBOARD_LOG(INFO, "enable", "clipboard enabled");
    }
}

void ClipboardDeviceSessionIce::disable()
{
    m_userEnabled = false;
    if (disableSession()) {
        CLIPBOARD_LOG(INFO, "disable", "clipboard disabled");
    }
}

void ClipboardDeviceSessionIce::enableFromSender()
{
    if (!m_userEnabled) {
        LOG_INFO("the sender asked to switch the clipboard on; the user's setting keeps it off");
        return;
    }
    if (enableSession()) {
        CLIPBOARD_LOG(INFO, "enable", "clipboard enabled");
    }
}

void ClipboardDeviceSessionIce::disableFromSender()
{
    if (disableSession()) {
        CLIPBOARD_LOG(INFO, "disable", "clipboard disabled");
    }
}

bool ClipboardDeviceSessionIce::enableSession()
{
    if (isEnabled()) {
        return false;
    }
    // The framework's enable leaves an unpaired session disabled: there is no sender to tell. The
    // remote endpoint is told all the same, and asks the version, which an unpaired session
    // answers itself.
    switchSender(true);
    signalEnable();
    return true;
}

bool ClipboardDeviceSessionIce::disableSession()
{
    if (!isEnabled()) {
        return false;
    }
    signalDisable(getSessionId());
    switchSender(false);
    return true;
}

namespace {

// The end of an enable or disable sent to the sender: a failure is logged and leaves the session
// unhealthy, as a failed call does.
class SwitchSent : public IceUtil::Shared {
public:
    SwitchSent(IceUtil::Handle<ClipboardDeviceSessionIce> session, bool on) : m_session(std::move(session)), m_on(on) {}
    void completed(const Ice::AsyncResultPtr& result)
    {
        const OrvCore::SessionIceIntfPrx sender = OrvCore::SessionIceIntfPrx::uncheckedCast(result->getProxy());
        try {
            if (m_on) {
                sender->end_enable(result);
            } else {
                sender->end_disable(result);
            }
        } catch (const IceUtil::Exception& ex) {
            LOG_ERROR((m_on ? "SessionIce<T>::enable(): " : "SessionIce<T>::disable(): ") << ex);
            m_session->markSwitchFailed();
        }
    }

private:
    IceUtil::Handle<ClipboardDeviceSessionIce> m_session;
    bool m_on;
};

} // namespace

void ClipboardDeviceSessionIce::switchSender(bool on)
{
    OrvCore::SessionIceIntfPrx sender;
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        if (m_enabled == on || !m_connected || !m_alive) {
            return;
        }
        m_enabled = on;
        sender = m_onewayRemotePrx;
    }
    // Sent without the mutex and without waiting for the send: a one-way call waits while its
    // connection cannot take it (behind a push to a sender that stopped reading), and the person's
    // switch on the UI thread must not. The connection keeps the order of what goes out on it.
    try {
        if (!sender) {
            throw IceUtil::NullHandleException(__FILE__, __LINE__);
        }
        const Ice::CallbackPtr sent =
            Ice::newCallback(IceUtil::Handle<SwitchSent>(new SwitchSent(this, on)), &SwitchSent::completed);
        if (on) {
            sender->begin_enable(sent);
        } else {
            sender->begin_disable(sent);
        }
    } catch (const IceUtil::Exception& ex) {
        LOG_ERROR((on ? "SessionIce<T>::enable(): " : "SessionIce<T>::disable(): ") << ex);
        markSwitchFailed();
        throw;
    }
}

void ClipboardDeviceSessionIce::markSwitchFailed()
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    m_alive = false;
}

void ClipboardDeviceSessionIce::destroy()
{
    signalDestroy(getSessionId());
    signalDestroy.disconnectAll();
    disconnect();
    removeServant();
}

ClipboardDeviceSessionIceIntfPrx ClipboardDeviceSessionIce::senderProxy(bool twoway)
{
    if (!m_connected || !m_enabled || !m_alive) {
        return nullptr;
    }
    const OrvCore::SessionIceIntfPrx& proxy = twoway ? m_twowayRemotePrx : m_onewayRemotePrx;
    if (!proxy) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return ClipboardDeviceSessionIceIntfPrx::uncheckedCast(proxy);
}

ClipboardDeviceSessionIceIntfPrx ClipboardDeviceSessionIce::lockedSenderProxy(bool twoway)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    return senderProxy(twoway);
}

// Each call towards the sender is made only while calls flow; an Ice error is logged and
// swallowed. The proxy is taken under the session's mutex and the call made after it is released:
// the UI thread takes that mutex to disable or destroy the session, and a sender that stops
// reading would otherwise hold it there for each call's whole time-out, chunk after chunk.
#define CLIPBOARD_CALL(name, twoway, call)                                                                             \
    do {                                                                                                               \
        try {                                                                                                          \
            const ClipboardDeviceSessionIceIntfPrx sender = lockedSenderProxy(twoway);                                 \
            if (sender) {                                                                                              \
                call;                                                                                                  \
            }                                                                                                          \
        } catch (const IceUtil::Exception& ex) {                                                                       \
            CLIPBOARD_LOG(ERROR, name, "Exception: " << ex);                                                           \
        }                                                                                                              \
    } while (false)

void ClipboardDeviceSessionIce::setClipboardTypes(const std::vector<std::string>& types)
{
    CLIPBOARD_CALL("setClipboardTypes", false, sender->setClipboardTypes(types));
}

void ClipboardDeviceSessionIce::selectClipboardType(const ClipboardTypeInfo& type)
{
    CLIPBOARD_CALL("selectClipboardType", false, sender->selectClipboardType(type));
}

void ClipboardDeviceSessionIce::getClipboardData(ClipboardData& data)
{
    CLIPBOARD_CALL("getClipboardData", true, sender->getClipboardData(data));
}

void ClipboardDeviceSessionIce::setClipboardFormatFilterString(const std::string& filter)
{
    CLIPBOARD_CALL("setClipboardFormatFilterString", false, sender->setClipboardFormatFilterString(filter));
}

void ClipboardDeviceSessionIce::setClipboardChunkSize(int size)
{
    CLIPBOARD_CALL("setClipboardChunkSize", false, sender->setClipboardChunkSize(size));
}

void ClipboardDeviceSessionIce::setClipboardData(const ClipboardData& data)
{
    CLIPBOARD_CALL("setClipboardData", false, sender->setClipboardData(data));
}

#undef CLIPBOARD_CALL

void ClipboardDeviceSessionIce::getInterfaceVersion(int& version)
{
    version = kInterfaceVersion;
    ClipboardDeviceSessionIceIntfPrx sender;
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        try {
            sender = senderProxy(true);
        } catch (const IceUtil::Exception&) {
            version = 0;
            return;
        }
    }
    if (!sender) {
        return;
    }
    try {
        Ice::Int answer = 0;
        sender->getInterfaceVersion(answer);
        version = answer;
    } catch (const IceUtil::Exception&) {
        version = 0;
    }
}

void ClipboardDeviceSessionIce::doSetClipboardTypes(const std::vector<std::string>& types)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    handOn("doSetClipboardTypes", [&] { signalSetTypes(types); });
}

void ClipboardDeviceSessionIce::doSelectClipboardType(const ClipboardTypeInfo& type)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    if (m_connected && m_enabled && m_alive) {
        handOn("doSelectClipboardType", [&] { signalSelectType(type); });
    }
}

void ClipboardDeviceSessionIce::doGetClipboardData_async(
    const AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr& callback)
{
    {
        IceUtil::RecMutex::Lock lock(m_mutex);
        if (m_connected && m_enabled && m_alive && signalGetData.slotCount() != 0) {
            handOn("doGetClipboardData", [&] { signalGetData(callback); });
            return;
        }
    }
    // Nobody will answer it later: the sender gets no data now rather than a call left hanging.
    try {
        callback->ice_response(emptyClipboardData());
    } catch (const IceUtil::Exception& ex) {
        CLIPBOARD_LOG(ERROR, "doGetClipboardData", "Exception: " << ex);
    }
}

void ClipboardDeviceSessionIce::doSetClipboardFormatFilterString(const std::string& filter)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    if (m_connected && m_enabled && m_alive) {
        handOn("doSetClipboardFormatFilterString", [&] { signalSetFilter(filter); });
    }
}

void ClipboardDeviceSessionIce::doSetClipboardChunkSize(int size)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    if (m_connected && m_enabled && m_alive) {
        handOn("doSetClipboardChunkSize", [&] { signalSetChunkSize(size); });
    }
}

void ClipboardDeviceSessionIce::doGetInterfaceVersion(int& version)
{
    version = kInterfaceVersion;
}

void ClipboardDeviceSessionIce::doSetClipboardData(ClipboardData& data)
{
    IceUtil::RecMutex::Lock lock(m_mutex);
    if (m_connected && m_enabled && m_alive) {
        handOn("doSetClipboardData", [&] { signalSetData(data); });
    }
}

} // namespace OrvClipboard
