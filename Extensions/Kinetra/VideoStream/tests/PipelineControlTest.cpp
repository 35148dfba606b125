// PipelineControl: the wished configurations from the connection's settings, the choice among a
// source's pipelines, and the set-up of the pipeline "Default" against a sender on loopback.

#include "Extensions/Kinetra/VideoStream/PipelineControl.h"
#include "Extensions/Kinetra/VideoStream/EncodePipelineProxy.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamSourceProxy.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamTranslations.h"
#include "Extensions/Kinetra/VideoStream/testing/SenderTree.h"

#include "Extensions/Kinetra/VideoComponents/VideoComponentRegistry.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"
#include "Properties/PropertiesSystem.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace KinetraTesting;

class SettingsConnection : public NullConnection {
public:
    std::shared_ptr<Utilities::IProperties> properties() override { return settings; }
    std::shared_ptr<Utilities::IProperties> settings;
};

// A wished or offered codec in a form that prints.
using Codec = std::tuple<std::string, bool, int>;

PropertyInfo setting(const std::string& name, const std::string& value)
{
    PropertyInfo info;
    info.name = name;
    info.value = value;
    return info;
}

class PipelineControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection.settings = std::make_shared<Utilities::PropertiesSystem>(
            "Telvane", std::initializer_list<PropertyInfo>{
                           setting("ImageCodec.IsH264Enabled", "0"),
                           setting("Legacy.Video.DisplayStream.PreferredCodecOrder", "Tavix3 Tavix2 JPEGLS1 RAW")});
        useRegistry(true);
    }
    void TearDown() override { VideoComponents::resetRegistry(); }

    // The legacy decoders always, H.264 when asked for.
    static void useRegistry(bool withH264)
    {
        BuiltInComponents set;
        set.decoders.push_back(
            [] { return std::make_shared<FakeDecoderMetaData>("LegacyFake", 1, bgraOutputs(), legacyFormats()); });
        if (withH264) {
            set.decoders.push_back(
                [] { return std::make_shared<FakeDecoderMetaData>("H264Fake", 1, bgraOutputs(), h264Formats()); });
        }
        VideoComponents::initializeWithRegistry(std::make_shared<VideoComponentRegistry>(nullptr, set));
    }

    void set(const std::string& name, const std::string& value)
    {
        connection.settings->setPropertyValue(name, value, Utilities::IProperty::Source::CODE);
    }

    // Codec name, lossless flag and pacing of each wish.
    std::vector<Codec> wishes()
    {
        std::vector<Codec> result;
        for (const auto& wish : control.preferredConfiguration()) {
            EXPECT_EQ(wish.codecs.size(), 1u);
            EXPECT_FALSE(wish.spareFlag);
            EXPECT_EQ(wish.processingMode, 0);
            EXPECT_FALSE(wish.rotated);
            EXPECT_TRUE(wish.properties.empty());
            EXPECT_EQ(wish.codecs[0].id, 0);
            EXPECT_EQ(wish.codecs[0].componentBits, 0);
            EXPECT_EQ(wish.codecs[0].chromaSampling, wish.codecs[0].name == "H264" ? 2 : 0);
            result.emplace_back(wish.codecs[0].name, wish.codecs[0].lossless, wish.sourceControllerMode);
        }
        return result;
    }

    SettingsConnection connection;
    PipelineControl control{&connection, "owner"};
};

struct WishCase {
    const char* name;
    const char* h264Enabled;
    bool h264Registered;
    const char* codecOrder;
    std::vector<Codec> expected;
    const char* warning;
};

void PrintTo(const WishCase& value, std::ostream* out)
{
    *out << value.name;
}

class WishTest : public PipelineControlTest, public ::testing::WithParamInterface<WishCase> {};

TEST_P(WishTest, WishesFollowTheConnectionsSettings)
{
    const WishCase& c = GetParam();
    useRegistry(c.h264Registered);
    set("ImageCodec.IsH264Enabled", c.h264Enabled);
    set("Legacy.Video.DisplayStream.PreferredCodecOrder", c.codecOrder);
    Utilities::Testing::LogCapture log(Utilities::Log::DEBUG);
    EXPECT_EQ(wishes(), c.expected);
    const auto warnings = log.linesWith("WARN  - ");
    if (c.warning[0] == '\0') {
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
        ASSERT_FALSE(warnings.empty());
        EXPECT_NE(warnings.front().find(c.warning), std::string::npos) << warnings.front();
        EXPECT_NE(warnings.front().find("Legacy.Video.DisplayStream.PreferredCodecOrder"), std::string::npos);
    }
}

