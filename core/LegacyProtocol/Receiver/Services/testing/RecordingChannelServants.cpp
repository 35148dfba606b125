#include "core/LegacyProtocol/Receiver/Services/testing/RecordingChannelServants.h"

#include <chrono>
#include <sstream>

namespace LegacyProtocol {
namespace Testing {
namespace {

// Every argument list is built by one join, so the recorded texts read alike.
class Args {
public:
    template <typename T> Args& operator<<(const T& value)
    {
        m_out << (m_first ? "" : ",") << value;
        m_first = false;
        return *this;
    }
    Args& operator<<(bool value) { return *this << (value ? "true" : "false"); }
    Args& operator<<(Ice::Byte value) { return *this << static_cast<int>(value); }
    template <typename T> Args& size(const std::vector<T>& values)
    {
        return *this << ("[" + std::to_string(values.size()) + "]");
    }
    std::string str() const { return m_out.str(); }

private:
    std::ostringstream m_out;
    bool m_first = true;
};

} // namespace

std::string describe(const OrvKeybdMouse::IKeyInputEvent& e)
{
    return (Args() << static_cast<int>(e.eventType) << static_cast<int>(e.valueType) << e.value << e.keypad).str();
}

std::string describe(const OrvKeybdMouse::IMouseInputEvent& e)
{
    return (Args() << static_cast<int>(e.type) << e.x << e.y << static_cast<int>(e.button)).str();
}

std::string describe(const OrvKeybdMouse::IWheelInputEvent& e)
{
    return (Args() << e.x << e.y << e.delta).str();
}

std::string describe(const OrvKeybdMouse::IExtendedMouseEvent& e)
{
    return (Args() << static_cast<int>(e.type) << e.x << e.y << static_cast<int>(e.button)).str();
}

std::string describe(const OrvKeybdMouse::ITabletInputEvent& e)
{
    return (Args() << e.eventType << e.pointerType << e.buttons << e.x << e.y << e.pressure << e.xTilt << e.yTilt
                   << e.rotation)
        .str();
}

std::string describe(const OrvClipboard::ClipboardData& d)
{
    return (Args() << d.size << std::string(d.data.begin(), d.data.end()) << d.sizeRemaining).str();
}

void RecordingKeybdMouseSession::handleKeyEvent(const OrvKeybdMouse::IKeyInputEvent& e, const Ice::Current& c)
{
    hit(c, describe(e));
}
void RecordingKeybdMouseSession::handleMouseEvent(const OrvKeybdMouse::IMouseInputEvent& e, const Ice::Current& c)
{
    hit(c, describe(e));
}
void RecordingKeybdMouseSession::handleWheelEvent(const OrvKeybdMouse::IWheelInputEvent& e, const Ice::Current& c)
{
    hit(c, describe(e));
}
void RecordingKeybdMouseSession::setCapsLockState(bool locked, const Ice::Current& c)
{
    hit(c, (Args() << locked).str());
}
void RecordingKeybdMouseSession::setNumLockState(bool locked, const Ice::Current& c)
{
    hit(c, (Args() << locked).str());
}
void RecordingKeybdMouseSession::setScrollLockState(bool locked, const Ice::Current& c)
{
    hit(c, (Args() << locked).str());
}
void RecordingKeybdMouseSession::setMouseSync(bool enabled, const Ice::Current& c)
{
    hit(c, (Args() << enabled).str());
}
bool RecordingKeybdMouseSession::isOnewayMouseMoveSupported(const Ice::Current& c)
{
    return hit(c, ""), m_onewayMouseMove;
}
bool RecordingKeybdMouseSession::isRelativeMouseMoveSupported(const Ice::Current& c)
{
    return hit(c, ""), false;
}

void RecordingDirectKeyInput::handleDirectKeyInput(const OrvKeybdMouse::IKeyInputEvent& e, const Ice::Current& c)
{
    hit(c, describe(e));
}

void RecordingExtendedMouse::handleExtendedMouseEvent(const OrvKeybdMouse::IExtendedMouseEvent& e,
                                                      const Ice::Current& c)
{
    hit(c, describe(e));
}
void RecordingExtendedMouse::handleHorizontalWheelEvent(const OrvKeybdMouse::IWheelInputEvent& e, const Ice::Current& c)
{
    hit(c, describe(e));
}

std::string RecordingTabletInput::isTabletInputInjectionSupported(const Ice::Current& c)
{
    return hit(c, ""), m_answer;
}
void RecordingTabletInput::handleTabletInput(const OrvKeybdMouse::ITabletInputEvent& e, const Ice::Current& c)
{
    hit(c, describe(e));
}

void RecordingClipboardSession::setClipboardTypes(const OrvClipboard::ClipboardTypeSeq& types, const Ice::Current& c)
{
    Args args;
    for (const std::string& type : types) {
        args << type;
    }
    hit(c, args.str());
}
void RecordingClipboardSession::selectClipboardType(const OrvClipboard::ClipboardTypeInfo& info, const Ice::Current& c)
{
    hit(c, (Args() << info.typeName << info.typeParam).str());
}
void RecordingClipboardSession::getClipboardData_async(const Callback& callback, const Ice::Current& c)
{
    hit(c, "");
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        m_callbacks.push_back(callback);
    }
    m_callbackQueued.notify_all();
}
void RecordingClipboardSession::setClipboardFormatFilterString(const std::string& filter, const Ice::Current& c)
{
    hit(c, filter);
}
void RecordingClipboardSession::setClipboardChunkSize(Ice::Int chunkSize, const Ice::Current& c)
{
    hit(c, (Args() << chunkSize).str());
}
void RecordingClipboardSession::getInterfaceVersion(Ice::Int& version, const Ice::Current& c)
{
    hit(c, "");
    version = 1;
}
void RecordingClipboardSession::setClipboardData(const OrvClipboard::ClipboardData& data, const Ice::Current& c)
{
    hit(c, describe(data));
}

RecordingClipboardSession::Callback RecordingClipboardSession::takeCallback(int limitMs)
{
    std::unique_lock<std::mutex> lock(m_callbackMutex);
    if (!m_callbackQueued.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return !m_callbacks.empty(); })) {
        return Callback();
    }
    Callback callback = m_callbacks.front();
    m_callbacks.pop_front();
    return callback;
}

