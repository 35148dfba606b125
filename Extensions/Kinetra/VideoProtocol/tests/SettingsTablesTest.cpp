#include "Extensions/Kinetra/VideoProtocol/Generations.h"
#include "Extensions/Kinetra/VideoProtocol/VideoStreamExtension.h"

#include "Extensions/Kinetra/VideoProtocol/testing/VideoHost.h"
#include "Properties/PropertiesSystem.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using Source = Utilities::IProperty::Source;
using Modes = Cxx::EnumOptions<ExtensionMode>;

constexpr ExtensionMode kClient = ExtensionMode::Client;
constexpr ExtensionMode kService = ExtensionMode::Service;

// What a key looks like in a property system.
struct Entry {
    std::string value;
    std::string defaultValue;
    Source source;
    bool isMutable;

    bool operator==(const Entry& other) const
    {
        return value == other.value && defaultValue == other.defaultValue && source == other.source &&
               isMutable == other.isMutable;
    }
};

std::ostream& operator<<(std::ostream& stream, const Entry& entry)
{
    return stream << "'" << entry.value << "' (default '" << entry.defaultValue << "', source " << int(entry.source)
                  << (entry.isMutable ? ", mutable)" : ", locked)");
}

std::optional<Entry> entryOf(const Utilities::IProperties& properties, const std::string& key)
{
    if (!properties.doesPropertyExist(key)) {
        return std::nullopt;
    }
    const auto property = properties.getProperty(key);
    return Entry{property->getValue(), property->getDefaultValue(), property->getSource(), property->isMutable()};
}

// The extension's registration, in its order: MediaStream, DisplayStream, VideoStream.
void registerAll(Utilities::IProperties& properties, const Modes& modes)
{
    MediaStream::registerProperties(&properties, modes);
    DisplayStream::registerProperties(&properties, modes);
    VideoStream::registerProperties(&properties, modes);
}

using Defaults = std::map<std::string, std::string>;

// Every key of the three tables with the default that wins on an empty property system, per role.
const Defaults kEveryRole = {
    {"Legacy.Video.AllowOverride", "MediaStream"},
    {"Legacy.Video.OverrideInstalled", "0"},
    {"ImageCodec.IsH264Enabled", "0"},
    {"Video.Decoders.Tavix.Threads", "0"},
    {"Video.Protocol.VideoStream.Enabled", "0"},
};
const Defaults kReceivingSide = {
    {"ImageCodec.Quality", "65"},
    {"ImageCodec.AVC.FrameRate", "30"},
    {"ImageCodec.AVC.MaxFrameRate", "60"},
    {"ImageCodec.AVC.MinFrameRate", "1"},
    {"ImageCodec.AVC.isDynamicAdjustmentEnabled", "1"},
    {"ImageCodec.UseGPU", "1"},
    {"Network.Timeout.Error", "30000"},
    {"Video.Stream.Status", "Active"},
    {"Legacy.Video.DisplayStream.ActiveCodec", ""},
    {"Legacy.Video.DisplayStream.PreferredCodecOrder", "Tavix3 Tavix2 JPEGLS1 RAW"},
    {"Experience.Mode", "FixedImageQuality"},
    {"Experience.MinImageQuality", "20"},
    {"Experience.MinUpdateRate", "30"},
    {"ImageCodec.IsBoostEnabled", "1"},
    {"MaxImageUpdateRequests", "4"},
};
const Defaults kSendingSide = {
    {"ImageCodec.IsH264Enabled", "1"},
    {"MaxImageUpdateRate", "60"},
    {"Video.H264.ContinuousRefinement", "1"},
    {"ImageCodec.Preferred", "NC Tavix2 JPEG-LS RAW"},
    {"Video.Protocol.AllowCompatibilityPipelines", "0"},
    {"Adaptive.Limits.CaptureRate", "1"},
};

Defaults expectedFor(const Modes& modes)
{
    // The sending side's rows come first, so its H.264 default wins over the later "0".
    Defaults expected = modes.contains(kService) ? kSendingSide : Defaults{};
    if (modes.contains(kClient)) {
        expected.insert(kReceivingSide.begin(), kReceivingSide.end());
    }
    expected.insert(kEveryRole.begin(), kEveryRole.end());
    return expected;
}

std::vector<std::string> everyKey()
{
    std::vector<std::string> keys;
    for (const Defaults* table : {&kEveryRole, &kReceivingSide, &kSendingSide}) {
        for (const auto& entry : *table) {
            keys.push_back(entry.first);
        }
    }
    return keys;
}

struct ModeCase {
    const char* name;
    Modes modes;
};
const ModeCase kModeCases[] = {
    {"none", {}}, {"receiving", {kClient}}, {"sending", {kService}}, {"both", {kClient, kService}}};

