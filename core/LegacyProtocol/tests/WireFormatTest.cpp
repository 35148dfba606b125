// The wire form of the records, enumerations and the value class, byte for byte in encoding 1.0:
// a change to a Slice file that would break a peer fails here.

#include <ICodecIntf.h>
#include <ICursorShapeData.h>
#include <IDisplayProperties.h>
#include <IIceSenderLens.h>
#include <IImage.h>
#include <IReceiverIntf.h>
#include <ISecurityIntf.h>
#include <ISenderDisplayIntf.h>
#include <ISenderIntf.h>

#include <Ice/Ice.h>

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<Ice::Byte>;

Ice::CommunicatorPtr makeCommunicator()
{
    Ice::InitializationData init;
    init.properties = Ice::createProperties();
    init.properties->setProperty("Ice.Default.EncodingVersion", "1.0");
    return Ice::initialize(init);
}

class WireFormatTest : public ::testing::Test {
protected:
    ~WireFormatTest() override { m_communicator->destroy(); }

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

// Little-endian helpers for writing expected bytes readably.
void appendInt(Bytes& bytes, std::int32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<Ice::Byte>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF));
    }
}

void appendShort(Bytes& bytes, std::int16_t value)
{
    bytes.push_back(static_cast<Ice::Byte>(static_cast<std::uint16_t>(value) & 0xFF));
    bytes.push_back(static_cast<Ice::Byte>(static_cast<std::uint16_t>(value) >> 8));
}

void appendString(Bytes& bytes, const std::string& text)
{
    bytes.push_back(static_cast<Ice::Byte>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// One instance of Sender::IDisplayProperties as encoding 1.0 writes it after the parameters: one
// pending instance with id 1, its slice under the type id as a string, then Ice's object slice.
Bytes displayPropertiesInstance(std::int32_t width, std::int32_t height, const std::string& typeId)
{
    Bytes bytes{0x01};     // one pending instance
    appendInt(bytes, 1);   // its id
    bytes.push_back(0x00); // type id as a string, not an index
    appendString(bytes, typeId);
    appendInt(bytes, 12); // slice size: itself and two ints
    appendInt(bytes, width);
    appendInt(bytes, height);
    bytes.push_back(0x00);
    appendString(bytes, "::Ice::Object");
    appendInt(bytes, 5); // slice size: itself and an empty size
    bytes.push_back(0x00);
    bytes.push_back(0x00); // no further instances
    return bytes;
}

TEST_F(WireFormatTest, DisplayPropertiesTravelsAsOneSliceAfterTheParameters)
{
    Bytes expected;
    appendInt(expected, -1); // reference to instance 1
    const Bytes instance = displayPropertiesInstance(1920, 1080, "::Sender::IDisplayProperties");
    expected.insert(expected.end(), instance.begin(), instance.end());

    const Bytes actual = write([](Ice::OutputStream& out) {
        out.write(Sender::IDisplayPropertiesPtr(new Sender::IDisplayProperties(1920, 1080)));
        out.writePendingValues();
    });
    EXPECT_EQ(actual, expected);

    Ice::InputStream in(m_communicator, actual);
    Sender::IDisplayPropertiesPtr read;
    in.read(read);
    in.readPendingValues();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, 1920);
    EXPECT_EQ(read->height, 1080);
}

TEST_F(WireFormatTest, NullDisplayPropertiesIsReferenceZeroWithoutInstance)
{
    const Bytes actual = write([](Ice::OutputStream& out) {
        out.write(Sender::IDisplayPropertiesPtr());
        out.writePendingValues();
    });
    EXPECT_EQ(actual, (Bytes{0, 0, 0, 0, 0}));

    Ice::InputStream in(m_communicator, actual);
    Sender::IDisplayPropertiesPtr read = new Sender::IDisplayProperties(1, 1);
    in.read(read);
    in.readPendingValues();
    EXPECT_FALSE(read);
}

TEST_F(WireFormatTest, InstanceOfAnotherClassInPlaceOfDisplayPropertiesFailsToRead)
{
    Bytes bytes;
    appendInt(bytes, -1);
    const Bytes instance = displayPropertiesInstance(1920, 1080, "::Sender::IDisplayPropertieZ");
    bytes.insert(bytes.end(), instance.begin(), instance.end());

    Ice::InputStream in(m_communicator, bytes);
    Sender::IDisplayPropertiesPtr read;
    EXPECT_THROW(
        {
            in.read(read);
            in.readPendingValues();
        },
        Ice::MarshalException);
}

TEST_F(WireFormatTest, DisplayPropertiesValueClassContract)
{
    EXPECT_EQ(Sender::IDisplayProperties::ice_staticId(), "::Sender::IDisplayProperties");
    EXPECT_TRUE(Sender::IDisplayProperties::ice_factory());
    Sender::IDisplayPropertiesPtr original = new Sender::IDisplayProperties(2560, 1440);
    Sender::IDisplayPropertiesPtr copy = Sender::IDisplayPropertiesPtr::dynamicCast(original->ice_clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), original.get());
    EXPECT_EQ(copy->width, 2560);
    EXPECT_EQ(copy->height, 1440);
    Ice::StringSeq ids = original->ice_ids();
    EXPECT_EQ(ids, (Ice::StringSeq{"::Ice::Object", "::Sender::IDisplayProperties"}));
}

