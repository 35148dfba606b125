#include "Extensions/Kinetra/VideoComponents/DecoderMetaData.h"
#include "Extensions/Kinetra/VideoComponents/PluginRegistry.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Extensions/Kinetra/VideoComponents/VideoPipelineLib.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include "utilities/LibraryLoader/testing/ScratchFolder.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace KinetraTesting;
using Utilities::Testing::LogCapture;
using Utilities::Testing::ScratchFolder;

PropertyInfo property(std::string name, std::string value)
{
    PropertyInfo info;
    info.name = std::move(name);
    info.value = std::move(value);
    return info;
}

std::vector<std::string> decoderNames(const IVideoComponentRegistry& registry)
{
    std::vector<std::string> names;
    for (const auto& entry : registry.getRegisteredDecoders())
        names.push_back(entry.second->name());
    return names;
}

// A program folder in a scratch folder, with a host whose plug-in folder is its
// Extensions/Video; the plug-ins are the MODULE libraries built beside this test.
class PluginLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        system.applicationPath = program.path().string();
        system.props = std::make_shared<Utilities::PropertiesSystem>("root");
        plugins = program.path() / "Extensions" / "Video";
        program.makeFolders(plugins);
        VideoComponents::resetRegistry();
    }
    void TearDown() override { VideoComponents::resetRegistry(); }

    std::string place(const char* library, const std::string& relative)
    {
        return program.place(library, fs::path("Extensions/Video") / relative).string();
    }
    std::shared_ptr<PluginRegistry> registryOverSystem()
    {
        auto registry = std::make_shared<PluginRegistry>(&system, false);
        registerPreLoadingProperties(registry);
        return registry;
    }

    ScratchFolder program;
    ScratchFolder elsewhere;
    fs::path plugins;
    FakeSystemInterface system;
};

TEST_F(PluginLoadingTest, WalkLoadsTrustedLibrariesAndPassesOverTheRestQuietly)
{
    const std::string a = place(TEST_PLUGIN_GOOD, "a.so");
    const std::string b = place(TEST_PLUGIN_GOOD_TWIN, "sub/b.dylib");
    place(TEST_PLUGIN_GOOD, "c.DYLIB");
    program.makeFolders(plugins / "d.dylib");
    const std::string noInit = place(TEST_PLUGIN_NO_INIT, "noinit.so");
    const std::string throwing = place(TEST_PLUGIN_THROWING, "throwing.so");
    const std::string groupWritable = place(TEST_PLUGIN_GOOD, "writable.so");
    ::chmod(groupWritable.c_str(), 0664);
    const fs::path outside = elsewhere.place(TEST_PLUGIN_GOOD, "out.so");
    fs::create_symlink(outside, plugins / "link.so");

    LogCapture log(Utilities::Log::DEBUG);
    auto registry = registryOverSystem();
    registry->loadPlugins({});

    const std::vector<std::string> kept = registry->loadedPlugins();
    EXPECT_EQ(kept, (std::vector<std::string>{a, b, throwing}));
    std::vector<std::string> names = decoderNames(*registry);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"GoodPlugin", "ThrowingPlugin", "TwinPlugin"}));

    // One INFO line a loaded plug-in, its text alone after the level; refusals at DEBUG; a file
    // without the init entry and an init entry that throws leave no line at all.
    const std::vector<std::string> loaded = log.linesWith("Loaded Video Plugin: ");
    ASSERT_EQ(loaded.size(), 2u);
    for (const std::string& line : loaded)
        EXPECT_NE(line.find(" INFO  - Loaded Video Plugin: "), std::string::npos) << line;
    EXPECT_EQ(log.linesWith("Loaded Video Plugin: " + a).size(), 1u);
    for (const std::string& refused : {groupWritable, (plugins / "link.so").string()}) {
        const std::vector<std::string> lines = log.linesWith("Refused video plugin " + refused);
        ASSERT_EQ(lines.size(), 1u) << refused;
        EXPECT_NE(lines[0].find(" DEBUG "), std::string::npos) << lines[0];
    }
    EXPECT_TRUE(log.linesWith("noinit.so").empty());
    EXPECT_TRUE(log.linesWith("throwing.so").empty());
    EXPECT_TRUE(log.linesWith("c.DYLIB").empty());
    EXPECT_TRUE(log.linesWith("d.dylib").empty());
}