TEST(SettingsTablesTest, EachRoleAddsItsRowsToAnEmptyPropertySystem)
{
    for (const auto& c : kModeCases) {
        SCOPED_TRACE(c.name);
        Utilities::PropertiesSystem properties("Telvane");
        registerAll(properties, c.modes);
        const Defaults expected = expectedFor(c.modes);
        for (const auto& key : everyKey()) {
            const auto found = entryOf(properties, key);
            const auto wanted = expected.find(key);
            if (wanted == expected.end()) {
                EXPECT_FALSE(found) << key;
                continue;
            }
            ASSERT_TRUE(found) << key;
            EXPECT_EQ(*found, (Entry{wanted->second, wanted->second, Source::DEFAULT, true})) << key;
        }
    }
}

TEST(SettingsTablesTest, TheHostsOwnTableWinsAndARepeatChangesNothing)
{
    for (const auto& c : kModeCases) {
        SCOPED_TRACE(c.name);
        Receiver::UserProperties host;
        // A value the user set before the extension registers stays as the user set it.
        host.setPropertyValue("Legacy.Video.AllowOverride", "DisplayStream", Source::USER_CONFIG);
        std::map<std::string, Entry> before;
        for (const auto& key : everyKey()) {
            if (auto entry = entryOf(host, key)) {
                before.emplace(key, *entry);
            }
        }
        ASSERT_EQ(before.at("Legacy.Video.AllowOverride").value, "DisplayStream");
        const Defaults expected = expectedFor(c.modes);
        for (int round = 0; round < 2; ++round) {
            registerAll(host, c.modes);
            for (const auto& key : everyKey()) {
                const auto found = entryOf(host, key);
                if (before.count(key) != 0) {
                    ASSERT_TRUE(found) << key;
                    EXPECT_EQ(*found, before.at(key)) << key;
                } else if (expected.count(key) != 0) {
                    ASSERT_TRUE(found) << key;
                    EXPECT_EQ(*found, (Entry{expected.at(key), expected.at(key), Source::DEFAULT, true})) << key;
                } else {
                    EXPECT_FALSE(found) << key;
                }
            }
        }
        // In the host program only these keys come from the extension's tables.
        if (c.modes.contains(kClient) && !c.modes.contains(kService)) {
            EXPECT_EQ(entryOf(host, "Video.Stream.Status")->value, "Active");
            EXPECT_EQ(entryOf(host, "ImageCodec.AVC.MinFrameRate")->value, "10");
            EXPECT_EQ(entryOf(host, "Legacy.Video.DisplayStream.ActiveCodec")->source, Source::DEFAULT);
        }
    }
}

TEST(SettingsTablesTest, ALinkedSettingCarriesItsValueOverOnlyWhenTheNewOneWasNotSet)
{
    const struct {
        const char* name;
        std::optional<Source> oldSource;
        std::optional<Source> newSource;
        Entry expected;
    } rows[] = {
        {"oldSetOnTheCommandLine", Source::COMMANDLINE, std::nullopt, {"8", "0", Source::COMMANDLINE, true}},
        {"oldNotSet", std::nullopt, std::nullopt, {"0", "0", Source::DEFAULT, true}},
        {"newSetByTheUser", Source::COMMANDLINE, Source::USER_CONFIG, {"3", "0", Source::USER_CONFIG, true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto properties = std::make_shared<Utilities::PropertiesSystem>("Telvane");
        properties->addProperty(KinetraTesting::setting("Decoder.ThreadPoolSize", "0"), Source::DEFAULT);
        properties->addProperty(KinetraTesting::setting("Video.Decoders.Tavix.Threads", "0"), Source::DEFAULT);
        if (row.oldSource) {
            properties->setPropertyValue("Decoder.ThreadPoolSize", "8", *row.oldSource);
        }
        if (row.newSource) {
            properties->setPropertyValue("Video.Decoders.Tavix.Threads", "3", *row.newSource);
        }
        updatePropertyIfLinkChanged(properties, "Decoder.ThreadPoolSize", "Video.Decoders.Tavix.Threads");
        EXPECT_EQ(*entryOf(*properties, "Video.Decoders.Tavix.Threads"), row.expected);
    }
}

TEST(SettingsTablesTest, AMissingLinkedSettingIsAWarning)
{
    Utilities::Testing::LogCapture log;
    auto properties = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    properties->addProperty(KinetraTesting::setting("Video.Decoders.Tavix.Threads", "0"), Source::DEFAULT);
    updatePropertyIfLinkChanged(properties, "Decoder.ThreadPoolSize", "Video.Decoders.Tavix.Threads");
    EXPECT_TRUE(log.anyLineHolds("WARN  - updatePropertyIfLinkChanged - Unable to update linked property: "
                                 "No property registered with name: Telvane.Decoder.ThreadPoolSize"));
    updatePropertyIfLinkChanged(nullptr, "Decoder.ThreadPoolSize", "Video.Decoders.Tavix.Threads");
    EXPECT_TRUE(log.anyLineHolds("Unable to update linked property: Resource is not valid"));
}

} // namespace
