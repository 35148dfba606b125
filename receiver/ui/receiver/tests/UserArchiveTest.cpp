#include "receiver/ui/receiver/UserArchiveParser.h"
#include "receiver/ui/receiver/UserArchiveSaveTracker.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/testing/LogCapture.h"
#include "utilities/CxxConvert.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Receiver::UserProperties;
using Utilities::IProperty;

namespace {

std::map<std::string, std::string> drain(UserArchiveParser& parser)
{
    std::map<std::string, std::string> entries;
    while (parser.continueParsing()) {
        const ParseEntry entry = parser.parseNext();
        entries[entry.name] = entry.value;
    }
    return entries;
}

QSettings& archive()
{
    static QSettings settings(QSettings::UserScope, "Tavix", "telvane");
    return settings;
}

// The value of a key as the archive file on disk holds it, read past Qt's in-process settings
// cache; empty when the file lacks the key.
std::optional<std::string> storedValue(const std::string& key)
{
    QFile file(SettingsTestEnvironment::archiveFile());
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const std::string prefix = key + "=";
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(prefix.c_str())) {
            return line.mid(static_cast<int>(prefix.size())).toStdString();
        }
    }
    return std::nullopt;
}

void writeRaw(const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(SettingsTestEnvironment::archiveFile()).path());
    QFile file(SettingsTestEnvironment::archiveFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class UserArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { SettingsTestEnvironment::prepare(); }
};

// Under the common umask 002 Qt would make the organisation's folder group-writable, and the
// known-senders store beside the archive would be refused from then on.
TEST_F(UserArchiveTest, TheArchiveFolderIsMadeForTheUserAlone)
{
    const QString folder = QFileInfo(SettingsTestEnvironment::archiveFile()).path();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const mode_t saved = ::umask(002);
    {
        UserArchiveParser parser("Tavix", "telvane");
        UserProperties table;
        auto property = table.getQProperty("RecentSenders");
        property->initialSaveTracker();
        property->setValue("host1", IProperty::USER_INTERACTION);
    }
    ::umask(saved);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(storedValue("Telvane.RecentSenders"), "host1");
}

TEST_F(UserArchiveTest, AnEmptyArchiveGivesNoEntries)
{
    UserArchiveParser parser("Tavix", "telvane");
    EXPECT_FALSE(parser.continueParsing());
}

TEST_F(UserArchiveTest, KeysAreTrimmedValuesKeptWholeAndOtherTypesReadAsText)
{
    archive().setValue(" Telvane.RecentSenders ", QString("  a=b # c  "));
    archive().setValue("Telvane.ImageCodec.Quality", 80);
    archive().setValue("Telvane.List", QStringList{"x", "y"});
    archive().sync();
    UserArchiveParser parser("Tavix", "telvane");
    EXPECT_EQ(parser.source(), IProperty::ARCHIVE);
    const auto entries = drain(parser);
    EXPECT_EQ(entries.at("Telvane.RecentSenders"), "  a=b # c  ");
    EXPECT_EQ(entries.at("Telvane.ImageCodec.Quality"), "80");
    EXPECT_EQ(entries.at("Telvane.List"), "");
}

TEST_F(UserArchiveTest, TheTrackerWritesEachChangeAndNothingForNoChangeOrMutability)
{
    UserProperties table;
    auto property = table.getQProperty("RecentSenders");
    property->initialSaveTracker();
    LogCapture log(Utilities::Log::DEBUG);
    property->setValue("host1", IProperty::USER_INTERACTION);
    EXPECT_EQ(storedValue("Telvane.RecentSenders"), "host1");
    property->setValue("host2", IProperty::USER_INTERACTION);
    EXPECT_EQ(storedValue("Telvane.RecentSenders"), "host2");
    EXPECT_EQ(log.linesWith("was saved to the users archive").size(), 2u);

    archive().remove("Telvane.RecentSenders");
    archive().sync();
    ASSERT_EQ(storedValue("Telvane.RecentSenders"), std::nullopt);
    property->setValue("host2", IProperty::USER_INTERACTION);
    property->setMutable(false, IProperty::CODE);
    EXPECT_EQ(storedValue("Telvane.RecentSenders"), std::nullopt);
}

