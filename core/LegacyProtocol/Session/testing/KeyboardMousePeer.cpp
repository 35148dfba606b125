/*
 * Serves a receiver's keyboard, mouse and pen calls, writes the keyboard and mouse input down as
 * text and hands part of it to an optional sink. The facet servants keep no record of their own
 * but call back into the peer that made them, so the main interface and its facets share one
 * InputRecord and one set of options. Recording comes before the sink is called. The Simulator
 * methods at the end create peers, register them with their facets and hold the settings that
 * factory-made peers start from.
 */
#include "core/LegacyProtocol/Session/testing/KeyboardMousePeer.h"

#include "core/LegacyProtocol/Receiver/Services/testing/RecordingChannelServants.h"

#include <IceUtil/UUID.h>

#include <algorithm>
#include <chrono>

namespace SenderSimulator {
namespace {

using LegacyProtocol::Testing::describe;

// Direct keys reach the same InputSink::key as handleKeyEvent does, so a sink sees both paths
// through one method. The reference means the peer must outlive this servant's calls.
class DirectKeyFacet : public OrvKeybdMouse::IDirectKeyInput {
public:
    explicit DirectKeyFacet(KeyboardMousePeer& peer) : m_peer(peer) {}
    void handleDirectKeyInput(const OrvKeybdMouse::IKeyInputEvent& e, const Ice::Current& c) override
    {
        // Recorded first, so a test woken by the record may run before the sink has handled the
        // key.
        m_peer.input("handleDirectKeyInput(" + describe(e) + ")", c);
        if (InputSink* sink = m_peer.options().sink.get()) {
            sink->key(e);
        }
    }

private:
    KeyboardMousePeer& m_peer;
};

// These events are recorded only; even with a sink set, the extended mouse and horizontal wheel
// calls are not passed to it.
class ExtendedMouseFacet : public OrvKeybdMouse::ExtendedMouseFacet {
public:
    explicit ExtendedMouseFacet(KeyboardMousePeer& peer) : m_peer(peer) {}
    void handleExtendedMouseEvent(const OrvKeybdMouse::IExtendedMouseEvent& e, const Ice::Current& c) override
    {
        m_peer.input("handleExtendedMouseEvent(" + describe(e) + ")", c);
    }
    void handleHorizontalWheelEvent(const OrvKeybdMouse::IWheelInputEvent& e, const Ice::Current& c) override
    {
        m_peer.input("handleHorizontalWheelEvent(" + describe(e) + ")", c);
    }

private:
    KeyboardMousePeer& m_peer;
};

class TabletFacet : public OrvKeybdMouse::ITabletInput {
public:
    TabletFacet(KeyboardMousePeer& peer, std::string answer) : m_peer(peer), m_answer(std::move(answer)) {}
    std::string isTabletInputInjectionSupported(const Ice::Current& c) override
    {
        // Goes through question() instead of input(), so the capability query does not show up
        // among the recorded input calls that tests count.
        m_peer.question(c);
        return m_answer;
    }
    void handleTabletInput(const OrvKeybdMouse::ITabletInputEvent& e, const Ice::Current& c) override
    {
        m_peer.input("handleTabletInput(" + describe(e) + ")", c);
    }

private:
    KeyboardMousePeer& m_peer;
    const std::string m_answer;
};

std::string flag(bool value)
{
    return value ? "true" : "false";
}

} // namespace

void InputRecord::record(const std::string& text, const Ice::Current& current)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A one-way request carries request id 0.
        m_calls.push_back(InputCall{text, current.requestId != 0});
    }
    // Notified after the lock is released, so that woken waiters do not run straight into a held
    // mutex. All are woken because each may wait for a different text or count.
    m_recorded.notify_all();
}

std::vector<InputCall> InputRecord::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<std::string> InputRecord::sortedTexts() const
{
    std::vector<std::string> texts;
    // calls() locks and returns a copy. This method must not hold m_mutex itself, since a
    // std::mutex cannot be locked twice by one thread.
    for (const InputCall& call : calls()) {
        texts.push_back(call.text);
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

bool InputRecord::waitForCount(std::size_t count, int limitMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Calls recorded before the wait count too, so it returns at once when enough are there
    // already. False means the limit passed with too few.
    return m_recorded.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return m_calls.size() >= count; });
}

bool InputRecord::waitForText(const std::string& text, std::size_t count, int limitMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Matches the whole text exactly and counts the list afresh at each wake-up, so clear() makes
    // a running wait start again from zero.
    return m_recorded.wait_for(lock, std::chrono::milliseconds(limitMs), [&] {
        return static_cast<std::size_t>(std::count_if(
                   m_calls.begin(), m_calls.end(), [&](const InputCall& call) { return call.text == text; })) >= count;
    });
}

void InputRecord::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

KeyboardMousePeer::KeyboardMousePeer(KeyboardMouseOptions options) : m_options(std::move(options)) {}

// Each call builds new servants. An option that is off leaves its facet out altogether, so the
// receiver finds no such facet rather than one that refuses.
std::vector<std::pair<std::string, Ice::ObjectPtr>> KeyboardMousePeer::facets()
{
    std::vector<std::pair<std::string, Ice::ObjectPtr>> facets;
    if (m_options.extendedMouse) {
        facets.emplace_back(OrvKeybdMouse::ExtendedMouseFacet::ice_staticId(), new ExtendedMouseFacet(*this));
    }
    if (m_options.directKeys) {
        facets.emplace_back(OrvKeybdMouse::IDirectKeyInput::ice_staticId(), new DirectKeyFacet(*this));
    }
    if (m_options.tablet) {
        facets.emplace_back(OrvKeybdMouse::ITabletInput::ice_staticId(),
                            new TabletFacet(*this, m_options.tabletAnswer));
    }
    return facets;
}