// A path listed twice is initialised twice, so its components are registered twice, and kept
// once; a listed file loads whatever its name ends in.
TEST_F(PluginLoadingTest, APathLoadedTwiceIsInitialisedTwiceAndKeptOnceWhateverItsName)
{
    const std::string odd = place(TEST_PLUGIN_GOOD, "plugin.bin");
    const std::string recorder = place(TEST_PLUGIN_UNLOAD_RECORDER, "recorder.so");
    const std::string record = (elsewhere.path() / "twice.txt").string();
    ::setenv("KINETRA_TEST_UNLOAD_RECORD", record.c_str(), 1);
    {
        LogCapture log(Utilities::Log::INFO);
        auto registry = registryOverSystem();
        registry->loadPlugins({odd, odd, recorder});
        EXPECT_EQ(registry->loadedPlugins(), (std::vector<std::string>{odd, recorder}));
        EXPECT_EQ(decoderNames(*registry), (std::vector<std::string>{"GoodPlugin", "GoodPlugin", "RecorderPlugin"}));
        EXPECT_EQ(log.linesWith("Loaded Video Plugin: " + odd).size(), 2u);
        // The components of the first init still work: the library stayed mapped.
        for (const auto& entry : registry->getRegisteredDecoders())
            EXPECT_FALSE(entry.second->name().empty());
    }
    ::unsetenv("KINETRA_TEST_UNLOAD_RECORD");
    // The unload entry of a library kept once runs once.
    std::ifstream in(record);
    std::vector<std::string> unloads;
    for (std::string line; std::getline(in, line);)
        unloads.push_back(line);
    EXPECT_EQ(unloads.size(), 1u);
}

TEST_F(PluginLoadingTest, UnloadEntryRunsWhileComponentsAreStillRegistered)
{
    const std::string recorder = place(TEST_PLUGIN_UNLOAD_RECORDER, "recorder.so");
    place(TEST_PLUGIN_GOOD, "good.so");
    const std::string record = (elsewhere.path() / "unloads.txt").string();
    ::setenv("KINETRA_TEST_UNLOAD_RECORD", record.c_str(), 1);
    {
        auto registry = registryOverSystem();
        registry->loadPlugins({});
        ASSERT_EQ(registry->loadedPlugins().size(), 2u);
        registry->unloadPlugins();
        EXPECT_EQ(registry->loadedPlugins().size(), 2u);
    }
    ::unsetenv("KINETRA_TEST_UNLOAD_RECORD");
    std::ifstream in(record);
    std::string first, second, third;
    in >> first >> second >> third;
    // Once when asked, once at destruction; both times both plug-ins' decoders were registered.
    EXPECT_EQ(first, "2");
    EXPECT_EQ(second, "2");
    EXPECT_TRUE(third.empty());
}

TEST_F(PluginLoadingTest, WithoutSystemInterfaceNothingLoadsAndTheReasonIsLoggedAtDebug)
{
    const std::string good = place(TEST_PLUGIN_GOOD, "good.so");
    {
        LogCapture log(Utilities::Log::INFO);
        PluginRegistry registry(nullptr, false);
        registry.loadPlugins({});
        EXPECT_TRUE(log.lines().empty());
    }
    LogCapture log(Utilities::Log::DEBUG);
    PluginRegistry registry(nullptr, false);
    registry.loadPlugins({});
    registry.loadPlugins({good});
    EXPECT_TRUE(registry.loadedPlugins().empty());
    const std::vector<std::string> lines =
        log.linesWith("PluginRegistry::loadPlugins - Unable to load any plugins: Resource is not valid");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" DEBUG "), std::string::npos) << lines[0];
    EXPECT_EQ(log.linesWith("Refused video plugin " + good).size(), 1u);
}

TEST_F(PluginLoadingTest, MissingPluginFolderLoadsNothingSilently)
{
    fs::remove_all(plugins);
    LogCapture log(Utilities::Log::DEBUG);
    auto registry = registryOverSystem();
    registry->loadPlugins({});
    EXPECT_TRUE(registry->loadedPlugins().empty());
    EXPECT_TRUE(log.linesWith("PluginRegistry").empty());
}

TEST_F(PluginLoadingTest, LibrarySetUpLoadsPluginsAndRegistersTheirProperties)
{
    place(TEST_PLUGIN_GOOD, "good.so");
    VideoPipelineLib::initializeLibrary(&system, VideoPipelineLib::kReceivingSide);
    auto registry = VideoComponents::getRegistry();
    EXPECT_EQ(registry->getSystemInterface(), &system);
    EXPECT_EQ(system.props->getPropertyValue("Video.Components.PluginDir"), plugins.string());
    EXPECT_EQ(system.props->getPropertyValue("Video.Capturers.Reliable"), "NullCapturer");
    EXPECT_EQ(system.props->getPropertyValue("Video.TestPlugin.GoodPlugin"), "on");
    EXPECT_EQ(decoderNames(*registry).back(), "GoodPlugin");
    EXPECT_FALSE(system.props->doesPropertyExist("MaxImageUpdateRate"));
}

