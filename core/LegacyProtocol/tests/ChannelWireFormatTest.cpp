// The channel records on the wire, byte for byte in encoding 1.0 as senders write them, read back
// into the same record; the enumerators' numbers and ranges; and the tablet answer texts.

#include <ClipboardSessionIceIntf.h>
#include <IExtendedMouseEvent.h>
#include <ITabletInput.h>
#include <KeybdMouseSessionIceIntf.h>
#include <PenSenderSessionIceIntf.h>
#include <VirtualUsbDeviceSessionIceIntf.h>

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<Ice::Byte>;
using namespace OrvKeybdMouse;

Ice::CommunicatorPtr makeCommunicator()
{
    Ice::InitializationData init;
    init.properties = Ice::createProperties();
    init.properties->setProperty("Ice.Default.EncodingVersion", "1.0");
    return Ice::initialize(init);
}

class ChannelWireTest : public ::testing::Test {
protected:
    ~ChannelWireTest() override { m_communicator->destroy(); }

    Bytes write(const std::function<void(Ice::OutputStream&)>& writer)
    {
        Ice::OutputStream out(m_communicator, Ice::Encoding_1_0);
        writer(out);
        Bytes bytes;
        out.finished(bytes);
        return bytes;
    }

    Ice::CommunicatorPtr m_communicator = makeCommunicator();
};

// Little-endian builder for the expected bytes.
class Wire {
public:
    Wire& byte(int value)
    {
        m_bytes.push_back(static_cast<Ice::Byte>(value));
        return *this;
    }
    Wire& boolean(bool value) { return byte(value ? 1 : 0); }
    Wire& shortValue(std::int16_t value) { return little(static_cast<std::uint16_t>(value), 2); }
    Wire& intValue(std::int32_t value) { return little(static_cast<std::uint32_t>(value), 4); }
    Wire& floatValue(float value)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return little(bits, 4);
    }
    Wire& text(const std::string& value)
    {
        byte(static_cast<int>(value.size()));
        m_bytes.insert(m_bytes.end(), value.begin(), value.end());
        return *this;
    }
    Wire& raw(const Bytes& value)
    {
        m_bytes.insert(m_bytes.end(), value.begin(), value.end());
        return *this;
    }
    operator Bytes() const { return m_bytes; }

private:
    Wire& little(std::uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_bytes.push_back(static_cast<Ice::Byte>((value >> (8 * i)) & 0xFF));
        }
        return *this;
    }

    Bytes m_bytes;
};

// A record written as these bytes, which read back into a record that writes them again (most of
// these records have no comparison operators, so their bytes stand for them).
struct GoldenCase {
    const char* name;
    std::function<void(Ice::OutputStream&)> writer;
    Bytes expected;
    std::function<void(Ice::InputStream&, Ice::OutputStream&)> readAndWriteAgain;
};

void PrintTo(const GoldenCase& value, std::ostream* out)
{
    *out << value.name;
}

template <typename T> GoldenCase golden(const char* name, T value, Bytes expected)
{
    return GoldenCase{name, [value](Ice::OutputStream& out) { out.write(value); }, std::move(expected),
                      [](Ice::InputStream& in, Ice::OutputStream& out) {
                          T read;
                          in.read(read);
                          out.write(read);
                      }};
}

class ChannelGoldenTest : public ChannelWireTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(ChannelGoldenTest, WritesExactlyTheseBytesAndReadsThemBack)
{
    const Bytes bytes = write(GetParam().writer);
    EXPECT_EQ(bytes, GetParam().expected);
    Ice::InputStream in(m_communicator, Ice::Encoding_1_0, bytes);
    EXPECT_EQ(write([&](Ice::OutputStream& out) { GetParam().readAndWriteAgain(in, out); }), bytes);
}

ITabletInputEvent tabletEvent()
{
    ITabletInputEvent e;
    e.eventType = TabletInputMove;
    e.pointerType = TabletInputEraser;
    e.buttons = 1 | 4;
    e.x = 10.5f;
    e.y = -0.25f;
    e.pressure = 0.75f;
    e.xTilt = static_cast<Ice::Byte>(-1); // a tilt of -1 degree travels as 255
    e.yTilt = 60;
    e.rotation = 179;
    return e;
}

