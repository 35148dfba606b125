// What a connection carries beside the image updates: its statistics, the pairing of the
// session's device factory with the sender's, the channel wrappers made through that factory on
// the UI thread, and the process-wide pen system.
#include "ReceiverSession.h"

#include "Properties/IPropertyAdapter.h"
#include "receiver/channels/KeybdMouseSession.h"
#include "receiver/channels/PenSession.h"
#include "receiver/channels/SmartcardSession.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/globals/Globals.h"
#include "receiver/inputsystem/PenSenderData.h"
#include "receiver/inputsystem/ReceiverPenSystem.h"
#include "receiver/session/AudioSession.h"
#include "receiver/session/ClipboardSession.h"
#include "receiver/session/ConnectReconnectThread.h"
#include "receiver/session/MicSession.h"
#include "receiver/session/ReceiverDeviceMaker.h"
#include "receiver/session/UsbSession.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Network/IceProxyBuilder.h"
#include "utilities/Network/IceUtilities.h"
#include "utilities/Statistics/ConnectionStatisticsProvider.h"
#include "utilities/ThreadChecker.h"

#include <IceUtil/UUID.h>
#include <QWidget>

namespace Receiver {
namespace {

template <typename T> T settingOr(const char* name, T fallback)
{
    T value = fallback;
    try {
        const std::string text = Utilities::PropertyAdapterFactory::createPropertyAdapter()->getInternalProperty(name);
        if (Cxx::Internal::fromString<T>()(value, text)) {
            return value;
        }
    } catch (const std::exception& e) {
        LOG_DEBUG(name << ": " << e.what());
    }
    LOG_DEBUG(name << " unreadable, the default is used");
    return fallback;
}

Sender::ISenderIntfPrx senderInterface(const ProxyContainerPtr& proxies)
{
    const Sender::ISenderIntfPrx sender = proxies ? proxies->senderIntf() : Sender::ISenderIntfPrx();
    if (!sender) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    return sender;
}

} // namespace

// --- statistics -----------------------------------------------------------------------------

void ReceiverSession::startStatisticsCollection()
{
    const Sender::ISenderIntfPrx sender = senderInterface(getProxies());
    try {
        const std::string address = IceUtilities::getRemoteIpAddressFromConnection(sender->ice_getConnection());
        auto provider =
            std::make_shared<Utilities::ConnectionStatisticsProvider>(sender->ice_getCommunicator(), address);
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        m_statisticsProvider = std::move(provider);
    } catch (const Utilities::Exception& e) {
        LOG_ERROR("Unable to create ConnectionStatistics: " << e.what());
    }
}

Utilities::IConnectionStatisticsProviderPtr ReceiverSession::getConnectionStatisticsProvider()
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    if (!m_statisticsProvider) {
        m_statisticsProvider = std::make_shared<Utilities::NullConnectionStatisticsProvider>();
    }
    return m_statisticsProvider;
}

std::uint64_t ReceiverSession::getBandwidthReceived()
{
    const auto provider = getConnectionStatisticsProvider();
    provider->updateBandwidthReceived();
    return provider->getBandwidthReceived();
}

std::uint64_t ReceiverSession::getBandwidthSent()
{
    const auto provider = getConnectionStatisticsProvider();
    provider->updateBandwidthSent();
    return provider->getBandwidthSent();
}

std::uint64_t ReceiverSession::getNumFrameBufferUpdates()
{
    return static_cast<std::uint64_t>(getConnectionStatisticsProvider()->getNumFramebufferUpdates());
}

// --- the device factory ---------------------------------------------------------------------

