#include "receiver/ui/receiver/UserArchiveParser.h"
#include "receiver/ui/receiver/UserArchiveSaveTracker.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/testing/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>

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
    EXPECT_EQ(archive().value("Telvane.RecentSenders").toString(), "host1");
    property->setValue("host2", IProperty::USER_INTERACTION);
    EXPECT_EQ(archive().value("Telvane.RecentSenders").toString(), "host2");
    EXPECT_EQ(log.linesWith("was saved to the users archive").size(), 2u);

    archive().remove("Telvane.RecentSenders");
    property->setValue("host2", IProperty::USER_INTERACTION);
    property->setMutable(false, IProperty::CODE);
    EXPECT_FALSE(archive().contains("Telvane.RecentSenders"));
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
