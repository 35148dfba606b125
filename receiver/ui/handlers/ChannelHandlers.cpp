#include "ReceiverHandlers.h"
#include "SessionSteps.h"

#include "ChannelFocusRule.h"

#include "receiver/director/contract/IUiDirector.h"
#include "receiver/globals/Globals.h"
#include "receiver/session/AudioSession.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/session/MicSession.h"
#include "receiver/session/UsbSession.h"
#include "receiver/ui/receiver/UserProperties.h"

#include "utilities/Log/LogStream.h"

#include <QComboBox>

#include <algorithm>
#include <functional>

namespace Receiver {

namespace {

using Apply = std::function<bool(IReceiverSession&, bool)>;

bool setAudio(IReceiverSession& session, bool on)
{
    return session.withAudioSession([on](AudioSession& audio) { audio.setEnable(on); });
}

bool setMic(IReceiverSession& session, bool on)
{
    return session.withMicSession([on](MicSession& mic) { mic.setEnable(on); });
}

// The ids of the sessions that hold the channel at the moment, in session-id order.
std::vector<int> channelIds(IUiDirector& director, bool audio)
{
    std::vector<int> ids;
    for (IReceiverSession* session : director.getSessions()) {
        const bool held =
            audio ? session->withAudioSession([](AudioSession&) {}) : session->withMicSession([](MicSession&) {});
        if (held) {
            ids.push_back(session->getId());
        }
    }
    return ids;
}

int focusedSessionId(IUiDirector& director)
{
    IDisplayViewWindow* focused = director.getFocusedDisplayViewWindow();
    return focused != nullptr ? director.getSessionIdOf(focused) : -1;
}

void applyTargets(const QString& handler, IUiDirector& director, const ChannelFocusRule::Targets& targets,
                  const Apply& apply)
{
    for (const auto& target : targets) {
        applyToEachSession(handler, director.getSessions(), [&target, &apply](IReceiverSession& session) {
            if (session.getId() == target.first) {
                apply(session, target.second);
            }
        });
    }
}

void switchByFocusRule(const QString& handler, IUiDirector& director, bool on, bool audio)
{
    const auto targets =
        ChannelFocusRule::forSwitch(director.countAllSessions(), HandlerControls::flag("Audio.IsFollowsFocusEnabled"),
                                    focusedSessionId(director), channelIds(director, audio), on);
    applyTargets(handler, director, targets, audio ? Apply(setAudio) : Apply(setMic));
}

template <typename Apply> void forEachAudio(const QString& handler, IUiDirector& director, Apply apply)
{
    applyToEachSession(handler, director.getSessions(),
                       [&apply](IReceiverSession& session) { session.withAudioSession(apply); });
}

} // namespace

void MicIsMutableHandler::applyEnable(bool enabled)
{
    HandlerControls::enableNamed(director(), {"micSenderCheckBox", "micLabel"}, enabled && MicSession::isSupported());
}

void MicIsEnabledHandler::applyDomain(bool value)
{
    switchByFocusRule(handlerName(), director(), value, false);
}

void MicIsEnabledHandler::showUi(bool value)
{
    if (MicSession::isSupported()) {
        TableHandlerBool::showUi(value);
    }
}

void AudioIsMutableHandler::applyEnable(bool enabled)
{
    if (offerToPanel(true, enabled && AudioSession::isSupported())) {
        return;
    }
    HandlerControls::enableNamed(director(),
                                 {"audioSenderCheckBox", "audioStereoCheckBox", "audioQualityWidget",
                                  "audioFollowsFocusCheckBox", "volumeWidget"},
                                 enabled && AudioSession::isSupported());
}

void AudioIsEnabledHandler::enableUi(bool enabled)
{
    if (!AudioSession::isSupported()) {
        applyEnable(false);
        report(HandlerAction::Enable, enabled);
        return;
    }
    TableHandlerBool::enableUi(enabled);
}

void AudioIsEnabledHandler::applyDomain(bool value)
{
    switchByFocusRule(handlerName(), director(), value, true);
}

void AudioIsEnabledHandler::showUi(bool value)
{
    if (AudioSession::isSupported()) {
        TableHandlerBool::showUi(value);
    }
}

void AudioIsInStereoHandler::enableUi(bool enabled)
{
    if (!AudioSession::isSupported()) {
        applyEnable(false);
        report(HandlerAction::Enable, enabled);
        return;
    }
    TableHandlerBool::enableUi(enabled);
}

void AudioIsInStereoHandler::applyDomain(bool value)
{
    forEachAudio(handlerName(), director(), [value](AudioSession& audio) { audio.setStereo(value); });
}

void AudioIsInStereoHandler::showUi(bool value)
{
    TableHandlerBool::showUi(value && AudioSession::isSupported());
}

void AudioIsFollowsFocusEnabledHandler::enableUi(bool enabled)
{
    // Unlike its neighbours this control is disabled, not left alone, while the group is locked.
    applyEnable(enabled && AudioSession::isSupported() && HandlerControls::flag("Audio.IsMutable"));
    report(HandlerAction::Enable, enabled);
}

void AudioIsFollowsFocusEnabledHandler::applyDomain(bool value)
{
    const int focused = focusedSessionId(director());
    bool focusedConnected = false;
    for (IReceiverSession* session : director().getSessions()) {
        if (session->getId() == focused) {
            focusedConnected = session->isConnected();
        }
    }
    const auto targets = ChannelFocusRule::forFollowFocus(value, HandlerControls::flag("Audio.IsEnabled"), focused,
                                                          focusedConnected, channelIds(director(), true));
    applyTargets(handlerName(), director(), targets, setAudio);
}

void AudioIsFollowsFocusEnabledHandler::showUi(bool value)
{
    TableHandlerBool::showUi(value && AudioSession::isSupported());
}

void AudioQualityHandler::enableUi(bool enabled)
{
    if (!AudioSession::isSupported()) {
        applyEnable(false);
        report(HandlerAction::Enable, enabled);
        return;
    }
    TableHandlerInt::enableUi(enabled);
}

void AudioQualityHandler::applyDomain(int value)
{
    forEachAudio(handlerName(), director(), [value](AudioSession& audio) { audio.setQuality(value); });
}

void AudioQualityHandler::showUi(int value)
{
    TableHandlerInt::showUi(AudioSession::isSupported() ? value : 0);
}

void UsbIsMutableHandler::applyEnable(bool enabled)
{
    HandlerControls::enableNamed(director(), {"enableUsbCheckBox", "selectSenderComboBox", "usbTargetTextLabel"},
                                 UsbSession::isSupported() && enabled && !director().isConnected());
}

void UsbIsEnabledHandler::enableUi(bool enabled)
{
    if (!UsbSession::isSupported()) {
        applyEnable(false);
        report(HandlerAction::Enable, enabled);
        return;
    }
    TableHandlerBool::enableUi(enabled);
}

int UsbIsEnabledHandler::targetSession() const
{
    if (Globals::isEmbeddedReceiver || Globals::directoryModeReceiver) {
        int target = std::max(0, UserProperties::get<int>("Usb.ActiveSession"));
        if (Globals::directoryModeReceiver && !Globals::isEmbeddedReceiver) {
            target = std::min(target, director().countAllSessions() - 1);
        }
        return target;
    }
    return director().countAllSessions() >= 1 ? 0 : -1;
}

void UsbIsEnabledHandler::applyDomain(bool value)
{
    const int target = targetSession();
    applyToEachSession(handlerName(), director().getSessions(), [target, value](IReceiverSession& session) {
        if (session.getId() == target) {
            session.usbEnable(value);
        }
    });
}

void UsbIsEnabledHandler::showUi(bool value)
{
    TableHandlerBool::showUi(value && UsbSession::isSupported());
}

void UsbActiveSessionHandler::enableUi(bool enabled)
{
    if (!UsbSession::isSupported()) {
        applyEnable(false);
        report(HandlerAction::Enable, enabled);
        return;
    }
    TableHandlerInt::enableUi(enabled && director().countAllSessions() > 1);
}

bool UsbActiveSessionHandler::switchUsb(int sessionNumber, bool on)
{
    bool found = false;
    applyToEachSession(handlerName(), director().getSessions(), [sessionNumber, on, &found](IReceiverSession& session) {
        if (session.getId() == sessionNumber) {
            found = true;
            session.usbEnable(on);
        }
    });
    return found;
}

int UsbActiveSessionHandler::validatePropertyValue(int value)
{
    if (value >= 0) {
        return value;
    }
    const int fallback = UserProperties::getDefaultValue<int>(row().key);
    if (value == fallback) {
        return value;
    }
    LOG_ERROR("UsbActiveSessionHandler::updateProperty: invalid value specified: " << value);
    LOG_ERROR("    using default value of " << fallback);
    if (Utilities::QProperty* property = UserProperties::getPropertyObject(row().key)) {
        property->blockPropertySignals(true);
        property->slotSetValueAsInt(fallback, Utilities::IProperty::DEFAULT);
        property->blockPropertySignals(false);
    }
    return fallback;
}

void UsbActiveSessionHandler::applyDomain(int value)
{
    const int target = validatePropertyValue(value);
    if (!UsbSession::isSupported() || !HandlerControls::flag("Usb.IsEnabled") || target == m_activeUsbSession) {
        return;
    }
    if (m_activeUsbSession != -1 && switchUsb(m_activeUsbSession, false)) {
        m_activeUsbSession = -1;
    }
    if (target == -1) {
        return;
    }
    switchUsb(target, true);
    m_activeUsbSession = target;
}

void UsbActiveSessionHandler::updateProperty(int value)
{
    const int current = UserProperties::get<int>(row().key);
    value = validatePropertyValue(value);
    if (current == value) {
        return;
    }
    if (current != -1 && UsbSession::isSupported() && switchUsb(current, false) && m_activeUsbSession == current) {
        m_activeUsbSession = -1;
    }
    UserProperties::set<int>(row().key, value, Utilities::IProperty::USER_INTERACTION);
}

void UsbActiveSessionHandler::showUi(int value)
{
    if (!UsbSession::isSupported()) {
        return;
    }
    auto* senders = qobject_cast<QComboBox*>(control());
    if (senders == nullptr) {
        return;
    }
    const int count = director().countAllSessions();
    senders->clear();
    for (int i = 0; i < count; ++i) {
        senders->addItem(director().getSenderHostName(i).toLower());
    }
    if (count > 1) {
        senders->setCurrentIndex(value < count ? value : 0);
    }
}

} // namespace Receiver
