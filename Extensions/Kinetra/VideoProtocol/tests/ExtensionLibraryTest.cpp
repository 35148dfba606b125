// The built library as the program sees it: opened with dlopen, and loaded by the program's own
// extension manager from the program's Extensions folder.

#include "Extensions/Kinetra/VideoProtocol/testing/VideoHost.h"

#include "receiver/extensions/ExtensionFunctions.h"
#include "receiver/extensions/ExtensionManager.h"
#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/IExtension.h"
#include "receiver/extensions/IProtocolObject.h"
#include "receiver/extensions/IRemoteClient.h"
#include "receiver/extensions/LegacyProtocolAPI.h"
#include "receiver/extensions/VideoAPI.h"
#include "utilities/TransportProtocolMismatchException.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class NamedObject : public IProtocolObject {
public:
    explicit NamedObject(std::string name) : m_name(std::move(name)) {}
    std::string id() override { return m_name; }

private:
    std::string m_name;
};

// The library opened on its own, as the extension manager opens it.
class Library {
public:
    Library() : m_handle(::dlopen(KINETRA_LIBRARY, RTLD_NOW | RTLD_LOCAL))
    {
        if (m_handle == nullptr) {
            throw std::runtime_error(::dlerror());
        }
    }
    ~Library() { ::dlclose(m_handle); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    void* symbol(const char* name) const { return ::dlsym(m_handle, name); }
    ExtensionFunctions load() const
    {
        ExtensionFunctions functions{};
        functions.tableVersion = 1;
        reinterpret_cast<LoadExtensionFunction>(symbol("LoadExtension"))(&functions);
        return functions;
    }

private:
    void* m_handle;
};

// The library's dynamic symbols that it defines itself.
std::vector<std::string> definedExports()
{
    std::vector<std::string> names;
    std::FILE* pipe = ::popen("nm -D --defined-only " KINETRA_LIBRARY, "r");
    if (pipe == nullptr) {
        return names;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        const auto blank = text.find_last_of(' ');
        names.push_back(text.substr(blank + 1, text.find_last_not_of("\n") - blank));
    }
    ::pclose(pipe);
    return names;
}

TEST(ExtensionLibraryTest, ExportsTheEntryAloneAndFillsTheTableInWordOrder)
{
    EXPECT_THAT(definedExports(), ElementsAre("LoadExtension"));
    Library library;
    EXPECT_EQ(library.symbol("g_logger"), nullptr);

    // A table whose first word is 0 is left as it was.
    ExtensionFunctions untouched{};
    std::uintptr_t words[6] = {0, 11, 12, 13, 14, 15};
    static_assert(sizeof words == sizeof untouched, "six words");
    std::memcpy(&untouched, words, sizeof words);
    reinterpret_cast<LoadExtensionFunction>(library.symbol("LoadExtension"))(&untouched);
    EXPECT_EQ(std::memcmp(&untouched, words, sizeof words), 0);

    const ExtensionFunctions f = library.load();
    ASSERT_NE(f.destroy, nullptr);
    ASSERT_NE(f.create, nullptr);
    ASSERT_NE(f.info, nullptr);
    ASSERT_NE(f.id, nullptr);
    ASSERT_NE(f.createProperties, nullptr);
    EXPECT_EQ(f.info(), 1u);
    EXPECT_STREQ(f.id(), "VideoStream");
    EXPECT_EQ(f.create(1), nullptr);
    f.destroy(nullptr);

    IExtension* first = f.create(0);
    IExtension* second = f.create(0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getId(), "Video Stream Extension");
    EXPECT_EQ(first->getVersion().toString(), "1.1.0.0");
    EXPECT_EQ(first->getExtensionAPIVersion().toString(), "20.4.2.9063");
    f.destroy(first);
    f.destroy(second);
}

class ExtensionLibraryHostTest : public KinetraTesting::VideoHostTest {};

TEST_F(ExtensionLibraryHostTest, LinesReachTheHostWithoutDateOrTimeUntilShutdown)
{
    Library library;
    const ExtensionFunctions f = library.load();
    f.createProperties(m_system.get(), 1);
    EXPECT_TRUE(m_properties->doesPropertyExist("Video.Protocol.VideoStream.Enabled"));
    std::unique_ptr<IExtension, void (*)(IExtension*)> extension(f.create(0), f.destroy);
    extension->initialize(m_system.get(), 1);
    ASSERT_TRUE(m_system->statistics->getChild("Video"));

    // The host has no "Decoder.ThreadPoolSize" here, so linking it is refused with a warning.
    const auto lines = m_system->log->lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), " WARN  - updatePropertyIfLinkChanged - Unable to update linked property: No "
                             "property registered with name: Telvane.Decoder.ThreadPoolSize\n");
    // The receiving side makes no lasting objects and offers one client per connection.
    EXPECT_EQ(m_system->log->lines().size(), 1u);
    EXPECT_THAT(extension->createComponents(&m_connection, 0), IsEmpty());
    for (unsigned bits : {1u, 3u}) {
        const auto objects = extension->createComponents(&m_connection, bits);
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0]->getId(), "VideoRemoteClient");
    }
    extension->addProtocolObjects({std::make_shared<NamedObject>("First")});
    EXPECT_EQ(m_system->log->lines().back(),
              " INFO  - VideoStreamExtension::addProtocolObjects - Initialized : First\n");
    for (const auto& line : m_system->log->lines()) {
        EXPECT_FALSE(std::regex_search(line, std::regex(R"(\d\d:\d\d|\d\d-\d\d)"))) << line;
    }

    extension->shutdown();
    EXPECT_FALSE(m_system->statistics->getChild("Video"));
    const std::size_t count = m_system->log->lines().size();
    extension->addProtocolObjects({std::make_shared<NamedObject>("Second")});
    EXPECT_EQ(m_system->log->lines().size(), count);
}