struct GoldenCase {
    const char* name;
    std::function<void(Ice::OutputStream&)> writer;
    std::function<Bytes()> expected;
};

// Cases print as their name in test listings.
void PrintTo(const GoldenCase& value, std::ostream* out)
{
    *out << value.name;
}

class WireGoldenTest : public WireFormatTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(WireGoldenTest, WritesExactlyTheseBytes)
{
    EXPECT_EQ(write(GetParam().writer), GetParam().expected());
}

Imagery::IImage sampleImage()
{
    Imagery::IImage image;
    image.codec = OrvCodec::Tavix2;
    image.x = 1;
    image.y = 2;
    image.width = 3;
    image.height = 4;
    image.bitsPerPixel = 32;
    image.data = {0xAA, 0xBB};
    return image;
}

Bytes sampleImageBytes()
{
    Bytes bytes{0x01};
    for (int value : {1, 2, 3, 4, 32}) {
        appendInt(bytes, value);
    }
    bytes.insert(bytes.end(), {0x02, 0xAA, 0xBB});
    return bytes;
}

Cursors::ICursorShapeData sampleCursor()
{
    Cursors::ICursorShapeData shape;
    shape.hotSpotX = 1;
    shape.hotSpotY = 2;
    shape.width = 9;
    shape.height = 1;
    shape.andMask = Imagery::IImage{OrvCodec::RAW, 0, 0, 9, 1, 1, {0x80, 0x00}};
    shape.xorMask = Imagery::IImage{OrvCodec::RAW, 0, 0, 9, 1, 1, {0x7F, 0x80}};
    shape.senderType = Cursors::SecondarySender;
    shape.alphaCursor = true;
    shape.reservedLong1 = 0x0102030405060708LL;
    shape.reservedLong2 = -1;
    shape.reservedFlag1 = true;
    shape.reservedFlag2 = false;
    shape.reservedShort1 = 1;
    shape.reservedShort2 = 2;
    shape.reservedShort3 = 3;
    shape.reservedShort4 = 4;
    shape.reservedShort5 = 5;
    shape.reservedShort6 = 6;
    shape.reservedShort7 = -7;
    return shape;
}