void ReceiverSession::connectDeviceFactory()
{
    const OrvCore::ReceiverSessionIcePtr factory = IceFacade::Instance()->createReceiverSession(*this);
    if (!factory) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    factory->setDeviceMaker(std::make_shared<ReceiverDeviceMaker>());
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        m_deviceFactory = factory;
    }
    factory->setTimeout(m_errorTimeout.load());

    const Sender::ISenderIntfPrx sender = senderInterface(getProxies());
    const std::shared_ptr<Utilities::SocketAddress> address = getSocketAddress();
    if (!address) {
        throw IceUtil::NullHandleException(__FILE__, __LINE__);
    }
    // The sender may name an address of its own; its factory is reached where the user dialled.
    const auto peer = OrvCore::SessionIceIntfPrx::uncheckedCast(Utilities::IceProxyBuilder::replaceHostAndPort(
        sender->getSenderDeviceFactory(), address->hostname(), address->port()));

    Ice::ObjectAdapterPtr adapter;
    if (isVessaUdpActive()) {
        LOG_DEBUG("using vessa adapter");
        adapter = IceFacade::Instance()->getVessaAdapter();
    } else {
        LOG_DEBUG("using tcp adapter");
        adapter = IceFacade::Instance()->getAdapter();
    }
    factory->connect(peer, adapter, "", IceUtil::generateUUID(), IceUtil::generateUUID());
}

OrvCore::ReceiverSessionIntfPtr ReceiverSession::getDeviceFactory()
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return OrvCore::ReceiverSessionIntfPtr(m_deviceFactory.get());
}

OrvCore::ReceiverSessionIcePtr ReceiverSession::deviceFactory() const
{
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    return m_deviceFactory;
}

void ReceiverSession::destroyDeviceFactory()
{
    destroyAllSessions();
    OrvCore::ReceiverSessionIcePtr factory;
    {
        std::lock_guard<std::mutex> lock(m_fieldMutex);
        factory = std::move(m_deviceFactory);
        m_deviceFactory = nullptr;
    }
    // A channel still being made is not given to the connection that ends here, and the road
    // that waited for it goes on (to its end).
    m_channelOpener->cancel();
    {
        std::lock_guard<std::mutex> lock(m_connectRoadMutex);
        m_connectRoadHolds = 0;
    }
    m_connectRoadReleased.notify_all();
    if (!factory) {
        return;
    }
    const bool waiting = m_channelOpener->busy();
    const Ice::ConnectionPtr devices = waiting ? factory->peerConnection() : Ice::ConnectionPtr();
    // Ends every device channel, then the factory's own pairing, and withdraws the servant
    // that holds the factory.
    factory->destroy();
    if (devices) {
        // The sender has not answered a channel's creation yet; its call would hold the channel
        // thread, and the next connect's channels behind it, for its whole bound.
        LOG_DEBUG("a device channel is still being made: its connection is closed");
        try {
            devices->close(Ice::ConnectionCloseForcefully);
        } catch (const std::exception& e) {
            LOG_WARN("closing the device channels' connection failed: " << e.what());
        }
    }
}

void ReceiverSession::holdConnectRoad()
{
    std::lock_guard<std::mutex> lock(m_connectRoadMutex);
    ++m_connectRoadHolds;
}

void ReceiverSession::releaseConnectRoad()
{
    {
        std::lock_guard<std::mutex> lock(m_connectRoadMutex);
        if (m_connectRoadHolds > 0) {
            --m_connectRoadHolds;
        }
    }
    m_connectRoadReleased.notify_all();
}

bool ReceiverSession::waitForConnectRoad()
{
    std::unique_lock<std::mutex> lock(m_connectRoadMutex);
    for (;;) {
        if (m_connectRoadHolds == 0) {
            return true;
        }
        const ConnectReconnectThreadPtr thread = connectReconnectThread();
        if (!thread || thread->isStopped() || m_destroying.load()) {
            return false;
        }
        // The thread's stop is looked at as often as a posted event's wait looks at it.
        m_connectRoadReleased.wait_for(lock, std::chrono::milliseconds(80));
    }
}