void RecordingClipboardProxy::update(const OrvClipboard::ClipboardTypeSeq& types, const Ice::Current& c)
{
    Args args;
    for (const std::string& type : types) {
        args << type;
    }
    hit(c, args.str());
}
void RecordingClipboardProxy::setData(const OrvClipboard::ClipboardData& data, const Ice::Current& c)
{
    hit(c, describe(data));
}
void RecordingClipboardProxy::render(const std::string& typeName, const Ice::Current& c)
{
    hit(c, typeName);
}
void RecordingClipboardProxy::setFilter(const std::string& filter, const Ice::Current& c)
{
    hit(c, filter);
}
void RecordingClipboardProxy::registerClient(const Ice::Identity& client, const Ice::Current& c)
{
    hit(c, (Args() << client.name << client.category).str());
    m_registration.registerClient(client, c);
}

void RecordingPhysicalAudio::openStream(Ice::Short channels, Ice::Short bits, Ice::Int rate, const Ice::Current& c)
{
    hit(c, (Args() << channels << bits << rate).str());
}
void RecordingPhysicalAudio::startStream(const Ice::Current& c)
{
    hit(c, "");
}
void RecordingPhysicalAudio::appendToStream(const OrvAudio::AudioByteSeq& samples, const Ice::Current& c)
{
    hit(c, Args().size(samples).str());
}
void RecordingPhysicalAudio::setStreamFormat(Ice::Short channels, Ice::Short bits, Ice::Int rate, const Ice::Current& c)
{
    hit(c, (Args() << channels << bits << rate).str());
}
void RecordingPhysicalAudio::pauseStream(const Ice::Current& c)
{
    hit(c, "");
}
void RecordingPhysicalAudio::closeStream(const Ice::Current& c)
{
    hit(c, "");
}
void RecordingPhysicalAudio::setStreamVolume(Ice::Double volume, const Ice::Current& c)
{
    hit(c, (Args() << volume).str());
}

void RecordingVirtualAudio::setRecorderFormat(Ice::Short channels, Ice::Short bits, Ice::Int rate,
                                              const Ice::Current& c)
{
    hit(c, (Args() << channels << bits << rate).str());
}

void RecordingPenSession::handleDeviceEvent(const OrvPen::IDeviceEvent& e, const Ice::Current& c)
{
    hit(c, (Args() << e.type << e.text << e.deviceInfo.text).size(e.deviceInfo.eventTypes).str());
}
void RecordingPenSession::handleInputEvent(const OrvPen::IInputEvent& e, const Ice::Current& c)
{
    hit(c, (Args() << e.text).size(e.events).str());
}
Ice::Int RecordingPenSession::getPenInterfaceVersion(const Ice::Current& c)
{
    return hit(c, ""), m_interfaceVersion;
}
Ice::Int RecordingPenSession::getPenLibraryVersion(const Ice::Current& c)
{
    return hit(c, ""), 7;
}
bool RecordingPenSession::registerReceiver(const Ice::Identity& receiver, Ice::Int value1, Ice::Int value2,
                                           const Ice::Current& c)
{
    return hit(c, (Args() << receiver.name << receiver.category << value1 << value2).str()), true;
}

void RecordingPhysicalUsb::SendMsg(const OrvUsb::UsbByteSeq& message, const Ice::Current& c)
{
    hit(c, Args().size(message).str());
}

void RecordingVirtualUsb::SendMsg(const OrvUsb::UsbByteSeq& message, const Ice::Current& c)
{
    hit(c, Args().size(message).str());
}
void RecordingVirtualUsb::enableMessages(const OrvUsb::SupportedMessageSeq& messages, const Ice::Current& c)
{
    Args args;
    for (const OrvUsb::SupportedMessage& message : messages) {
        args << (std::to_string(message.messageType) + ":" + std::to_string(message.messageParam));
    }
    hit(c, args.str());
}

void RecordingSmartcardTransport::connect(const Smartcard::SmartcardByteSeq& data, const Ice::Current& c)
{
    hit(c, Args().size(data).str());
}
void RecordingSmartcardTransport::disconnect(const Ice::Current& c)
{
    hit(c, "");
}
void RecordingSmartcardTransport::deviceResponse(const Smartcard::SmartcardByteSeq& response, const Ice::Current& c)
{
    hit(c, Args().size(response).str());
}

} // namespace Testing
} // namespace LegacyProtocol