TEST_F(PluginLoadingTest, WhoeverComesFirstDecidesTheSystemInterface)
{
    place(TEST_PLUGIN_GOOD, "good.so");
    {
        // A query before the set-up makes the registry without a system interface, and the
        // set-up that follows changes nothing.
        LogCapture log(Utilities::Log::INFO);
        auto early = VideoComponents::createInfo();
        EXPECT_EQ(VideoComponents::getRegistry()->getSystemInterface(), nullptr);
        VideoComponents::initializeWithSystem(&system);
        EXPECT_EQ(VideoComponents::getRegistry()->getSystemInterface(), nullptr);
        EXPECT_FALSE(system.props->doesPropertyExist("Video.TestPlugin.GoodPlugin"));
        const std::vector<std::string> names = decoderNames(*VideoComponents::getRegistry());
        EXPECT_EQ(std::find(names.begin(), names.end(), "GoodPlugin"), names.end());
        EXPECT_TRUE(log.linesWith("WARN").empty());
        EXPECT_TRUE(log.linesWith("system interface").empty());
    }

    VideoComponents::resetRegistry();
    VideoComponents::initializeWithSystem(&system);
    EXPECT_EQ(VideoComponents::getRegistry()->getSystemInterface(), &system);
    EXPECT_EQ(system.props->getPropertyValue("Video.TestPlugin.GoodPlugin"), "on");

    // Once set up with a host, another host changes nothing.
    FakeSystemInterface other;
    other.props = std::make_shared<Utilities::PropertiesSystem>("other");
    VideoComponents::initializeWithSystem(&other);
    EXPECT_EQ(VideoComponents::getRegistry()->getSystemInterface(), &system);
    EXPECT_FALSE(other.props->doesPropertyExist("Video.Components.PluginDir"));
}

TEST_F(PluginLoadingTest, ComponentSystemEntryPoints)
{
    EXPECT_EQ(FramesTesting::messageOf([] { VideoComponents::initializeWithRegistry(nullptr); }),
              "Invalid registery supplied to the VideoComponent System");

    // A plain registry loads no plug-ins but still gets the properties; an existing key keeps its value.
    place(TEST_PLUGIN_GOOD, "good.so");
    system.props->addProperty(property("Video.Components.PluginDir", "/kept"), Utilities::IProperty::DEFAULT);
    auto decoder = std::make_shared<FakeDecoderMetaData>("Fake", 1, bgraOutputs(), h264Formats());
    decoder->props = {property("Video.Fake.Setting", "7")};
    BuiltInComponents set;
    set.decoders = {[decoder] { return decoder; }};
    VideoComponents::initializeWithRegistry(std::make_shared<VideoComponentRegistry>(&system, set));
    EXPECT_EQ(system.props->getPropertyValue("Video.Components.PluginDir"), "/kept");
    EXPECT_EQ(system.props->getPropertyValue("Video.Fake.Setting"), "7");
    EXPECT_EQ(decoderNames(*VideoComponents::getRegistry()), std::vector<std::string>{"Fake"});

    EXPECT_THROW(VideoComponents::initializeWithRegistry(nullptr), Utilities::Exception);
    EXPECT_EQ(decoderNames(*VideoComponents::getRegistry()), std::vector<std::string>{"Fake"});

    auto first = VideoComponents::createBuilder();
    auto second = VideoComponents::createBuilder();
    EXPECT_NE(first, second);
    EXPECT_NE(VideoComponents::createInfo(), VideoComponents::createInfo());
    EXPECT_EQ(VideoComponents::getRegistry(), VideoComponents::getRegistry());

    auto held = VideoComponents::getRegistry();
    VideoComponents::resetRegistry();
    auto fresh = VideoComponents::getRegistry();
    EXPECT_NE(fresh, held);
    EXPECT_EQ(fresh->getSystemInterface(), nullptr);
}

struct PipelinePropertiesCase {
    const char* name;
    unsigned modes;
    bool registered;
};

class PipelineLibraryPropertiesTest : public ::testing::TestWithParam<PipelinePropertiesCase> {};

TEST_P(PipelineLibraryPropertiesTest, OnlyTheSendingSideRegistersAndFirstRegistrationWins)
{
    auto props = std::make_shared<Utilities::PropertiesSystem>("root");
    props->addProperty(property("MaxImageUpdateRate", "30"), Utilities::IProperty::DEFAULT);
    VideoPipelineLib::registerVideoPipelineLibraryProperties(props, "/Apps/X", GetParam().modes);
    EXPECT_EQ(props->getPropertyValue("MaxImageUpdateRate"), "30");
    EXPECT_EQ(props->doesPropertyExist("PerformanceLog.Filename"), GetParam().registered);
    if (GetParam().registered) {
        EXPECT_EQ(props->getPropertyValue("PerformanceLog.Filename"), "/Apps/X/performance.log");
        EXPECT_EQ(props->getPropertyValue("PerformanceLog.Latency.LogFrequency"), "10");
        EXPECT_EQ(props->getPropertyValue("Compatibility.Cursor.MaxCursorSize"), "2048");
        EXPECT_TRUE(props->getProperty("PerformanceLog.MaxFileSize")->isMutable());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PipelineLibraryPropertiesTest,
                         ::testing::Values(PipelinePropertiesCase{"Receiving", 1, false},
                                           PipelinePropertiesCase{"Sending", 2, true},
                                           PipelinePropertiesCase{"Both", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VideoPipelineLibTest, NullSystemDoesNothing)
{
    VideoComponents::resetRegistry();
    LogCapture log(Utilities::Log::DEBUG);
    VideoPipelineLib::initializeLibrary(nullptr, 3);
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