// The sending side's video source manager keeps its statistics (the cursor updater's among them)
// in the library's own node, not in the host's root.
TEST_F(ExtensionLibraryHostTest, TheSendingSidesStatisticsSitUnderTheVideoNode)
{
    Library library;
    const ExtensionFunctions f = library.load();
    f.createProperties(m_system.get(), 2);
    m_system->monitor = std::make_shared<ExtensionTesting::CountingLayoutMonitor>();
    std::unique_ptr<IExtension, void (*)(IExtension*)> extension(f.create(0), f.destroy);
    extension->initialize(m_system.get(), 2);
    const auto video = m_system->statistics->getChild("Video");
    ASSERT_TRUE(video);
    EXPECT_TRUE(video->getChild("CursorUpdater"));
    EXPECT_FALSE(m_system->statistics->getChild("CursorUpdater"));
    EXPECT_EQ(m_system->log->count(" INFO  - VideoStreamExtension::initialize - Initializing Video Source Manager\n"),
              1);
    extension->shutdown();
}

// Without the host's layout monitor the sending side has no video source manager: the reason
// reaches the host, after the line that says what was being built.
TEST_F(ExtensionLibraryHostTest, ASendingSideWithoutALayoutMonitorFailsToTheHost)
{
    Library library;
    const ExtensionFunctions f = library.load();
    f.createProperties(m_system.get(), 2);
    m_system->monitor.reset();
    std::unique_ptr<IExtension, void (*)(IExtension*)> extension(f.create(0), f.destroy);
    try {
        extension->initialize(m_system.get(), 2);
        ADD_FAILURE() << "initialized without a layout monitor";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("No valid layout monitor supplied"));
    }
    EXPECT_EQ(m_system->log->count(" INFO  - VideoStreamExtension::initialize - Initializing Video Source Manager\n"),
              1);
    for (const std::string& line : m_system->log->lines())
        EXPECT_EQ(line.find("No valid layout monitor"), std::string::npos) << "the host is told, not the log: " << line;
    extension->shutdown();
}