void ReceiverSession::prepareChannel(DeviceChannel channel, std::function<void()> then)
{
    TELVANE_ASSERT_UI_THREAD();
    using Device = OrvCore::IReceiverDeviceMaker::Device;
    Device kind = Device::KeybdMouse;
    switch (channel) {
    case DeviceChannel::Audio:
        kind = Device::PhysicalAudio;
        break;
    case DeviceChannel::Mic:
        kind = Device::VirtualMic;
        break;
    case DeviceChannel::KeybdMouse:
        kind = Device::KeybdMouse;
        break;
    case DeviceChannel::Pen:
        kind = Device::Pen;
        break;
    case DeviceChannel::Usb:
        kind = Device::PhysicalUsb;
        break;
    case DeviceChannel::Clipboard:
        kind = Device::Clipboard;
        break;
    }
    const OrvCore::ReceiverSessionIcePtr factory = isConnected() ? deviceFactory() : nullptr;
    std::function<void()> work;
    if (factory) {
        // The work holds the factory, never the session: a session that ends meanwhile is not
        // reached from the channel thread.
        work = [factory, kind] { factory->makeAhead(kind); };
    }
    m_channelOpener->run(std::move(work), std::move(then));
}

// --- channel wrappers (UI thread) -------------------------------------------------------------

template <typename Wrapper>
Wrapper* ReceiverSession::createWrapper(std::unique_ptr<Wrapper>& slot, const char* name,
                                        const std::function<Wrapper*()>& make)
{
    if (!isConnected()) {
        LOG_DEBUG(name << " refused: the session is not connected");
        return nullptr;
    }
    slot.reset(make());
    return slot.get();
}

template <typename Wrapper>
Wrapper* ReceiverSession::createGuardedWrapper(std::unique_ptr<Wrapper>& slot, const char* name,
                                               const std::function<Wrapper*()>& make)
{
    if (!isConnected()) {
        LOG_DEBUG(name << " refused: the session is not connected");
        return nullptr;
    }
    std::unique_ptr<Wrapper> made(make());
    Wrapper* const wrapper = made.get();
    {
        std::lock_guard<std::recursive_mutex> lock(m_wrapperMutex);
        slot.swap(made);
    }
    // An earlier wrapper goes outside the lock: its removal talks to the device factory.
    made.reset();
    return wrapper;
}

template <typename Wrapper>
bool ReceiverSession::withWrapper(const std::unique_ptr<Wrapper>& slot, const std::function<void(Wrapper&)>& apply)
{
    std::lock_guard<std::recursive_mutex> lock(m_wrapperMutex);
    if (!slot) {
        return false;
    }
    apply(*slot);
    return true;
}

AudioSession* ReceiverSession::createAudioSession()
{
    return createGuardedWrapper<AudioSession>(m_audioSession, "audio session",
                                              [this] { return new AudioSession(*this); });
}

MicSession* ReceiverSession::createMicSession()
{
    return createGuardedWrapper<MicSession>(m_micSession, "microphone session",
                                            [this] { return new MicSession(*this); });
}

UsbSession* ReceiverSession::createUsbSession()
{
    return createGuardedWrapper<UsbSession>(m_usbSession, "USB session", [this] { return new UsbSession(*this); });
}

bool ReceiverSession::withAudioSession(const std::function<void(AudioSession&)>& apply)
{
    return withWrapper(m_audioSession, apply);
}

bool ReceiverSession::withMicSession(const std::function<void(MicSession&)>& apply)
{
    return withWrapper(m_micSession, apply);
}

bool ReceiverSession::withClipboardSession(const std::function<void(ClipboardSession&)>& apply)
{
    return withWrapper(m_clipboardSession, apply);
}

bool ReceiverSession::withUsbSession(const std::function<void(UsbSession&)>& apply)
{
    return withWrapper(m_usbSession, apply);
}

KeybdMouseSession* ReceiverSession::createKeybdMouseSession()
{
    return createWrapper<KeybdMouseSession>(m_keybdMouseSession, "keyboard and mouse session", [this] {
        return new KeybdMouseSession(*this, Globals::KEYBOARD_MAP_PATH + Globals::KEYBOARD_MAP_FILE);
    });
}

PenSession* ReceiverSession::createPenSession()
{
    return createWrapper<PenSession>(m_penSession, "pen session", [this] { return new PenSession(*this); });
}

SmartcardSession* ReceiverSession::createSmartcardSession()
{
    return createWrapper<SmartcardSession>(m_smartcardSession, "smartcard session",
                                           [this] { return new SmartcardSession(*this); });
}

