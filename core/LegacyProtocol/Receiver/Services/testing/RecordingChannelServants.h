#pragma once

#include "core/LegacyProtocol/Receiver/Services/ClipboardPeerRegistration.h"
#include "core/LegacyProtocol/testing/RecordingServants.h"

#include <ClipboardProxyIceIntf.h>
#include <ClipboardSessionIceIntf.h>
#include <DirectKeyInput.h>
#include <IExtendedMouseEvent.h>
#include <ISmartcardBusTransport.h>
#include <ITabletInput.h>
#include <KeybdMouseSessionIceIntf.h>
#include <PenSenderSessionIceIntf.h>
#include <PhysicalAudioDeviceSessionIceIntf.h>
#include <PhysicalUsbDeviceSessionIceIntf.h>
#include <VirtualAudioDeviceSessionIceIntf.h>
#include <VirtualUsbDeviceSessionIceIntf.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

// Servants of every channel interface for tests. Each records every dispatch with its
// arguments ("handleKeyEvent(1,0,15,false)"; see Recorder::details) and answers with the values
// it was made with. Any Ice thread may dispatch.
namespace LegacyProtocol {
namespace Testing {

// The arguments as the servants record them: members in wire order, comma-separated, bytes and
// enumerators as numbers, sequences as their length in brackets.
std::string describe(const OrvKeybdMouse::IKeyInputEvent& event);
std::string describe(const OrvKeybdMouse::IMouseInputEvent& event);
std::string describe(const OrvKeybdMouse::IWheelInputEvent& event);
std::string describe(const OrvKeybdMouse::IExtendedMouseEvent& event);
std::string describe(const OrvKeybdMouse::ITabletInputEvent& event);
std::string describe(const OrvClipboard::ClipboardData& data);

class RecordingKeybdMouseSession : public RecordingSession<OrvKeybdMouse::KeybdMouseSessionIceIntf> {
public:
    explicit RecordingKeybdMouseSession(bool onewayMouseMove = true) : m_onewayMouseMove(onewayMouseMove) {}

    void handleKeyEvent(const OrvKeybdMouse::IKeyInputEvent& e, const Ice::Current& c) override;
    void handleMouseEvent(const OrvKeybdMouse::IMouseInputEvent& e, const Ice::Current& c) override;
    void handleWheelEvent(const OrvKeybdMouse::IWheelInputEvent& e, const Ice::Current& c) override;
    void setCapsLockState(bool locked, const Ice::Current& c) override;
    void setNumLockState(bool locked, const Ice::Current& c) override;
    void setScrollLockState(bool locked, const Ice::Current& c) override;
    void setMouseSync(bool enabled, const Ice::Current& c) override;
    bool isOnewayMouseMoveSupported(const Ice::Current& c) override;
    bool isRelativeMouseMoveSupported(const Ice::Current& c) override;

private:
    const bool m_onewayMouseMove;
};

class RecordingDirectKeyInput : public OrvKeybdMouse::IDirectKeyInput, public Recorder {
public:
    void handleDirectKeyInput(const OrvKeybdMouse::IKeyInputEvent& e, const Ice::Current& c) override;
};

class RecordingExtendedMouse : public OrvKeybdMouse::ExtendedMouseFacet, public Recorder {
public:
    void handleExtendedMouseEvent(const OrvKeybdMouse::IExtendedMouseEvent& e, const Ice::Current& c) override;
    void handleHorizontalWheelEvent(const OrvKeybdMouse::IWheelInputEvent& e, const Ice::Current& c) override;
};

// isTabletInputInjectionSupported answers the text it was made with.
class RecordingTabletInput : public OrvKeybdMouse::ITabletInput, public Recorder {
public:
    explicit RecordingTabletInput(std::string answer = OrvKeybdMouse::TabletSupported) : m_answer(std::move(answer)) {}

    std::string isTabletInputInjectionSupported(const Ice::Current& c) override;
    void handleTabletInput(const OrvKeybdMouse::ITabletInputEvent& e, const Ice::Current& c) override;

private:
    const std::string m_answer;
};

// getClipboardData does not answer on the dispatch thread: it queues the callback for the test,
// which answers it later from a thread of its choice (takeCallback). getInterfaceVersion answers 1.
class RecordingClipboardSession : public RecordingSession<OrvClipboard::ClipboardDeviceSessionIceIntf> {
public:
    using Callback = OrvClipboard::AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr;