OrvPen::IDeviceEvent penDeviceEvent()
{
    OrvPen::IDeviceInfo info{1, 2, 3, 4, "pen", {OrvPen::IEventType{5, {OrvPen::IEventCode{6, true, 7, 8}}}}};
    return OrvPen::IDeviceEvent{9, "add", info};
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChannelGoldenTest,
    ::testing::Values(
        golden("keyEventIsTwoEnumBytesIntAndFlag", IKeyInputEvent{KeyUp, RemoteIndexValue, 109, false},
               Wire().byte(1).byte(2).intValue(109).boolean(false)),
        golden("keypadKeyCarriesItsFlag", IKeyInputEvent{KeyDown, KeyCodeValue, 64, true},
               Wire().byte(0).byte(0).intValue(64).boolean(true)),
        golden("mouseSyncIsTypeShortsAndNoButton", IMouseInputEvent{MouseSync, 100, -5, NoButton},
               Wire().byte(3).shortValue(100).shortValue(-5).byte(3)),
        golden("wheelEventIsShortsThenDelta", IWheelInputEvent{-1, 2, -120},
               Wire().shortValue(-1).shortValue(2).intValue(-120)),
        golden("extendedMouseEventIsTypeShortsAndButton", IExtendedMouseEvent{ExtendedUp, 7, 8, XButton2},
               Wire().byte(1).shortValue(7).shortValue(8).byte(1)),
        golden("tabletEventIsNineteenBytes", tabletEvent(),
               Wire()
                   .byte(2)
                   .byte(2)
                   .byte(5)
                   .floatValue(10.5f)
                   .floatValue(-0.25f)
                   .floatValue(0.75f)
                   .byte(255)
                   .byte(60)
                   .shortValue(179)),
        golden("clipboardPieceIsSizeBytesAndRemaining", OrvClipboard::ClipboardData{2, {'h', 'i'}, 7},
               Wire().intValue(2).byte(2).byte('h').byte('i').intValue(7)),
        golden("emptyClipboardPieceIsZeroSizes", OrvClipboard::ClipboardData{0, {}, 0},
               Wire().intValue(0).byte(0).intValue(0)),
        golden("clipboardTypeInfoIsNameThenParameter", OrvClipboard::ClipboardTypeInfo{"public.utf8-plain-text", 0},
               Wire().text("public.utf8-plain-text").intValue(0)),
        golden("clipboardTypesAreSizeThenStrings", OrvClipboard::ClipboardTypeSeq{"a", "bc"},
               Wire().byte(2).text("a").text("bc")),
        golden("emptyClipboardTypesAreSizeZero", OrvClipboard::ClipboardTypeSeq(), Wire().byte(0)),
        golden("supportedMessagesAreSizeThenFourBytesEach",
               OrvUsb::SupportedMessageSeq{OrvUsb::SupportedMessage{1, -2}, OrvUsb::SupportedMessage{3, 4}},
               Wire().byte(2).shortValue(1).shortValue(-2).shortValue(3).shortValue(4)),
        golden("emptySupportedMessagesAreSizeZero", OrvUsb::SupportedMessageSeq(), Wire().byte(0)),
        golden("penDeviceEventNestsItsDescription", penDeviceEvent(),
               Wire()
                   .intValue(9)
                   .text("add")
                   .intValue(1)
                   .intValue(2)
                   .intValue(3)
                   .intValue(4)
                   .text("pen")
                   .byte(1)
                   .intValue(5)
                   .byte(1)
                   .intValue(6)
                   .boolean(true)
                   .intValue(7)
                   .intValue(8)),
        golden("penInputWithoutEventsIsTextAndSizeZero", OrvPen::IInputEvent{"batch", {}},
               Wire().text("batch").byte(0)),
        golden("penPackedEventsAreTwoIntsEach", OrvPen::IInputEvent{"", {OrvPen::IPackedEvent{-1, 2}}},
               Wire().text("").byte(1).intValue(-1).intValue(2))),
    [](const auto& info) { return std::string(info.param.name); });

// Out-of-range enumerators are made deliberately, as a faulty peer would; this test program
// is built without the sanitizer's enum-load check for that reason.
struct EnumCase {
    const char* name;
    int maxValue;
    std::function<void(Ice::OutputStream&, int)> write;
    std::function<int(Ice::InputStream&)> read;
};

void PrintTo(const EnumCase& value, std::ostream* out)
{
    *out << value.name;
}

template <typename T> EnumCase enumCase(const char* name, int maxValue)
{
    return EnumCase{name, maxValue, [](Ice::OutputStream& out, int value) { out.write(static_cast<T>(value)); },
                    [](Ice::InputStream& in) {
                        T value;
                        in.read(value);
                        return static_cast<int>(value);
                    }};
}

class ChannelEnumRangeTest : public ChannelWireTest, public ::testing::WithParamInterface<EnumCase> {};

