#include "receiver/shell/DirectoryException.h"
#include "receiver/shell/PropertySources.h"
#include "receiver/shell/X11FileDirectory.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>

using Utilities::Testing::LogCapture;
using namespace std::string_literals;

namespace {

// The platform directory with a chosen login name and a dialog that counts its openings and
// cancels.
class TestDirectory : public Receiver::X11FileDirectory {
public:
    explicit TestDirectory(std::string login) : m_login(std::move(login)) {}
    ~TestDirectory() override = default;

    int dialogs = 0;

protected:
    std::string loginName() const override { return m_login; }
    QString chooseDirectoryFile() override
    {
        ++dialogs;
        return QString();
    }

private:
    std::string m_login;
};

class DirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        m_folder = SettingsTestEnvironment::makeScratchFolder();
        m_table = Receiver::initializePropertiesSystem();
    }
    void TearDown() override { PropertiesGlobalAccessor::ClearInstance(); }

    void useFile(const std::string& text)
    {
        const std::string path = m_folder + "/directory.txt";
        std::ofstream(path, std::ios::binary) << text;
        m_table->setPropertyValue("Directory", path, Utilities::IProperty::USER_CONFIG);
    }

    std::string m_folder;
    std::shared_ptr<Receiver::UserProperties> m_table;
};

struct LookupCase {
    const char* name;
    std::string file;
    const char* login;
    std::vector<std::string> hosts; // empty: the user is not found
};

class DirectoryLookupTest : public DirectoryTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(DirectoryLookupTest, FindsTheFirstLineOfTheUser)
{
    const LookupCase& c = GetParam();
    useFile(c.file);
    TestDirectory directory(c.login);
    if (c.hosts.empty()) {
        EXPECT_THROW(directory.getHostNames(), DirectoryException::LookupUserNameException);
    } else {
        EXPECT_EQ(directory.getHostNames(), c.hosts);
    }
    EXPECT_EQ(directory.dialogs, 0);
}

const std::string LONG_HOST(999 - std::string("ANY jsmith ").size(), 'h');

const LookupCase LOOKUPS[] = {
    {"plain", "ANY jsmith host1 host2\n", "jsmith", {"host1", "host2"}},
    {"loginInOtherCase", "ANY jsmith host1 host2\n", "JSmith", {"host1", "host2"}},
    {"loginWithBlank", "ANY jsmith host1\n", "j smith", {"host1"}},
    {"whiteSpaceRuns", "  ANY \t jsmith\thost1   host2  \r\n", "jsmith", {"host1", "host2"}},
    {"comment", "#ANY jsmith host1\n", "jsmith", {}},
    {"noHosts", "ANY jsmith\n", "jsmith", {}},
    {"otherUser", "ANY other host1\n", "jsmith", {}},
    {"quotedHost", "ANY jsmith \"my host\" host3\n", "jsmith", {"my host", "host3"}},
    {"quotedFirst", "\"MY DOMAIN\" jsmith host1\n", "jsmith", {"host1"}},
    {"firstLineWins", "ANY jsmith first\nANY jsmith second\n", "jsmith", {"first"}},
    {"textEndsAtNul", "ANY jsmith host1\0 evil\n"s, "jsmith", {"host1"}},
    {"lastLineWithoutNewline", "ANY jsmith host1", "jsmith", {"host1"}},
    {"lineOf999Bytes", "ANY jsmith " + LONG_HOST + "\n", "jsmith", {LONG_HOST}},
    // Read in pieces, the tail of this line would be an entry of its own.
    {"longLineIsOneLine", std::string(999, 'x') + " ANY jsmith evil\nANY jsmith good\n", "jsmith", {"good"}},
    {"longLineAtTheEnd", std::string(999, 'x') + " ANY jsmith evil", "jsmith", {}},
};

INSTANTIATE_TEST_SUITE_P(Files, DirectoryLookupTest, ::testing::ValuesIn(LOOKUPS),
                         [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST_F(DirectoryTest, ALongLineIsLoggedWithItsNumberAndTheLimit)
{
    useFile("ANY a b\n" + std::string(5000, 'y') + "\n");
    TestDirectory directory("jsmith");
    LogCapture log(Utilities::Log::DEBUG);
    EXPECT_THROW(directory.getHostNames(), DirectoryException::LookupUserNameException);
    EXPECT_TRUE(log.anyLineHolds("line 2 of the directory file is longer than 999 bytes"));
    EXPECT_TRUE(log.anyLineHolds("Unable to find UNIX-DOMAIN\\JSMITH or machines in directory!"));
}

TEST_F(DirectoryTest, AMissingFileAsksOnceAndACancelEndsInFindDirectory)
{
    m_table->setPropertyValue("Directory", m_folder + "/absent.txt", Utilities::IProperty::USER_CONFIG);
    TestDirectory directory("jsmith");
    EXPECT_THROW(directory.getHostNames(), DirectoryException::FindDirectoryException);
    EXPECT_EQ(directory.dialogs, 1);
}

TEST_F(DirectoryTest, AnUnknownUserIsLookupUserName)
{
    useFile("ANY jsmith host1\n");
    TestDirectory directory("");
    LogCapture log(Utilities::Log::DEBUG);
    EXPECT_THROW(directory.getHostNames(), DirectoryException::LookupUserNameException);
    EXPECT_TRUE(log.anyLineHolds("error while getting name of currently logged in user"));
}

TEST_F(DirectoryTest, SetDirectoryKeepsTheFirstPath)
{
    TestDirectory directory("jsmith");
    directory.setDirectory({"a.txt", "b.txt"});
    EXPECT_EQ(directory.getDirectory(), "a.txt");
    directory.setDirectory({});
    EXPECT_EQ(directory.dialogs, 1);
    EXPECT_EQ(directory.getDirectory(), "a.txt");
}

} // namespace
