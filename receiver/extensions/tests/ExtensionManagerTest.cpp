#include "receiver/extensions/ExtensionManager.h"

#include "receiver/connection/contract/testing/NullConnection.h"
#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/IExtension.h"
#include "receiver/extensions/testing/FakeSystemInterface.h"
#include "utilities/LibraryLoader/testing/ScratchFolder.h"
#include "utilities/Log/LogCacher.h"
#include "utilities/Log/testing/LogCapture.h"

#include <dlfcn.h>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using ExtensionTesting::FakeSystemInterface;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// An application folder in a scratch folder, with the test extensions copied into its
// "Extensions" folder where each test wants them, and the host's system interface over it.
class ExtensionManagerTest : public ::testing::Test {
protected:
    fs::path place(const char* library, const std::string& relative)
    {
        return m_scratch.place(library, fs::path("Extensions") / relative);
    }
    fs::path extensions() const { return m_scratch.path() / "Extensions"; }

    std::unique_ptr<ExtensionManager> makeManager(bool authenticate = true)
    {
        return std::make_unique<ExtensionManager>(m_system, Cxx::EnumOptions<ExtensionMode>{ExtensionMode::Client},
                                                  authenticate, std::vector<std::string>{});
    }

    static std::vector<std::string> idsOf(const ExtensionManager& manager)
    {
        std::vector<std::string> ids;
        for (const auto& extension : manager.getExtensions()) {
            ids.push_back(extension->getId());
        }
        return ids;
    }

    // Whether the library at path is mapped into the process now.
    static bool isOpen(const fs::path& path)
    {
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) {
            ::dlclose(handle);
        }
        return handle != nullptr;
    }

    Utilities::Testing::ScratchFolder m_scratch;
    std::shared_ptr<FakeSystemInterface> m_system = std::make_shared<FakeSystemInterface>(m_scratch.path().string());
    Utilities::Testing::LogCapture m_log;
};

TEST_F(ExtensionManagerTest, LoadsTheLibrariesAndSkipsEveryOneThatFails)
{
    place(TEST_EXTENSION_Alpha, "libAlpha.so");
    const fs::path beta = place(TEST_EXTENSION_Beta, "Sub/libBeta.dylib");
    const fs::path noEntry = place(TEST_EXTENSION_NoEntry, "libNoEntry.so");
    const fs::path incomplete = place(TEST_EXTENSION_Incomplete, "libIncomplete.so");
    const fs::path unresolved = place(TEST_EXTENSION_Unresolved, "libUnresolved.so");
    std::ofstream(extensions() / "libBroken.so") << "not a library";
    ::chmod((extensions() / "libBroken.so").c_str(), 0644);
    // Endings compare exactly, so neither of these is opened although both hold a library.
    place(TEST_EXTENSION_Twin, "libTwin.so.bak");
    place(TEST_EXTENSION_Twin, "libTwin.SO");

    auto manager = makeManager();
    manager->discoverProperties();
    manager->initializeExtensions();

    EXPECT_THAT(idsOf(*manager), ElementsAre("alpha-0", "alpha-1", "beta-0"));
    EXPECT_EQ(m_system->log->count("properties alpha bits=1"), 1);
    EXPECT_EQ(m_system->log->count("initialize alpha-0 bits=1"), 1);
    EXPECT_TRUE(m_log.anyLineHolds("Extension [beta] does not export any properties for discovery"));
    EXPECT_THAT(m_log.linesWith("[" + noEntry.string() + "]Failed to load function: LoadExtension"),
                ::testing::SizeIs(1));
    EXPECT_THAT(m_log.linesWith("[" + incomplete.string() +
                                "]ExtensionManager::openExtension - Extension did not properly fill out all "
                                "required functions"),
                ::testing::SizeIs(1));
    EXPECT_THAT(m_log.linesWith("[" + unresolved.string() + "]Failed to load library: "), ::testing::SizeIs(1));
    EXPECT_THAT(m_log.linesWith("libBroken.so]Failed to load library: "), ::testing::SizeIs(1));
    EXPECT_THAT(m_log.linesWith("libTwin"), IsEmpty());
    EXPECT_FALSE(isOpen(noEntry));
    EXPECT_FALSE(isOpen(incomplete));
    EXPECT_TRUE(isOpen(beta));
}