Bytes sampleCursorBytes()
{
    Bytes bytes;
    for (std::int16_t value : {1, 2, 9, 1}) {
        appendShort(bytes, value);
    }
    for (Ice::Byte first : {Ice::Byte(0x80), Ice::Byte(0x7F)}) {
        bytes.push_back(0x00); // RAW
        for (int value : {0, 0, 9, 1, 1}) {
            appendInt(bytes, value);
        }
        bytes.insert(bytes.end(), {0x02, first, Ice::Byte(first == 0x80 ? 0x00 : 0x80)});
    }
    bytes.insert(bytes.end(), {0x01, 0x01});
    bytes.insert(bytes.end(), {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01});
    bytes.insert(bytes.end(), 8, Ice::Byte(0xFF));
    bytes.insert(bytes.end(), {0x01, 0x00});
    for (std::int16_t value : {1, 2, 3, 4, 5, 6, -7}) {
        appendShort(bytes, value);
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WireGoldenTest,
    ::testing::Values(
        GoldenCase{"imageCodecIsOneByte", [](Ice::OutputStream& out) { out.write(OrvCodec::JPEGLS1); },
                   [] { return Bytes{0x03}; }},
        GoldenCase{"securityStatusIsOneByte", [](Ice::OutputStream& out) { out.write(SecurityNS::UserNotAllowed); },
                   [] { return Bytes{17}; }},
        GoldenCase{"authenticationMethodsAreSizeThenBytes",
                   [](Ice::OutputStream& out) {
                       out.write(SecurityNS::AuthenticationMethodSeq{SecurityNS::AuthMethodAnonymous,
                                                                     SecurityNS::AuthMethodPassword});
                   },
                   [] {
                       return Bytes{0x02, 0x03, 0x00};
                   }},
        GoldenCase{"securityTokenIsItsBytes",
                   [](Ice::OutputStream& out) {
                       out.write(SecurityNS::ISecurityToken{{0x10, 0x20}});
                   },
                   [] {
                       return Bytes{0x02, 0x10, 0x20};
                   }},
        GoldenCase{"pamMessageIsStyleThenText",
                   [](Ice::OutputStream& out) {
                       out.write(Receiver::PamMessage{Receiver::PamTextInfo, "ok"});
                   },
                   [] {
                       return Bytes{0x03, 0x02, 'o', 'k'};
                   }},
        GoldenCase{"experienceModeIsOneByte", [](Ice::OutputStream& out) { out.write(Sender::AdjustBandwidth); },
                   [] { return Bytes{0x02}; }},
        GoldenCase{"lensRectIsFourInts",
                   [](Ice::OutputStream& out) {
                       out.write(Sender::IIceLensRect{10, -20, 300, 400});
                   },
                   [] {
                       Bytes bytes;
                       for (int value : {10, -20, 300, 400}) {
                           appendInt(bytes, value);
                       }
                       return bytes;
                   }},
        GoldenCase{"displayLayoutElementIs27Bytes",
                   [](Ice::OutputStream& out) {
                       out.write(OrvDisplay::DisplayProperties{1, -2, 1920, 1080, OrvDisplay::Orientation90,
                                                               OrvDisplay::MultiDisplayOption2, 32, 60, true});
                   },
                   [] {
                       Bytes bytes;
                       for (int value : {1, -2, 1920, 1080}) {
                           appendInt(bytes, value);
                       }
                       bytes.insert(bytes.end(), {0x01, 0x02});
                       appendInt(bytes, 32);
                       appendInt(bytes, 60);
                       bytes.push_back(0x01);
                       return bytes;
                   }},
        GoldenCase{"emptyDisplayLayoutIsSizeZero",
                   [](Ice::OutputStream& out) { out.write(OrvDisplay::DisplayPropertiesSeq()); },
                   [] { return Bytes{0x00}; }},
        GoldenCase{"imageIsFieldsInOrder", [](Ice::OutputStream& out) { out.write(sampleImage()); }, sampleImageBytes},
        GoldenCase{"cursorShapeKeepsEveryReservedField", [](Ice::OutputStream& out) { out.write(sampleCursor()); },
                   sampleCursorBytes},
        GoldenCase{"identityIsNameThenCategory",
                   [](Ice::OutputStream& out) {
                       Ice::Identity identity;
                       identity.name = "n";
                       identity.category = "c";
                       out.write(identity);
                   },
                   [] {
                       return Bytes{0x01, 'n', 0x01, 'c'};
                   }},
        GoldenCase{"emptyServiceDictionaryIsSizeZero", [](Ice::OutputStream& out) { out.write(Sender::ServiceDict()); },
                   [] { return Bytes{0x00}; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WireFormatTest, CursorShapeReadsBackFieldForField)
{
    const Bytes bytes = sampleCursorBytes(); // the stream reads the caller's buffer in place
    Ice::InputStream in(m_communicator, bytes);
    Cursors::ICursorShapeData read;
    in.read(read);
    // Written again, the record must give the same bytes: no field was lost or moved.
    EXPECT_EQ(write([&](Ice::OutputStream& out) { out.write(read); }), sampleCursorBytes());
    EXPECT_EQ(read.reservedLong1, 0x0102030405060708LL);
    EXPECT_EQ(read.reservedShort7, -7);
}

// Out-of-range enumerators: the generated code must refuse to send them and refuse to accept
// them. The values are made deliberately, as a faulty peer would; this test program is built
// without the sanitizer's enum-load check for that reason.
struct EnumCase {
    const char* name;
    int maxValue;
    std::function<void(Ice::OutputStream&, int)> write;
    std::function<int(Ice::InputStream&)> read;
};

// Cases print as their name in test listings.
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

class WireEnumRangeTest : public WireFormatTest, public ::testing::WithParamInterface<EnumCase> {};

TEST_P(WireEnumRangeTest, LastEnumeratorRoundTripsAsOneByte)
{
    const Bytes bytes = write([](Ice::OutputStream& out) { GetParam().write(out, GetParam().maxValue); });
    ASSERT_EQ(bytes, (Bytes{static_cast<Ice::Byte>(GetParam().maxValue)}));
    Ice::InputStream in(m_communicator, bytes);
    EXPECT_EQ(GetParam().read(in), GetParam().maxValue);
}

TEST_P(WireEnumRangeTest, OutOfRangeFailsOnWrite)
{
    Ice::OutputStream out(m_communicator, Ice::Encoding_1_0);
    try {
        GetParam().write(out, GetParam().maxValue + 1);
        FAIL() << "written";
    } catch (const Ice::MarshalException& error) {
        EXPECT_EQ(error.reason, "enumerator out of range");
    }
}

TEST_P(WireEnumRangeTest, OutOfRangeFailsOnRead)
{
    const Bytes bytes{static_cast<Ice::Byte>(GetParam().maxValue + 1)};
    Ice::InputStream in(m_communicator, bytes);
    try {
        GetParam().read(in);
        FAIL() << "read";
    } catch (const Ice::MarshalException& error) {
        EXPECT_EQ(error.reason, "enumerator out of range");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WireEnumRangeTest,
                         ::testing::Values(enumCase<OrvCodec::ImageCodec>("imageCodec", 3),
                                           enumCase<Cursors::SenderType>("senderType", 1),
                                           enumCase<Receiver::PamMessageStyle>("pamMessageStyle", 3),
                                           enumCase<SecurityNS::SecurityStatus>("securityStatus", 17),
                                           enumCase<SecurityNS::AuthenticationMethod>("authenticationMethod", 7),
                                           enumCase<Sender::ExperienceMode>("experienceMode", 2),
                                           enumCase<OrvDisplay::DisplayOrientation>("displayOrientation", 3),
                                           enumCase<OrvDisplay::MultiDisplayMode>("multiDisplayMode", 2)),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WireFormatTest, AnnouncedLayoutLongerThanTheMessageIsRejected)
{
    // 1000 elements need at least 27000 bytes; only one element's worth follows.
    Bytes bytes{0xFF};
    appendInt(bytes, 1000);
    bytes.insert(bytes.end(), 27, 0x00);
    Ice::InputStream in(m_communicator, bytes);
    OrvDisplay::DisplayPropertiesSeq layout;
    EXPECT_THROW(in.read(layout), Ice::UnmarshalOutOfBoundsException);
}

TEST(WireConstantsTest, SecurityResponsesAreTheSendersTexts)
{
    EXPECT_EQ(std::string(SecurityNS::SecurityResponseNone), "none");
    EXPECT_EQ(std::string(SecurityNS::SecurityResponseUnknown), "unknown");
    EXPECT_EQ(std::string(SecurityNS::SecurityResponsePasswordExpired), "password expired");
}

} // namespace
