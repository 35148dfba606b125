// The UI director's device channels on connect and reconnect.
#include "UIDirector.h"

#include "core/LegacyProtocol/Session/ReceiverSessionException.h"
#include "crestal/CrestalRegistry.h"
#include "receiver/channels/KeybdMouseSession.h"
#include "receiver/channels/PenSession.h"
#include "receiver/channels/SmartcardSession.h"
#include "receiver/inputsystem/InputSystemToIceTransportAdapter.h"
#include "receiver/session/AudioSession.h"
#include "receiver/session/ClipboardSession.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/session/MicSession.h"
#include "receiver/session/UsbSession.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/handlers/ChannelHandlers.h"
#include "receiver/ui/handlers/SettingHandlers.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/view/DisplayView.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"

#include "ZqStatusHandler.h"
#include "receiver/ui/receiver/QProperty.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <SessionIceIntf.h>

#include <QPointer>

#include <cstddef>
#include <functional>
#include <utility>

namespace Receiver {

namespace {

// A setting that cannot be read counts as off: a channel is not opened on a guess.
bool flag(const std::string& key)
{
    try {
        return UserProperties::get<bool>(key);
    } catch (const std::exception& exception) {
        LOG_WARN("UIDirector: the setting " << key << " cannot be read: " << exception.what());
        return false;
    }
}

int number(const std::string& key, int fallback)
{
    try {
        return UserProperties::get<int>(key);
    } catch (const std::exception& exception) {
        LOG_WARN("UIDirector: the setting " << key << " cannot be read: " << exception.what());
        return fallback;
    }
}

bool sessionFlag(UserProperties& settings, const char* key, int id)
{
    const Utilities::QProperty* property =
        UserProperties::getPropertyObjectConst(settings.buildPerSessionPropertyName(key, id));
    return property != nullptr && property->slotGetValueAsBool();
}

QString hostOf(IReceiverSession& session)
{
    const auto address = session.getSocketAddress();
    return address ? QString::fromStdString(address->hostname()) : QString();
}

} // namespace

bool UIDirector::wantsAudioSession(IReceiverSession&)
{
    return AudioSession::isSupported() && (flag("Audio.IsMutable") || flag("Audio.IsEnabled"));
}

bool UIDirector::wantsMicSession(IReceiverSession&)
{
    return MicSession::isSupported() && (flag("Mic.IsMutable") || flag("Mic.IsEnabled"));
}

bool UIDirector::wantsSmartcardSession(IReceiverSession&)
{
    return SmartcardSession::isSupported();
}

bool UIDirector::wantsUsbSession(IReceiverSession&)
{
    return UsbSession::isSupported() && (flag("Usb.IsMutable") || flag("Usb.IsEnabled"));
}

bool UIDirector::wantsClipboardSession(IReceiverSession& session)
{
    return ClipboardSession::isSupported() && (flag("Clipboard.IsMutable") || flag("Clipboard.IsEnabled")) &&
           sessionFlag(*m_userProperties, "Session.#.Clipboard.IsEnabled", session.getId());
}

void UIDirector::createAudioSession(IReceiverSession& session)
{
    if (!wantsAudioSession(session)) {
        return;
    }
    try {
        if (AudioSession* audio = session.createAudioSession()) {
            audio->setEnable(flag("Audio.IsEnabled"));
            audio->setStereo(flag("Audio.IsInStereo"));
            audio->setQuality(number("Audio.Quality", 0));
            m_audioSessions[session.getId()] = audio;
        }
    } catch (const OrvCore::ReceiverSessionException& exception) {
        LOG_ERROR("UIDirector::createAudioSession - " << exception.what());
    } catch (...) {
        LOG_ERROR("UIDirector::slotCreateAudioSession - unable to create audio session.");
    }
}

void UIDirector::createMicSession(IReceiverSession& session)
{
    if (!wantsMicSession(session)) {
        return;
    }
    MicSession* mic = nullptr;
    try {
        mic = session.createMicSession();
        if (mic != nullptr) {
            mic->setEnable(flag("Mic.IsEnabled"));
            m_micSessions[session.getId()] = mic;
        }
    } catch (const OrvCore::ReceiverSessionException& exception) {
        mic = nullptr;
        LOG_ERROR("Receiver::UIDirector::createMicSession - " << exception.what());
    } catch (...) {
        mic = nullptr;
        LOG_ERROR("Receiver::UIDirector::createMicSession - unable to create mic session.");
    }
    if (mic == nullptr) {
        setMicControlsEnabled(false);
    }
}

void UIDirector::createKeybdMouseSession(IReceiverSession& session)
{
    try {
        if (KeybdMouseSession* keyboardMouse = session.createKeybdMouseSession()) {
            keyboardMouse->enable(true);
        } else {
            LOG_ERROR("UIDirector::createKeybdMouseSession - failed");
        }
    } catch (...) {
        LOG_ERROR("UIDirector::createKeybdMouseSession - Unable to create keybdMouse Session.");
    }
}

void UIDirector::createPenSession(IReceiverSession& session)
{
    try {
        if (session.createPenSession() == nullptr) {
            LOG_ERROR("UIDirector::createPenSession - failed");
        }
    } catch (...) {
        LOG_ERROR("UIDirector::createPenSession - Unable to create pen Session.");
    }
}

void UIDirector::createSmartcardSession(IReceiverSession& session)
{
    if (!wantsSmartcardSession(session)) {
        return;
    }
    try {
        if (session.createSmartcardSession() == nullptr) {
            LOG_ERROR("UIDirector::createSmartcardSession - failed");
        }
    } catch (const OrvCore::SessionAuthorizeException&) {
        LOG_DEBUG("UIDirector::createSmartcardSession - smartcard session not authorized");
    } catch (...) {
        LOG_ERROR("UIDirector::createSmartcardSession - Unable to create smartcard session");
    }
}

void UIDirector::createUsbSession(IReceiverSession& session)
{
    if (!wantsUsbSession(session)) {
        return;
    }
    try {
        if (session.createUsbSession() != nullptr) {
            m_handlers->reapply(HandlerOccasion::UsbSessionCreated);
        }
    } catch (const OrvCore::SessionAuthorizeException&) {
        LOG_DEBUG("UIDirector::createUsbSession - USB session not authorized!");
    } catch (...) {
        LOG_ERROR("UIDirector::createUsbSession - Unable to create Usb Session.");
    }
}

void UIDirector::createClipboardSession(IReceiverSession& session)
{
    const int id = session.getId();
    if (!wantsClipboardSession(session)) {
        return;
    }
    try {
        if (ClipboardSession* clipboard = session.createClipboardSession()) {
            m_clipboardSessions[id] = clipboard;
            m_handlers->reapply(HandlerOccasion::ClipboardSessionCreated);
        }
    } catch (const OrvCore::ReceiverSessionException& exception) {
        LOG_ERROR("UIDirector::createClipboardSession - Unable to create clipboard " << exception.what());
    } catch (const OrvCore::SessionAuthorizeException&) {
        LOG_DEBUG("UIDirector::createClipboardSession - Clipboard session not authorized!");
    } catch (...) {
        LOG_ERROR("UIDirector::createClipboardSession - Unable to create Clipboard Session.");
    }
}

namespace {

using Channel = IReceiverSession::DeviceChannel;

// One channel step of a connect: the device the sender makes for it (none for a channel the
// sender is not asked for here), whether the settings want it, and the director's step.
struct ChannelStep {
    bool asksSender;
    Channel channel; // when asksSender
    bool (UIDirector::*wants)(IReceiverSession&);
    void (UIDirector::*make)(IReceiverSession&);
};

} // namespace

void UIDirector::attachChannels(IReceiverSession& session, std::function<void()> then)
{
    openChannels(session, 0, std::move(then));
}

void UIDirector::openChannels(IReceiverSession& session, std::size_t step, std::function<void()> then)
{
    // In the order the channels are made: the sender sees each creation after the step before
    // has ended, as when the steps waited for it here.
    static const ChannelStep kSteps[] = {
        {true, Channel::Audio, &UIDirector::wantsAudioSession, &UIDirector::createAudioSession},
        {true, Channel::Mic, &UIDirector::wantsMicSession, &UIDirector::createMicSession},
        {true, Channel::KeybdMouse, nullptr, &UIDirector::createKeybdMouseSession},
        {true, Channel::Pen, nullptr, &UIDirector::createPenSession},
        {false, Channel::KeybdMouse, &UIDirector::wantsSmartcardSession, &UIDirector::createSmartcardSession},
        {true, Channel::Usb, &UIDirector::wantsUsbSession, &UIDirector::createUsbSession},
        {true, Channel::Clipboard, &UIDirector::wantsClipboardSession, &UIDirector::createClipboardSession},
    };
    for (; step < sizeof(kSteps) / sizeof(kSteps[0]); ++step) {
        const ChannelStep& current = kSteps[step];
        if (current.wants != nullptr && !(this->*current.wants)(session)) {
            continue;
        }
        // A session that is not connected makes no channel: its steps refuse at once.
        if (!current.asksSender || !session.isConnected()) {
            (this->*current.make)(session);
            continue;
        }
        // The continuation belongs to the session, which drops it when its channels are torn
        // down, so the session it names is there when it runs; the director may have gone.
        QPointer<UIDirector> self(this);
        IReceiverSession* target = &session;
        session.prepareChannel(current.channel, [self, target, step, then] {
            // A session that ended while its device was made gets no channel for it.
            if (self == nullptr || !target->isConnected()) {
                return;
            }
            (self->*kSteps[step].make)(*target);
            self->openChannels(*target, step + 1, then);
        });
        return;
    }
    session.setDisconnectCallbacks();
    connectInputTransport(session);
    then();
}

void UIDirector::connectInputTransport(IReceiverSession& session)
{
    const int id = session.getId();
    const std::string key = Crestal::CrestalRegistry::getIdName(id, InputSystemToIceTransportAdapter::m_crestalName);
    Crestal::CrestalRegistry* registry = Crestal::CrestalRegistry::instance();
    if (registry->contains(key)) {
        const auto adapter = registry->get<InputSystemToIceTransportAdapter>(key);
        // Either channel may be missing (the sender refused it): the input goes nowhere then.
        if (KeybdMouseSession* keyboardMouse = session.getKeybdMouseSession()) {
            adapter->setKeyboardMouseSession(keyboardMouse->getKeybdMouseSession());
        }
        if (PenSession* pen = session.getPenSession()) {
            adapter->setPenSession(pen->getPenSession());
        }
    } else {
        LOG_WARN("UIDirector: session " << id << " has no input transport; its input stays local");
    }
}

void UIDirector::connectViewModel(IReceiverSession& session)
{
    // The session's pictures may come while its channels are made: the view takes them from now
    // on, as it did when the channel steps held the UI thread until the view was told.
    const auto view = m_displayViews.find(session.getId());
    if (view != m_displayViews.end() && view->second != nullptr) {
        view->second->connectModel();
    }
}

void UIDirector::slotConnected(IReceiverSession& session)
{
    TELVANE_ASSERT_UI_THREAD();
    LOG_DEBUG("UIDirector::slotConnected - session " << session.getId());
    IReceiverSession* target = &session;
    connectViewModel(session);
    session.holdConnectRoad();
    attachChannels(session, [this, target] {
        finishConnected(*target);
        target->releaseConnectRoad();
    });
}

void UIDirector::finishConnected(IReceiverSession& session)
{
    const int id = session.getId();
    m_handlers->reapply(HandlerOccasion::SessionConnected);
    session.setMaxImageUpdateRequests(number("MaxImageUpdateRequests", 1));
    const auto view = m_displayViews.find(id);
    if (view != m_displayViews.end() && view->second != nullptr) {
        view->second->connected();
    }
    const auto window = m_displayViewWindows.find(id);
    if (window != m_displayViewWindows.end() && window->second != nullptr) {
        window->second->connected(hostOf(session));
        window->second->updateVessaUdpEnabled(session.isVessaUdpActive());
    }
    m_statusHandler->connected(nullptr);
    if (m_controlPanel) {
        m_controlPanel->connected();
    }
    showSessionsOnPanel();
    LOG_INFO("UIDirector: session " << id << " is connected to " << hostOf(session).toStdString());
}

void UIDirector::slotReconnected(IReceiverSession& session)
{
    TELVANE_ASSERT_UI_THREAD();
    LOG_DEBUG("UIDirector::slotReconnected - session " << session.getId());
    connectViewModel(session);
    IReceiverSession* target = &session;
    session.holdConnectRoad();
    attachChannels(session, [this, target] {
        finishReconnected(*target);
        target->releaseConnectRoad();
    });
}

void UIDirector::finishReconnected(IReceiverSession& session)
{
    const int id = session.getId();
    session.setMaxImageUpdateRequests(number("MaxImageUpdateRequests", 1));
    const auto view = m_displayViews.find(id);
    if (view != m_displayViews.end() && view->second != nullptr) {
        view->second->connected();
    }
    const auto window = m_displayViewWindows.find(id);
    if (window != m_displayViewWindows.end() && window->second != nullptr) {
        window->second->reconnected(hostOf(session));
    }
    m_handlers->reapply(HandlerOccasion::SessionReconnected);
    showSessionsOnPanel();
    m_handlers->apply({AudioIsFollowsFocusEnabledHandler::NUMBER, HandlerStep::P});
    m_handlers->apply({UsbActiveSessionHandler::NUMBER, HandlerStep::M});
}

void UIDirector::showSessionsOnPanel()
{
    if (!m_controlPanel) {
        return;
    }
    const int active = countActiveSessions();
    if (active > 0) {
        m_controlPanel->setDisconnectEnabled(true);
    }
    if (active == m_sessionCount) {
        m_controlPanel->setConnectEnabled(false);
    }
    // The time-outs are the connection's own while it lasts.
    m_controlPanel->setNetworkTimeoutEnabled(false);
    m_controlPanel->setupConnectSignals(true, false);
}

void UIDirector::setMicControlsEnabled(bool enabled)
{
    m_micControlsEnabled = enabled;
    if (m_controlPanel) {
        m_controlPanel->setMicControlsEnabled(enabled);
    }
}

} // namespace Receiver