// A value for this run only (the command line, a property or connection file) is not the user's
// choice and leaves the archive as it was; the user's, the program's and automation's changes
// are kept.
TEST_F(UserArchiveTest, TheTrackerKeepsOnlyChangesMeantToLast)
{
    const struct {
        IProperty::Source source;
        bool kept;
    } table[] = {
        {IProperty::COMMANDLINE, false},     {IProperty::USER_CONFIG, false},  {IProperty::ADMIN_CONFIG, false},
        {IProperty::USER_INTERACTION, true}, {IProperty::AUTOMATIONAPI, true}, {IProperty::CODE, true},
        {IProperty::DEFAULT, true},
    };
    for (const auto& row : table) {
        const std::string source = Cxx::getParser<IProperty::Source>().toString(row.source);
        SCOPED_TRACE(source);
        archive().setValue("Telvane.Log.Level", "ERROR");
        archive().sync();
        UserProperties settings;
        auto property = settings.getQProperty("Log.Level");
        property->initialSaveTracker();
        property->setValue("WARN", row.source);
        EXPECT_EQ(storedValue("Telvane.Log.Level"), row.kept ? "WARN" : "ERROR");
    }
}

// The automation interface's threads and the UI thread change one saved setting at once; the file
// ends with the value the property ended with, without waiting for an event loop.
TEST_F(UserArchiveTest, ChangesFromSeveralThreadsLeaveTheFileWithTheLastValue)
{
    UserProperties table;
    auto property = table.getQProperty("RecentSenders");
    property->initialSaveTracker();
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([&property, t] {
            for (int i = 0; i < 30; ++i) {
                property->setValue("t" + std::to_string(t) + "-" + std::to_string(i), IProperty::USER_INTERACTION);
            }
        });
    }
    for (int i = 0; i < 30; ++i) {
        property->setValue("ui-" + std::to_string(i), IProperty::USER_INTERACTION);
    }
    for (auto& writer : writers) {
        writer.join();
    }
    // No event is served: every write must already be in the file.
    EXPECT_EQ(storedValue("Telvane.RecentSenders"), property->getValue());
}

TEST_F(UserArchiveTest, TheSaveLineNeverShowsASecret)
{
    UserArchiveSaveTracker tracker("Tavix", "telvane", "Telvane.Proxy.Password");
    LogCapture log(Utilities::Log::DEBUG);
    tracker.propertyChanged("hunter2");
    ASSERT_EQ(log.linesWith("was saved").size(), 1u);
    EXPECT_FALSE(log.anyLineHolds("hunter2"));
}

TEST_F(UserArchiveTest, RemovePropertiesDeletesListedKeysOnly)
{
    archive().setValue("Telvane.A", "1");
    archive().setValue("Telvane.B", "2");
    archive().sync();
    UserArchiveParser parser("Tavix", "telvane");
    parser.removeProperties({"Telvane.A", "Telvane.Missing"});
    EXPECT_FALSE(archive().contains("Telvane.A"));
    EXPECT_EQ(archive().value("Telvane.B").toString(), "2");
}

TEST_F(UserArchiveTest, AMalformedArchiveIsReportedKeptAsideAndIgnored)
{
    const char raw[] = "[General\nTelvane.RecentSenders=evil\n\xff\xfe\x00garbage";
    const QByteArray bytes(raw, sizeof(raw) - 1);
    writeRaw(bytes);
    LogCapture log(Utilities::Log::DEBUG);
    UserArchiveParser parser("Tavix", "telvane");
    EXPECT_FALSE(parser.continueParsing());
    EXPECT_EQ(log.linesWith("ERROR").size(), 1u);
    EXPECT_TRUE(log.anyLineHolds("is malformed"));
    QFile backup(SettingsTestEnvironment::archiveFile() + ".corrupt");
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), bytes);
}

TEST_F(UserArchiveTest, AnUnreadableArchiveIsReportedAndIgnored)
{
    QFile::remove(SettingsTestEnvironment::archiveFile());
    ASSERT_TRUE(QDir().mkpath(SettingsTestEnvironment::archiveFile()));
    {
        LogCapture log(Utilities::Log::DEBUG);
        UserArchiveParser parser("Tavix", "telvane");
        EXPECT_FALSE(parser.continueParsing());
        EXPECT_TRUE(log.anyLineHolds("cannot be read"));
    }
    QDir(SettingsTestEnvironment::archiveFile()).removeRecursively();
}

} // namespace