ClipboardSession* ReceiverSession::createClipboardSession()
{
    return createGuardedWrapper<ClipboardSession>(m_clipboardSession, "clipboard session",
                                                  [this] { return new ClipboardSession(*this); });
}

KeybdMouseSession* ReceiverSession::getKeybdMouseSession()
{
    return m_keybdMouseSession.get();
}
PenSession* ReceiverSession::getPenSession()
{
    return m_penSession.get();
}
SmartcardSession* ReceiverSession::getSmartcardSession()
{
    return m_smartcardSession.get();
}
ClipboardSession* ReceiverSession::getClipboardSession()
{
    std::lock_guard<std::recursive_mutex> lock(m_wrapperMutex);
    return m_clipboardSession.get();
}

void ReceiverSession::destroyUsbSession()
{
    std::unique_ptr<UsbSession> usb;
    {
        std::lock_guard<std::recursive_mutex> lock(m_wrapperMutex);
        if (!m_usbSession) {
            return;
        }
        usbEnable(false);
        usb = std::move(m_usbSession);
    }
    usb.reset();
}

void ReceiverSession::usbEnable(bool enable)
{
    if (enable && !isConnected()) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_wrapperMutex);
    if (m_usbSession && m_usbSession->isEnabled() != enable) {
        m_usbSession->enable(enable);
    }
}

void ReceiverSession::destroyAllSessions()
{
    // The guarded wrappers leave the session first, under the lock, so a setting change either
    // has finished with its wrapper or finds none; they are deleted outside it, in their order.
    std::unique_ptr<AudioSession> audio;
    std::unique_ptr<MicSession> mic;
    std::unique_ptr<ClipboardSession> clipboard;
    {
        std::lock_guard<std::recursive_mutex> lock(m_wrapperMutex);
        audio = std::move(m_audioSession);
        mic = std::move(m_micSession);
        clipboard = std::move(m_clipboardSession);
    }
    m_keybdMouseSession.reset();
    m_penSession.reset();
    audio.reset();
    mic.reset();
    clipboard.reset();
    m_smartcardSession.reset();
    destroyUsbSession();
}

// --- the pen system (UI thread) ---------------------------------------------------------------

void ReceiverSession::createReceiverPenSystem()
{
    Crestal::CrestalRegistry* registry = Crestal::CrestalRegistry::instance();
    const std::string name = ReceiverPenSystem::m_crestalName;
    if (registry->contains(name)) {
        registry->get<ReceiverPenSystem>(name)->sendDeviceSetupInfo();
    } else {
        const int eventRate = settingOr<int>("Pen.EventRate", 0);
        const bool forcedRemoting = settingOr<bool>("Pen.ForcedRemoting", false);
        const bool disabled = settingOr<bool>("Pen.IsDisabled", false);
        QWidget* view = getDisplayView();
        const QRect rect = view ? view->geometry() : QRect();
        std::shared_ptr<PenSenderData> senderData;
        if (registry->contains(PenSenderData::m_crestalName)) {
            senderData = registry->get<PenSenderData>(PenSenderData::m_crestalName);
        } else {
            LOG_DEBUG("Pen Sender Data not retrieved from registry, defaulting to disabled.");
            senderData = PenSenderData::create(0, 0, false);
        }
        ReceiverPenSystem::create(
            view, eventRate, forcedRemoting, disabled, rect.width(), rect.height(),
            Utilities::Pixel::Point(rect.x(), rect.y()),
            Utilities::Pixel::Rectangle(Utilities::Pixel::Point(rect.x(), rect.y()), rect.width(), rect.height()),
            Utilities::Pixel::Rectangle(Utilities::Pixel::Point(0, 0), 20, 20), nullptr, senderData);
        // Only the view the pen system was made for follows it; later sessions just add a connection.
        if (m_collaborators.displayView)
            m_collaborators.displayView->setupReceiverPenSystem();
    }
    registry->get<ReceiverPenSystem>(name)->increaseConnectionCount();
}

} // namespace Receiver