// A library in the Extensions folder that does not load, as the program meets it at start-up:
// the manager opens the folder while lines are held in the start-up cache, and the cache is
// replayed at the level the settings give (INFO by default).
struct BrokenLibraryCase {
    const char* name;
    const char* library; // the file copied in, or nullptr for the text below
    const char* text;    // the file's bytes when library is nullptr
    const char* reason;  // what the WARN line says after "[path]"
};

void PrintTo(const BrokenLibraryCase& c, std::ostream* out)
{
    *out << c.name;
}

class BrokenLibraryTest : public ExtensionManagerTest, public ::testing::WithParamInterface<BrokenLibraryCase> {
protected:
    void TearDown() override { Utilities::Singleton<Utilities::LogCacher>::destroy(); }
};

TEST_P(BrokenLibraryTest, IsDroppedWithItsReasonLoggedAtTheProgramsLevelAndTheOthersLoad)
{
    const BrokenLibraryCase& c = GetParam();
    place(TEST_EXTENSION_Alpha, "libAlpha.so");
    fs::path broken = extensions() / "libBroken.so";
    if (c.library != nullptr) {
        broken = place(c.library, "libBroken.so");
    } else {
        std::ofstream(broken) << c.text;
        ::chmod(broken.c_str(), 0644);
    }

    g_logger.setLevel(Utilities::Log::DEBUG);
    Utilities::Singleton<Utilities::LogCacher>::Instance();
    auto manager = makeManager();
    manager->discoverProperties();
    std::vector<std::string> replayed;
    {
        Utilities::Testing::LogCapture configured(Utilities::Log::INFO);
        Utilities::Singleton<Utilities::LogCacher>::Instance()->printCache();
        replayed = configured.linesWith("[" + broken.string() + "]");
    }
    ASSERT_THAT(replayed, ::testing::SizeIs(1));
    EXPECT_THAT(replayed[0], HasSubstr("WARN"));
    EXPECT_THAT(replayed[0], HasSubstr("[" + broken.string() + "]" + c.reason));
    EXPECT_FALSE(isOpen(broken));

    manager->initializeExtensions();
    EXPECT_THAT(idsOf(*manager), ElementsAre("alpha-0", "alpha-1"));
    EXPECT_EQ(m_system->log->count("initialize alpha-0 bits=1"), 1);
}

const BrokenLibraryCase kBrokenLibraries[] = {
    {"NotASharedObject", nullptr, "not a library", "Failed to load library: "},
    {"EmptyFile", nullptr, "", "Failed to load library: "},
    {"NoEntrySymbol", TEST_EXTENSION_NoEntry, nullptr, "Failed to load function: LoadExtension"},
    {"IncompleteTable", TEST_EXTENSION_Incomplete, nullptr,
     "ExtensionManager::openExtension - Extension did not properly fill out all required functions"},
    {"UnresolvedSymbol", TEST_EXTENSION_Unresolved, nullptr, "Failed to load library: "},
};