    void setClipboardTypes(const OrvClipboard::ClipboardTypeSeq& types, const Ice::Current& c) override;
    void selectClipboardType(const OrvClipboard::ClipboardTypeInfo& info, const Ice::Current& c) override;
    void getClipboardData_async(const Callback& callback, const Ice::Current& c) override;
    void setClipboardFormatFilterString(const std::string& filter, const Ice::Current& c) override;
    void setClipboardChunkSize(Ice::Int chunkSize, const Ice::Current& c) override;
    void getInterfaceVersion(Ice::Int& version, const Ice::Current& c) override;
    void setClipboardData(const OrvClipboard::ClipboardData& data, const Ice::Current& c) override;

    // The oldest unanswered callback, waiting for one up to the limit; null after it.
    Callback takeCallback(int limitMs = 20000);

private:
    std::mutex m_callbackMutex;
    std::condition_variable m_callbackQueued;
    std::deque<Callback> m_callbacks;
};

// registerClient goes through a ClipboardPeerRegistration, as the receiver's endpoint does.
class RecordingClipboardProxy : public OrvClipboard::ClipboardProxyIceIntf, public Recorder {
public:
    void update(const OrvClipboard::ClipboardTypeSeq& types, const Ice::Current& c) override;
    void setData(const OrvClipboard::ClipboardData& data, const Ice::Current& c) override;
    void render(const std::string& typeName, const Ice::Current& c) override;
    void setFilter(const std::string& filter, const Ice::Current& c) override;
    void registerClient(const Ice::Identity& client, const Ice::Current& c) override;

    ClipboardPeerRegistration& registration() { return m_registration; }

private:
    ClipboardPeerRegistration m_registration;
};

class RecordingPhysicalAudio : public RecordingSession<OrvAudio::PhysicalAudioDeviceSessionIceIntf> {
public:
    void openStream(Ice::Short channels, Ice::Short bits, Ice::Int rate, const Ice::Current& c) override;
    void startStream(const Ice::Current& c) override;
    void appendToStream(const OrvAudio::AudioByteSeq& samples, const Ice::Current& c) override;
    void setStreamFormat(Ice::Short channels, Ice::Short bits, Ice::Int rate, const Ice::Current& c) override;
    void pauseStream(const Ice::Current& c) override;
    void closeStream(const Ice::Current& c) override;
    void setStreamVolume(Ice::Double volume, const Ice::Current& c) override;
};

class RecordingVirtualAudio : public RecordingSession<OrvAudio::VirtualAudioDeviceSessionIceIntf> {
public:
    void setRecorderFormat(Ice::Short channels, Ice::Short bits, Ice::Int rate, const Ice::Current& c) override;
};

// getPenInterfaceVersion answers the version it was made with.
class RecordingPenSession : public RecordingSession<OrvPen::PenSenderSessionIceIntf> {
public:
    explicit RecordingPenSession(Ice::Int interfaceVersion = 1) : m_interfaceVersion(interfaceVersion) {}

    void handleDeviceEvent(const OrvPen::IDeviceEvent& e, const Ice::Current& c) override;
    void handleInputEvent(const OrvPen::IInputEvent& e, const Ice::Current& c) override;
    Ice::Int getPenInterfaceVersion(const Ice::Current& c) override;
    Ice::Int getPenLibraryVersion(const Ice::Current& c) override;
    bool registerReceiver(const Ice::Identity& receiver, Ice::Int value1, Ice::Int value2,
                          const Ice::Current& c) override;

private:
    const Ice::Int m_interfaceVersion;
};

class RecordingPhysicalUsb : public RecordingSession<OrvUsb::PhysicalUsbDeviceSessionIceIntf> {
public:
    void SendMsg(const OrvUsb::UsbByteSeq& message, const Ice::Current& c) override;
};

class RecordingVirtualUsb : public RecordingSession<OrvUsb::VirtualUsbDeviceSessionIceIntf> {
public:
    void SendMsg(const OrvUsb::UsbByteSeq& message, const Ice::Current& c) override;
    void enableMessages(const OrvUsb::SupportedMessageSeq& messages, const Ice::Current& c) override;
};

class RecordingSmartcardTransport : public RecordingSession<Smartcard::ISmartcardBusTransport> {
public:
    void connect(const Smartcard::SmartcardByteSeq& data, const Ice::Current& c) override;
    void disconnect(const Ice::Current& c) override;
    void deviceResponse(const Smartcard::SmartcardByteSeq& response, const Ice::Current& c) override;
};

} // namespace Testing
} // namespace LegacyProtocol
