#include "core/LegacyProtocol/Translations.h"
#include "core/LegacyProtocol/RangeCheck.h"

#include <IceUtil/Exception.h>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>

namespace {

using namespace LegacyProtocol;

IImage sampleImage(ImageCodec codec, std::int32_t bitsPerPixel, std::vector<std::uint8_t> data)
{
    IImage image;
    image.codec = codec;
    image.x = -5;
    image.y = 70000; // beyond 16 bits: the image record carries full ints
    image.width = 64;
    image.height = 32;
    image.bitsPerPixel = bitsPerPixel;
    image.data = std::move(data);
    return image;
}

ICursorShapeData sampleCursor()
{
    ICursorShapeData shape;
    shape.hotSpotX = 31;
    shape.hotSpotY = -1;
    shape.width = 64;
    shape.height = 64;
    shape.andMask = sampleImage(RAW, 1, {0xF0, 0x0F});
    shape.xorMask = sampleImage(RAW, 32, {1, 2, 3, 4});
    shape.senderType = 1;
    shape.alphaCursor = true;
    shape.reservedLong1 = INT64_MIN;
    shape.reservedLong2 = INT64_MAX;
    shape.reservedFlag1 = true;
    shape.reservedFlag2 = true;
    shape.reservedShort1 = INT16_MIN;
    shape.reservedShort2 = 2;
    shape.reservedShort3 = 3;
    shape.reservedShort4 = 4;
    shape.reservedShort5 = 5;
    shape.reservedShort6 = 6;
    shape.reservedShort7 = INT16_MAX;
    return shape;
}

template <typename Domain> void expectRoundTrip(const Domain& value)
{
    EXPECT_EQ(Translations::translate(Translations::translate(value)), value);
}

struct RoundTripCase {
    const char* name;
    std::function<void()> check;
};

// Cases print as their name in test listings.
void PrintTo(const RoundTripCase& value, std::ostream* out)
{
    *out << value.name;
}

class TranslationsRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(TranslationsRoundTripTest, DomainToWireAndBackIsUnchanged)
{
    GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(
    Table, TranslationsRoundTripTest,
    ::testing::Values(
        RoundTripCase{"image",
                      [] {
                          expectRoundTrip(sampleImage(JPEGLS1, 32, {9, 8, 7}));
                      }},
        RoundTripCase{"imageWithoutData", [] { expectRoundTrip(sampleImage(RAW, 0, {})); }},
        RoundTripCase{"cursorWithEveryReservedField", [] { expectRoundTrip(sampleCursor()); }},
        RoundTripCase{"pamMessages",
                      [] {
                          expectRoundTrip(std::vector<PamMessage>{{0, "Password: "}, {3, "Welcome"}, {1, ""}});
                      }},
        RoundTripCase{"noPamMessages", [] { expectRoundTrip(std::vector<PamMessage>{}); }},
        RoundTripCase{"displaySize",
                      [] {
                          expectRoundTrip(DisplaySize{-1, 2160});
                      }},
        RoundTripCase{"lensViewports",
                      [] {
                          expectRoundTrip(std::vector<LensViewport>{{0, 0, 10, 10}, {-5, 3, 1, 2}});
                      }},
        RoundTripCase{"noLensViewports", [] { expectRoundTrip(std::vector<LensViewport>{}); }},
        RoundTripCase{"displayLayout",
                      [] {
                          expectRoundTrip(std::vector<DisplayProperties>{
                              {0, 0, 1920, 1080, 0, 0, 32, 60, true}, {1920, -100, 1080, 1920, 3, 2, 24, 144, false}});
                      }},
        RoundTripCase{"codecsKeepOrderAndDuplicates",
                      [] {
                          expectRoundTrip(std::vector<ImageCodec>{Tavix3, RAW, Tavix3, JPEGLS1, Tavix2});
                      }},
        RoundTripCase{"noCodecs", [] { expectRoundTrip(std::vector<ImageCodec>{}); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranslationsTest, WireValuesLandInTheSameFields)
{
    Sender::IDisplayPropertiesPtr size = Translations::translate(DisplaySize{2560, 1440});
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 2560);
    EXPECT_EQ(size->height, 1440);

    const Imagery::IImage wire = Translations::translate(sampleImage(Tavix2, 1, {0xAB}));
    EXPECT_EQ(wire.codec, OrvCodec::Tavix2);
    EXPECT_EQ(wire.y, 70000);
    EXPECT_EQ(wire.bitsPerPixel, 1);
    EXPECT_EQ(wire.data, (Ice::ByteSeq{0xAB}));

    EXPECT_EQ(Translations::translate(ExperienceMode::AdjustImageQuality), Sender::AdjustImageQuality);
}

TEST(TranslationsTest, NullDisplayPropertiesRaisesNullHandle)
{
    EXPECT_THROW(Translations::translate(Sender::IDisplayPropertiesPtr()), IceUtil::NullHandleException);
}

// Domain numbers that the wire enumeration cannot hold are refused by name, not copied into a
// value the generated code would have to reject (or worse, misread) later.
struct OutOfRangeCase {
    const char* name;
    std::function<void()> translate;
    const char* message;
};

// Cases print as their name in test listings.
void PrintTo(const OutOfRangeCase& value, std::ostream* out)
{
    *out << value.name;
}

class TranslationsOutOfRangeTest : public ::testing::TestWithParam<OutOfRangeCase> {};

TEST_P(TranslationsOutOfRangeTest, IsRejectedNamingFieldAndLimit)
{
    try {
        GetParam().translate();
        FAIL() << "translated";
    } catch (const RangeException& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TranslationsOutOfRangeTest,
    ::testing::Values(
        OutOfRangeCase{"codecAboveThree",
                       [] {
                           Translations::translate(std::vector<ImageCodec>{RAW, static_cast<ImageCodec>(4)});
                       },
                       "image codec 4 is outside 0..3"},
        OutOfRangeCase{"negativeCodec", [] { Translations::translate(static_cast<ImageCodec>(-1)); },
                       "image codec -1 is outside 0..3"},
        OutOfRangeCase{"imageCodecInsideCursor",
                       [] {
                           ICursorShapeData shape = sampleCursor();
                           shape.xorMask.codec = static_cast<ImageCodec>(9);
                           Translations::translate(shape);
                       },
                       "image codec 9 is outside 0..3"},
        OutOfRangeCase{"senderTypeAboveOne",
                       [] {
                           ICursorShapeData shape = sampleCursor();
                           shape.senderType = 2;
                           Translations::translate(shape);
                       },
                       "cursor sender type 2 is outside 0..1"},
        OutOfRangeCase{"pamStyleAboveThree",
                       [] {
                           Translations::translate(std::vector<PamMessage>{{4, "x"}});
                       },
                       "PAM message style 4 is outside 0..3"},
        OutOfRangeCase{"orientationAboveThree",
                       [] {
                           Translations::translate(std::vector<DisplayProperties>{{0, 0, 1, 1, 4, 0, 32, 60, true}});
                       },
                       "display orientation 4 is outside 0..3"},
        OutOfRangeCase{"multiDisplayModeAboveTwo",
                       [] {
                           Translations::translate(std::vector<DisplayProperties>{{0, 0, 1, 1, 0, 3, 32, 60, true}});
                       },
                       "multi-display mode 3 is outside 0..2"},
        OutOfRangeCase{"experienceModeAboveTwo", [] { Translations::translate(static_cast<ExperienceMode>(3)); },
                       "experience mode 3 is outside 0..2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranslationsTest, CodecTextFormsAreThoseOfSettingsAndLogs)
{
    EXPECT_EQ(Cxx::getParser<ImageCodec>().fromString("JPEGLS1"), JPEGLS1);
    EXPECT_EQ(static_cast<int>(Cxx::getParser<ImageCodec>().fromString("JPEGLS1")), 3);
    EXPECT_EQ(Cxx::getParser<ImageCodec>().toString(static_cast<ImageCodec>(1)), "Tavix2");
    EXPECT_EQ(Cxx::getParser<ExperienceMode>().fromString("AdjustBandwidth"), AdjustBandwidth);
}

struct NarrowCase {
    const char* name;
    std::int64_t value;
    bool fits;
};

// Cases print as their name in test listings.
void PrintTo(const NarrowCase& value, std::ostream* out)
{
    *out << value.name;
}

class NarrowToShortTest : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowToShortTest, KeepsWhatFitsAndRejectsTheRest)
{
    if (GetParam().fits) {
        EXPECT_EQ(narrowToShort("image x", GetParam().value), GetParam().value);
    } else {
        try {
            narrowToShort("image x", GetParam().value);
            FAIL() << "narrowed";
        } catch (const RangeException& error) {
            EXPECT_EQ(std::string(error.what()),
                      "image x " + std::to_string(GetParam().value) + " is outside -32768..32767");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NarrowToShortTest,
                         ::testing::Values(NarrowCase{"zero", 0, true}, NarrowCase{"largest", 32767, true},
                                           NarrowCase{"smallest", -32768, true},
                                           NarrowCase{"oneAboveWouldWrapNegative", 32768, false},
                                           NarrowCase{"oneBelow", -32769, false},
                                           NarrowCase{"wrapsToZero", 65536, false},
                                           NarrowCase{"farOut", INT32_MAX, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