TEST_P(ChannelEnumRangeTest, LastEnumeratorIsOneByteAndTheNextIsRefusedBothWays)
{
    const Bytes bytes = write([](Ice::OutputStream& out) { GetParam().write(out, GetParam().maxValue); });
    ASSERT_EQ(bytes, (Bytes{static_cast<Ice::Byte>(GetParam().maxValue)}));
    Ice::InputStream in(m_communicator, Ice::Encoding_1_0, bytes);
    EXPECT_EQ(GetParam().read(in), GetParam().maxValue);

    Ice::OutputStream out(m_communicator, Ice::Encoding_1_0);
    EXPECT_THROW(GetParam().write(out, GetParam().maxValue + 1), Ice::MarshalException);
    const Bytes beyond{static_cast<Ice::Byte>(GetParam().maxValue + 1)};
    Ice::InputStream beyondIn(m_communicator, Ice::Encoding_1_0, beyond);
    EXPECT_THROW(GetParam().read(beyondIn), Ice::MarshalException);
}

INSTANTIATE_TEST_SUITE_P(Table, ChannelEnumRangeTest,
                         ::testing::Values(enumCase<MouseInputEventType>("mouseInputEventType", 4),
                                           enumCase<MouseButton>("mouseButton", 3),
                                           enumCase<KeyInputEventType>("keyInputEventType", 1),
                                           enumCase<KeyInputEventValueType>("keyInputEventValueType", 3),
                                           enumCase<ExtendedMouseType>("extendedMouseType", 1),
                                           enumCase<ExtendedButton>("extendedButton", 1)),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelWireTest, MouseEventWithAnOutOfRangeButtonIsNotSent)
{
    const IMouseInputEvent event{MouseDown, 1, 1, static_cast<MouseButton>(4)};
    Ice::OutputStream out(m_communicator, Ice::Encoding_1_0);
    EXPECT_THROW(out.write(event), Ice::MarshalException);
}

TEST_F(ChannelWireTest, SupportedMessagesAnnouncedLongerThanTheRequestAreRejected)
{
    // 100 elements need 400 bytes; one element's worth follows.
    const Bytes bytes = Wire().byte(100).shortValue(1).shortValue(2);
    Ice::InputStream in(m_communicator, Ice::Encoding_1_0, bytes);
    OrvUsb::SupportedMessageSeq messages;
    EXPECT_THROW(in.read(messages), Ice::UnmarshalOutOfBoundsException);
}

struct ValueCase {
    const char* name;
    int actual;
    int expected;
};

void PrintTo(const ValueCase& value, std::ostream* out)
{
    *out << value.name;
}

class ChannelEnumValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ChannelEnumValueTest, HasItsNumber)
{
    EXPECT_EQ(GetParam().actual, GetParam().expected);
}

#define VALUE(enumerator, number)                                                                                      \
    ValueCase                                                                                                          \
    {                                                                                                                  \
#enumerator, static_cast < int>(enumerator), number                                                            \
    }

INSTANTIATE_TEST_SUITE_P(
    Table, ChannelEnumValueTest,
    ::testing::Values(VALUE(MouseDown, 0), VALUE(MouseUp, 1), VALUE(MouseMove, 2), VALUE(MouseSync, 3),
                      VALUE(MouseOther, 4), VALUE(LeftButton, 0), VALUE(MiddleButton, 1), VALUE(RightButton, 2),
                      VALUE(NoButton, 3), VALUE(KeyDown, 0), VALUE(KeyUp, 1), VALUE(KeyCodeValue, 0),
                      VALUE(UnicodeValue, 1), VALUE(RemoteIndexValue, 2), VALUE(OtherValue, 3), VALUE(ExtendedDown, 0),
                      VALUE(ExtendedUp, 1), VALUE(XButton1, 0), VALUE(XButton2, 1), VALUE(TabletInputPress, 1),
                      VALUE(TabletInputMove, 2), VALUE(TabletInputRelease, 3), VALUE(TabletInputEnter, 4),
                      VALUE(TabletInputLeave, 5), VALUE(TabletInputPen, 1), VALUE(TabletInputEraser, 2)),
    [](const auto& info) { return std::string(info.param.name); });

#undef VALUE

struct TextCase {
    const char* name;
    std::string actual;
    std::string expected;
};

void PrintTo(const TextCase& value, std::ostream* out)
{
    *out << value.name;
}

class TabletAnswerTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TabletAnswerTextTest, IsExactlyThisText)
{
    EXPECT_EQ(GetParam().actual, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TabletAnswerTextTest,
                         ::testing::Values(TextCase{"TabletSupported", TabletSupported, "Supported"},
                                           TextCase{"TabletNoOSSupport", TabletNoOSSupport, "NoOSSupport"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