void KeyboardMousePeer::input(const std::string& text, const Ice::Current& c)
{
    // Comes first, so if it throws, the call is neither recorded nor handed to a sink.
    hit(c);
    m_input.record(text, c);
}

void KeyboardMousePeer::handleKeyEvent(const OrvKeybdMouse::IKeyInputEvent& e, const Ice::Current& c)
{
    input("handleKeyEvent(" + describe(e) + ")", c);
    // The raw pointer is enough here: m_options is const and keeps the shared sink alive as long
    // as the peer.
    if (InputSink* sink = m_options.sink.get()) {
        sink->key(e);
    }
}
void KeyboardMousePeer::handleMouseEvent(const OrvKeybdMouse::IMouseInputEvent& e, const Ice::Current& c)
{
    input("handleMouseEvent(" + describe(e) + ")", c);
    if (InputSink* sink = m_options.sink.get()) {
        sink->mouse(e);
    }
}
void KeyboardMousePeer::handleWheelEvent(const OrvKeybdMouse::IWheelInputEvent& e, const Ice::Current& c)
{
    input("handleWheelEvent(" + describe(e) + ")", c);
    if (InputSink* sink = m_options.sink.get()) {
        sink->wheel(e);
    }
}
void KeyboardMousePeer::setCapsLockState(bool locked, const Ice::Current& c)
{
    // The lock states and the mouse sync are recorded only; InputSink has no method for them.
    input("setCapsLockState(" + flag(locked) + ")", c);
}
void KeyboardMousePeer::setNumLockState(bool locked, const Ice::Current& c)
{
    input("setNumLockState(" + flag(locked) + ")", c);
}
void KeyboardMousePeer::setScrollLockState(bool locked, const Ice::Current& c)
{
    input("setScrollLockState(" + flag(locked) + ")", c);
}
void KeyboardMousePeer::setMouseSync(bool enabled, const Ice::Current& c)
{
    input("setMouseSync(" + flag(enabled) + ")", c);
}
bool KeyboardMousePeer::isOnewayMouseMoveSupported(const Ice::Current& c)
{
    // Capability questions are not input, so they skip the record.
    hit(c);
    return m_options.onewayMouseMove;
}
bool KeyboardMousePeer::isRelativeMouseMoveSupported(const Ice::Current& c)
{
    hit(c);
    return false;
}

PenPeer::PenPeer(Ice::Int interfaceVersion) : m_interfaceVersion(interfaceVersion) {}

// Pen events are passed to hit() without their contents: unlike keyboard input, no text of them is
// kept.
void PenPeer::handleDeviceEvent(const OrvPen::IDeviceEvent&, const Ice::Current& c)
{
    hit(c);
}
void PenPeer::handleInputEvent(const OrvPen::IInputEvent&, const Ice::Current& c)
{
    hit(c);
}
Ice::Int PenPeer::getPenInterfaceVersion(const Ice::Current& c)
{
    // The comma operator runs hit() first and then yields the answer; an exception from hit()
    // means no answer is given.
    return hit(c), m_interfaceVersion;
}
Ice::Int PenPeer::getPenLibraryVersion(const Ice::Current& c)
{
    return hit(c), 0;
}
bool PenPeer::registerReceiver(const Ice::Identity&, Ice::Int, Ice::Int, const Ice::Current& c)
{
    return hit(c), false;
}

// The simulator's side of these peers, kept beside them.

Ice::ObjectPrx Simulator::addKeyboardMousePeer(const KeyboardMouseOptions& options, KeyboardMousePeer** made)
{
    KeyboardMousePeer* peer = new KeyboardMousePeer(options);
    // Filled in before the device is added, so the caller's pointer is set by the time a request
    // can reach the peer. It is a plain pointer and holds no reference, so it does not keep the
    // peer alive.
    if (made != nullptr) {
        *made = peer;
    }
    const Ice::ObjectPrx proxy = addDevice(peer, peer);
    // Needs the proxy from addDevice, because each facet is registered under the identity of the
    // device itself and differs only in its facet name.
    for (const auto& facet : peer->facets()) {
        m_adapter->addFacet(wrap(facet.second), proxy->ice_getIdentity(), facet.first);
    }
    return proxy;
}

Ice::ObjectPrx Simulator::addPenPeer(Ice::Int interfaceVersion, PenPeer** made)
{
    PenPeer* peer = new PenPeer(interfaceVersion);
    if (made != nullptr) {
        *made = peer;
    }
    return addDevice(peer, peer);
}

void Simulator::setKeyboardMouseOptions(const KeyboardMouseOptions& options)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Makes a new object instead of changing the old one, so a factory call that already took the
    // earlier pointer reads consistent options. Peers that exist keep theirs.
    m_keyboardMouseOptions = std::make_shared<KeyboardMouseOptions>(options);
}

void Simulator::setPenInterfaceVersion(Ice::Int interfaceVersion)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_penInterfaceVersion = interfaceVersion;
}

Ice::ObjectPrx Simulator::addFactoryKeyboardMousePeer()
{
    std::shared_ptr<KeyboardMouseOptions> options;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        options = m_keyboardMouseOptions;
    }
    // The lock is released by now, so building and registering the peer does not run under the
    // mutex taken above. Without options set, the struct's defaults apply.
    return addKeyboardMousePeer(options ? *options : KeyboardMouseOptions());
}

Ice::ObjectPrx Simulator::addFactoryPenPeer()
{
    // Copied out under the lock for the same reason; a later setPenInterfaceVersion affects only
    // pens made after it.
    Ice::Int version = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        version = m_penInterfaceVersion;
    }
    return addPenPeer(version);
}

} // namespace SenderSimulator