INSTANTIATE_TEST_SUITE_P(Files, BrokenLibraryTest, ::testing::ValuesIn(kBrokenLibraries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtensionManagerTest, AnExtensionOfAnotherApiVersionIsRefusedAndFreedByItsLibrary)
{
    // The library's four classes were built against 20.4.0.0, 20.4.9.1, 20.5.0.0 and 19.4.0.0:
    // only major and minor count.
    place(TEST_EXTENSION_Alpha, "libAlpha.so");
    auto manager = makeManager();
    manager->discoverProperties();
    manager->initializeExtensions();

    EXPECT_THAT(idsOf(*manager), ElementsAre("alpha-0", "alpha-1"));
    EXPECT_TRUE(m_log.anyLineHolds(
        "Refusing to load extension 'alpha-2' due to version mismatch: is '20.5.0.0', needed major minor: '20.4'"));
    EXPECT_TRUE(m_log.anyLineHolds(
        "Refusing to load extension 'alpha-3' due to version mismatch: is '19.4.0.0', needed major minor: '20.4'"));
    EXPECT_TRUE(m_log.anyLineHolds("Loaded extension alpha-1 [1.2.3.4]"));
    EXPECT_EQ(m_system->log->count("destroyed alpha-2"), 1);
    EXPECT_EQ(m_system->log->count("destroyed alpha-3"), 1);
    EXPECT_EQ(m_system->log->count("initialize alpha-2 bits=1"), 0);
}

struct PlacementCase {
    const char* name;
    const char* folder; // where libAlpha.so goes, inside Extensions
    mode_t folderMode;
    mode_t fileMode;
    bool authenticate;
    bool loaded;         // whether alpha's extensions are there afterwards
    const char* refusal; // part of the WARN line when refused
};

class ExtensionPlacementTest : public ExtensionManagerTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(ExtensionPlacementTest, OnlyLibrariesNobodyElseCouldHavePlacedAreOpened)
{
    const PlacementCase& c = GetParam();
    const fs::path alpha = place(TEST_EXTENSION_Alpha, std::string(c.folder) + "/libAlpha.so");
    place(TEST_EXTENSION_Beta, "libBeta.so");
    ::chmod(alpha.c_str(), c.fileMode);
    ::chmod(alpha.parent_path().c_str(), c.folderMode);

    auto manager = makeManager(c.authenticate);
    manager->initializeExtensions();

    if (c.loaded) {
        EXPECT_THAT(idsOf(*manager), ElementsAre("alpha-0", "alpha-1", "beta-0"));
        EXPECT_THAT(m_log.linesWith("Invalid signature"), IsEmpty());
    } else {
        // The refused library is skipped and the program goes on with the others.
        EXPECT_THAT(idsOf(*manager), ElementsAre("beta-0"));
        const auto lines = m_log.linesWith("[" + alpha.string() + "]Invalid signature: ");
        ASSERT_THAT(lines, ::testing::SizeIs(1));
        EXPECT_THAT(lines[0], HasSubstr("WARN"));
        EXPECT_THAT(lines[0], HasSubstr(c.refusal));
        EXPECT_FALSE(isOpen(alpha));
    }
}

const PlacementCase kPlacements[] = {
    {"OwnFolder", "Sub", 0755, 0644, true, true, ""},
    {"FolderWritableByOthers", "Shared", 0777, 0644, true, false, "Shared: writable by others (mode 0777)"},
    {"FolderWritableByGroup", "Shared", 0775, 0644, true, false, "Shared: writable by others (mode 0775)"},
    {"FileWritableByOthers", "Sub", 0755, 0666, true, false, "libAlpha.so: writable by others (mode 0666)"},
    {"NotAuthenticating", "Shared", 0777, 0666, false, true, ""},
};

INSTANTIATE_TEST_SUITE_P(Placements, ExtensionPlacementTest, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtensionManagerTest, ALibraryOutsideTheExtensionsFolderIsNotReachedThroughALink)
{
    const fs::path outside = m_scratch.place(TEST_EXTENSION_Alpha, "Elsewhere/libAlpha.so");
    m_scratch.makeFolders(extensions());
    fs::create_symlink(outside, extensions() / "libAlpha.so");

    auto manager = makeManager();
    manager->initializeExtensions();

    EXPECT_THAT(idsOf(*manager), IsEmpty());
    EXPECT_THAT(m_log.linesWith("lies outside the trusted folder"), ::testing::SizeIs(1));
}

TEST_F(ExtensionManagerTest, ObjectsForAConnectionAreKeyedByTheirUniqueIds)
{
    place(TEST_EXTENSION_Alpha, "libAlpha.so");
    place(TEST_EXTENSION_Beta, "libBeta.so");
    auto manager = makeManager();
    manager->initializeExtensions();

    NullConnection connection;
    const auto objects = manager->createObjects(&connection, 1);
    std::vector<std::string> names;
    for (const auto& [key, object] : objects) {
        EXPECT_EQ(key, object->uniqueId());
        EXPECT_EQ(key.size(), 36u);
        names.push_back(object->getId());
    }
    EXPECT_THAT(names, UnorderedElementsAre("alpha-0-object", "alpha-1-object", "beta-0-object"));
    EXPECT_TRUE(m_log.anyLineHolds("Adding alpha-0-object on to connection."));
}

TEST_F(ExtensionManagerTest, AConnectionsObjectsKeepTheirLibraryOpenPastShutdown)
{
    const fs::path beta = place(TEST_EXTENSION_Beta, "libBeta.so");
    auto manager = makeManager();
    manager->initializeExtensions();
    NullConnection connection;
    auto objects = manager->createObjects(&connection, 1);
    ASSERT_EQ(objects.size(), 1u);

    manager.reset();
    EXPECT_EQ(m_system->log->count("destroyed beta-0"), 1);
    EXPECT_TRUE(isOpen(beta));
    // The object's own code runs as it goes, and only then is the library closed.
    EXPECT_EQ(objects.begin()->second->getId(), "beta-0-object");
    objects.clear();
    EXPECT_FALSE(isOpen(beta));
}

TEST_F(ExtensionManagerTest, ShutdownTellsEveryExtensionAndClosesTheLibraries)
{
    const fs::path alpha = place(TEST_EXTENSION_Alpha, "libAlpha.so");
    m_system->monitor = std::make_shared<ExtensionTesting::CountingLayoutMonitor>();
    auto manager = makeManager();
    manager->discoverProperties();
    manager->initializeExtensions();
    // An extension held elsewhere keeps its library open after the manager let go.
    auto kept = manager->getExtensions().front();

    manager->shutdown();
    EXPECT_EQ(m_system->log->count("shutdown alpha-0"), 1);
    EXPECT_EQ(m_system->log->count("shutdown alpha-1"), 1);
    EXPECT_EQ(m_system->log->clearCount, 1);
    EXPECT_EQ(m_system->monitor->clearCount, 1);
    EXPECT_THAT(idsOf(*manager), IsEmpty());
    EXPECT_EQ(m_system->log->count("destroyed alpha-1"), 1);
    EXPECT_TRUE(isOpen(alpha));

    kept.reset();
    EXPECT_EQ(m_system->log->count("destroyed alpha-0"), 1);
    EXPECT_FALSE(isOpen(alpha));
}

TEST_F(ExtensionManagerTest, ASecondInitialisationIsRefused)
{
    place(TEST_EXTENSION_Alpha, "libAlpha.so");
    auto manager = makeManager();
    manager->initializeExtensions();
    manager->initializeExtensions();

    EXPECT_THAT(idsOf(*manager), ElementsAre("alpha-0", "alpha-1"));
    EXPECT_EQ(m_system->log->count("initialize alpha-0 bits=1"), 1);
    EXPECT_TRUE(m_log.anyLineHolds("the second initialisation is refused"));
}

TEST_F(ExtensionManagerTest, TwoLibrariesWithOneIdKeepOnlyOne)
{
    const fs::path alpha = place(TEST_EXTENSION_Alpha, "libAlpha.so");
    const fs::path twin = place(TEST_EXTENSION_Twin, "libTwin.so");
    auto manager = makeManager();
    manager->initializeExtensions();

    // The walk's order is the file system's, so either may be the one kept; the other is closed.
    const auto ids = idsOf(*manager);
    if (isOpen(alpha)) {
        EXPECT_THAT(ids, ElementsAre("alpha-0", "alpha-1"));
        EXPECT_FALSE(isOpen(twin));
    } else {
        EXPECT_THAT(ids, ElementsAre("alpha-0"));
        EXPECT_TRUE(isOpen(twin));
    }
}

TEST_F(ExtensionManagerTest, WithoutAnExtensionsFolderNothingIsLoadedAndNothingRefused)
{
    auto manager = makeManager();
    manager->discoverProperties();
    manager->initializeExtensions();
    NullConnection connection;
    EXPECT_THAT(manager->createObjects(&connection, 1), IsEmpty());
    EXPECT_THAT(m_log.linesWith("Extensions"), IsEmpty());
    EXPECT_THAT(m_log.linesWith("Invalid signature"), IsEmpty());
}

TEST_F(ExtensionManagerTest, AnExpiredSystemInterfaceIsRefused)
{
    std::weak_ptr<ISystemInterface> gone;
    try {
        ExtensionManager manager(gone, {ExtensionMode::Client}, true, {});
        FAIL() << "made a manager without a system interface";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "ExtensionManager::loadExtensions - a non-null system interface must be provided.");
    }
}

TEST_F(ExtensionManagerTest, NamesKeepOnlyLibrariesOfThatStem)
{
    place(TEST_EXTENSION_Alpha, "libAlpha.so");
    place(TEST_EXTENSION_Beta, "libBeta.so");
    ExtensionManager manager(m_system, {ExtensionMode::Client}, true, {"libBeta"});
    manager.initializeExtensions();
    EXPECT_THAT(idsOf(manager), ElementsAre("beta-0"));
}

} // namespace
