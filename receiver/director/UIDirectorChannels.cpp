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

void UIDirector::createAudioSession(IReceiverSession& session)
{
    if (!AudioSession::isSupported() || !(flag("Audio.IsMutable") || flag("Audio.IsEnabled"))) {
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
    if (!MicSession::isSupported() || !(flag("Mic.IsMutable") || flag("Mic.IsEnabled"))) {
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
    if (!SmartcardSession::isSupported()) {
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
    if (!UsbSession::isSupported() || !(flag("Usb.IsMutable") || flag("Usb.IsEnabled"))) {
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
    if (!ClipboardSession::isSupported() || !(flag("Clipboard.IsMutable") || flag("Clipboard.IsEnabled")) ||
        !sessionFlag(*m_userProperties, "Session.#.Clipboard.IsEnabled", id)) {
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

void UIDirector::attachChannels(IReceiverSession& session)
{
    createAudioSession(session);
    createMicSession(session);
    createKeybdMouseSession(session);
    createPenSession(session);
    createSmartcardSession(session);
    createUsbSession(session);
    createClipboardSession(session);
    session.setDisconnectCallbacks();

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

void UIDirector::slotConnected(IReceiverSession& session)
{
    TELVANE_ASSERT_UI_THREAD();
    const int id = session.getId();
    LOG_DEBUG("UIDirector::slotConnected - session " << id);
    attachChannels(session);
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
    const int id = session.getId();
    LOG_DEBUG("UIDirector::slotReconnected - session " << id);
    attachChannels(session);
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