const Codec kH264Wish{"H264", false, 2};
const Codec kTavix3Wish{"Tavix3", false, 1};

INSTANTIATE_TEST_SUITE_P(
    Settings, WishTest,
    ::testing::Values(
        WishCase{"H264SwitchedOff", "0", true, "Tavix3 Tavix2 JPEGLS1 RAW", {kTavix3Wish}, ""},
        WishCase{
            "H264OnAndRegisteredComesFirst", "True", true, "Tavix3 Tavix2 JPEGLS1 RAW", {kH264Wish, kTavix3Wish}, ""},
        WishCase{"H264OnButNotRegistered", "1", false, "Tavix3", {kTavix3Wish}, ""},
        WishCase{"FirstOfTheCodecOrder", "0", true, "JPEGLS1 RAW", {Codec{"JPEGLS1", true, 1}}, ""},
        WishCase{"RawIsLossless", "0", true, "RAW", {Codec{"RAW", true, 1}}, ""},
        WishCase{"EmptyOrderKeepsTavix3", "0", true, "", {kTavix3Wish}, ""},
        WishCase{"UnknownNameIsSkipped", "0", true, "VP9 Tavix2", {Codec{"Tavix2", false, 1}}, "'VP9'"},
        WishCase{"OnlyUnknownNamesKeepTavix3", "0", true, "Bogus", {kTavix3Wish}, "'Bogus'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PipelineControlTest, WithoutSettingsOnlyTavix3IsWished)
{
    connection.settings = nullptr;
    EXPECT_EQ(wishes(), std::vector<Codec>{kTavix3Wish});
    EXPECT_FALSE(control.isAVCConnection());
}

TEST_F(PipelineControlTest, FollowsTheOffersAndKeepsTheInterfaceWhenDisabled)
{
    EXPECT_EQ(control.id(), "PipelineControl");
    EXPECT_FALSE(control.isEnabled());
    control.enable(std::make_shared<PipelineControlProxy>(nullptr));
    EXPECT_TRUE(control.isEnabled());
    control.disable();
    EXPECT_FALSE(control.isEnabled());
    // The interface stays held: set-up reaches the (null) proxy instead of refusing for lack of one.
    EXPECT_THROW(control.setup(), IceUtil::NullHandleException);
}

TEST_F(PipelineControlTest, SetupWithoutAnOfferedInterfaceIsRefused)
{
    EXPECT_THROW(control.setup(), Utilities::Exception);
}

// One offered pipeline: name, codecs (name, lossless), rotated flag, a property.
struct Offer {
    std::string name;
    std::vector<std::pair<std::string, bool>> codecs;
    bool rotated;
    bool withProperty;
};

struct PickCase {
    const char* name;
    const char* h264Enabled;
    std::vector<Offer> offers;
    // Empty: no pipeline fits.
    const char* chosen;
};

void PrintTo(const PickCase& value, std::ostream* out)
{
    *out << value.name;
}

class PickTest : public PipelineControlTest, public ::testing::WithParamInterface<PickCase> {};

DomainPipelineConfigurations offered(const std::vector<Offer>& offers)
{
    DomainPipelineConfigurations configurations;
    for (const Offer& offer : offers) {
        DomainPipelineConfiguration configuration;
        for (const auto& codec : offer.codecs) {
            const bool h264 = codec.first == "H264";
            configuration.info.configuration.codecs.push_back(
                VideoStream::CodecData(0, codec.first, h264 ? 2 : 0, 0, codec.second));
        }
        configuration.info.configuration.rotated = offer.rotated;
        if (offer.withProperty) {
            configuration.info.configuration.properties["gop"] = "60";
        }
        configurations[offer.name] = configuration;
    }
    return configurations;
}

TEST_P(PickTest, ChoosesAsTheTableSays)
{
    const PickCase& c = GetParam();
    set("ImageCodec.IsH264Enabled", c.h264Enabled);
    if (c.chosen[0] == '\0') {
        try {
            control.pickConfiguration(offered(c.offers));
            ADD_FAILURE() << "a pipeline was chosen";
        } catch (const Utilities::Exception& error) {
            EXPECT_EQ(std::string(error.what()),
                      "PipelineControl::pickConfiguration - No valid configurations and not allowed to create one");
        }
        return;
    }
    const ChosenConfiguration chosen = control.pickConfiguration(offered(c.offers));
    EXPECT_EQ(chosen.first, c.chosen);
    EXPECT_EQ(chosen.second.info, offered(c.offers).at(c.chosen).info);
}

INSTANTIATE_TEST_SUITE_P(
    Offers, PickTest,
    ::testing::Values(
        // B matches the more wished H.264, but the walk over names comes first.
        PickCase{"FirstNameThatMatchesAnyWish",
                 "1",
                 {{"A", {{"Tavix3", false}}, false, false}, {"B", {{"H264", false}}, false, false}},
                 "A"},
        PickCase{"H264WishedWhenSwitchedOn", "1", {{"A", {{"H264", false}}, false, false}}, "A"},
        PickCase{"H264NotWishedWhenSwitchedOff", "0", {{"A", {{"H264", false}}, false, false}}, ""},
        // Two codecs never match a wish and are never decodable here, even holding the wished one.
        PickCase{"TwoCodecsNeverMatch",
                 "0",
                 {{"A", {{"Tavix3", false}, {"RAW", true}}, true, false}, {"B", {{"RAW", true}}, true, false}},
                 "B"},
        PickCase{"TwoCodecsAloneFitNothing", "0", {{"A", {{"Tavix3", false}, {"Tavix3", false}}, true, false}}, ""},
        // A differs from the wish in lossless only: not preferred, and no decoder takes it either.
        PickCase{"LosslessDifferenceIsNotAWish",
                 "0",
                 {{"A", {{"Tavix3", true}}, true, false}, {"B", {{"RAW", true}}, true, false}},
                 "B"},
        // The supported scan needs the rotated flag and no properties; a wish does not.
        PickCase{"WishIgnoresPropertiesAndRotation", "0", {{"Z", {{"Tavix3", false}}, false, true}}, "Z"},
        PickCase{"SupportedNeedsRotatedFlag", "0", {{"A", {{"RAW", true}}, false, false}}, ""},
        PickCase{"SupportedNeedsNoProperties", "0", {{"A", {{"RAW", true}}, true, true}}, ""},
        PickCase{"UnknownCodecFitsNothing", "1", {{"A", {{"VP9", false}}, true, false}}, ""},
        PickCase{"EmptyMap", "1", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PipelineControlTest, SetupHasTheSenderCreateDefaultFromTheWishes)
{
    VideoStreamTesting::SenderTree tree;

    VideoStreamSourceProxy source(VideoStream::VideoStreamSourcePrx::uncheckedCast(
        tree.offered("source-0")->ice_fixed(tree.sessionConnection())));
    source.installInterfaceCreator("PipelineControl", [](Ice::ObjectPrx object) -> IVideoStreamInterfaceProxyPtr {
        return std::make_shared<PipelineControlProxy>(object);
    });
    control.enable(source.getInterfaces().at("PipelineControl"));

    const ChosenConfiguration chosen = control.setup();
    EXPECT_TRUE(tree.log.holds("control.createEncodePipeline(Default)"));
    EXPECT_EQ(chosen.first, "Default");
    ASSERT_EQ(tree.lastWishes.size(), 1u);
    const VideoStream::EncodeConfiguration& wish = tree.lastWishes[0];
    EXPECT_EQ(wish.codecs.at(0), VideoStream::CodecData(0, "Tavix3", 0, 0, false));
    EXPECT_EQ(wish.sourceControllerMode, 1);
    EXPECT_FALSE(wish.rotated);
    ASSERT_TRUE(chosen.second.pipeline);
    chosen.second.pipeline->requestNextFrame(true, 0);
    EXPECT_TRUE(tree.log.waitFor("pipeline.requestNextFrame(full)"));
    EXPECT_FALSE(tree.decoyWasDialled());
}

} // namespace
