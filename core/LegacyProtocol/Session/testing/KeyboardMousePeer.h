#pragma once

#include "core/LegacyProtocol/Session/testing/SessionPeer.h"

#include <DirectKeyInput.h>
#include <IExtendedMouseEvent.h>
#include <ITabletInput.h>
#include <KeybdMouseSessionIceIntf.h>
#include <PenSenderSessionIceIntf.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The sender's keyboard-and-mouse and pen objects as the simulator serves them. A keyboard-and-
// mouse peer answers the capability questions as its options say and carries the optional facets
// under their type ids; the simulator's dropped operations apply to the facets too. Every input
// call is recorded as "operation(arguments)" (arguments as LegacyProtocol::Testing::describe
// writes them) together with whether it came two-way. Dispatched on the simulator's pool: the
// order of one-way calls is not the order they were sent in.
namespace SenderSimulator {

// What a sender does with the input it is sent, beyond recording it: the whole-road host puts it
// into its X display. Called on the simulator's dispatch threads, in the order the connection's
// requests are dispatched in.
class InputSink {
public:
    virtual ~InputSink() = default;
    // Keys of either path: legacy (key code or character) and direct (a row of the key-code map).
    virtual void key(const OrvKeybdMouse::IKeyInputEvent& event) = 0;
    virtual void mouse(const OrvKeybdMouse::IMouseInputEvent& event) = 0;
    virtual void wheel(const OrvKeybdMouse::IWheelInputEvent& event) = 0;
};

struct KeyboardMouseOptions {
    // Shared by every peer made with these options; none: the input is only recorded.
    std::shared_ptr<InputSink> sink;
    bool onewayMouseMove = true;
    bool extendedMouse = true;
    bool directKeys = true;
    bool tablet = true;
    std::string tabletAnswer = OrvKeybdMouse::TabletSupported;
};

struct InputCall {
    std::string text;
    bool twoway = false;
};

// Records the input calls of a peer and its facets.
class InputRecord {
public:
    void record(const std::string& text, const Ice::Current& current);
    std::vector<InputCall> calls() const;
    // The texts, sorted, so that tests compare sets of one-way calls.
    std::vector<std::string> sortedTexts() const;
    // Waits until count calls have been recorded in all.
    bool waitForCount(std::size_t count, int limitMs = 20000) const;
    // Waits until the call with this text has been recorded count times; one-way calls may arrive
    // in any order, so a total count says nothing of one kind.
    bool waitForText(const std::string& text, std::size_t count, int limitMs = 20000) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_recorded;
    std::vector<InputCall> m_calls;
};

class KeyboardMousePeer : public SessionPeer<OrvKeybdMouse::KeybdMouseSessionIceIntf> {
public:
    explicit KeyboardMousePeer(KeyboardMouseOptions options);

    const KeyboardMouseOptions& options() const { return m_options; }
    InputRecord& input() { return m_input; }
    // The facet servants this peer is served with, by facet name.
    std::vector<std::pair<std::string, Ice::ObjectPtr>> facets();

    void handleKeyEvent(const OrvKeybdMouse::IKeyInputEvent& event, const Ice::Current& c) override;
    void handleMouseEvent(const OrvKeybdMouse::IMouseInputEvent& event, const Ice::Current& c) override;
    void handleWheelEvent(const OrvKeybdMouse::IWheelInputEvent& event, const Ice::Current& c) override;
    void setCapsLockState(bool locked, const Ice::Current& c) override;
    void setNumLockState(bool locked, const Ice::Current& c) override;
    void setScrollLockState(bool locked, const Ice::Current& c) override;
    void setMouseSync(bool enabled, const Ice::Current& c) override;
    bool isOnewayMouseMoveSupported(const Ice::Current& c) override;
    bool isRelativeMouseMoveSupported(const Ice::Current& c) override;

    // Called by the facet servants: an input call, and a question that is not input.
    void input(const std::string& text, const Ice::Current& c);
    void question(const Ice::Current& c) { hit(c); }

private:
    const KeyboardMouseOptions m_options;
    InputRecord m_input;
};

// getPenInterfaceVersion answers the version the peer was made with.
class PenPeer : public SessionPeer<OrvPen::PenSenderSessionIceIntf> {
public:
    explicit PenPeer(Ice::Int interfaceVersion);

    void handleDeviceEvent(const OrvPen::IDeviceEvent& event, const Ice::Current& c) override;
    void handleInputEvent(const OrvPen::IInputEvent& event, const Ice::Current& c) override;
    Ice::Int getPenInterfaceVersion(const Ice::Current& c) override;
    Ice::Int getPenLibraryVersion(const Ice::Current& c) override;
    bool registerReceiver(const Ice::Identity& receiver, Ice::Int value1, Ice::Int value2,
                          const Ice::Current& c) override;

private:
    const Ice::Int m_interfaceVersion;
};

} // namespace SenderSimulator