TEST_F(ExtensionLibraryHostTest, RefusesAHostWithoutSystemOrStatistics)
{
    Library library;
    const ExtensionFunctions f = library.load();
    std::unique_ptr<IExtension, void (*)(IExtension*)> extension(f.create(0), f.destroy);
    try {
        extension->initialize(nullptr, 1);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "VideoStreamExtension::initialize - Invalid system interface supplied");
    }
    m_system->statistics.reset();
    try {
        extension->initialize(m_system.get(), 1);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "VideoStreamExtension::initialize - Invalid statistics system supplied");
    }
    // Without a property system registration fails, and says so through the host's logger.
    m_system->props.reset();
    f.createProperties(m_system.get(), 1);
    EXPECT_EQ(m_system->log->count("ERROR - Kinetra::createProperties - Unable to create the video extension's "
                                   "properties: Kinetra::createProperties - Invalid property system supplied\n"),
              1);
}

// The program's own extension manager, over the program's own folder, where the build put the
// library; then the connect road's glue and a connect over a real sender.
TEST_F(ExtensionLibraryHostTest, TheProgramsExtensionManagerLoadsTheBuiltLibrary)
{
    // An older setting given on the command line carries over to its newer name.
    m_properties->addProperty(KinetraTesting::setting("Decoder.ThreadPoolSize", "0"), Utilities::IProperty::DEFAULT);
    m_properties->setPropertyValue("Decoder.ThreadPoolSize", "6", Utilities::IProperty::COMMANDLINE);
    auto system = std::make_shared<ExtensionTesting::FakeSystemInterface>(TELVANE_PROGRAM_FOLDER);
    system->props = m_properties;
    system->statistics = m_system->statistics;
    ExtensionManager manager(system, Cxx::EnumOptions<ExtensionMode>{ExtensionMode::Client}, true, {});
    manager.discoverProperties();
    manager.initializeExtensions();
    ASSERT_EQ(manager.getExtensions().size(), 1u);
    EXPECT_EQ(manager.getExtensions().front()->getId(), "Video Stream Extension");
    EXPECT_EQ(m_properties->getPropertyValue("Legacy.Video.AllowOverride"), "MediaStream");
    EXPECT_TRUE(system->statistics->getChild("Video"));
    const auto threads = m_properties->getProperty("Video.Decoders.Tavix.Threads");
    EXPECT_EQ(threads->getValue(), "6");
    EXPECT_EQ(threads->getSource(), Utilities::IProperty::COMMANDLINE);

    {
        const auto objects = manager.createObjects(&m_connection, 1);
        ASSERT_EQ(objects.size(), 1u);
        const auto& object = objects.begin()->second;
        EXPECT_EQ(object->getId(), "VideoRemoteClient");
        EXPECT_EQ(object->features(), 25u);
        LegacyProtocolAPI::initializeExtensions(m_loop->receiverSystem, objects);
        VideoAPI::initializeComponents(m_compositor, objects);
        auto* client = dynamic_cast<IRemoteClient*>(object.get());
        ASSERT_NE(client, nullptr);

        // Thrown inside the library, caught by its type here: without an H.264 decoder and without
        // an NC2 offer no generation applies.
        m_properties->setPropertyValue("Video.Decoders.FFMPEG.SupportCheck", "Off", Utilities::IProperty::CODE);
        m_router->capabilities = "enctype:H264gpu";
        EXPECT_THROW(client->connect(), Utilities::TransportProtocolMismatchException);

        // The settings allow MediaStream alone to take video over: DisplayStream refuses.
        m_router->capabilities = "enctype:NC2";
        EXPECT_EQ(client->connect(), ClientConnectResult::ConnectFailed);
        ASSERT_EQ(m_connection.issues().size(), 1u);
        EXPECT_EQ(m_connection.issues()[0].message,
                  "Failed to connect protocol [Display Stream Client] result = ConnectFailed");
        client->disconnect();
    }
    manager.shutdown();
    EXPECT_FALSE(system->statistics->getChild("Video"));
}

} // namespace
