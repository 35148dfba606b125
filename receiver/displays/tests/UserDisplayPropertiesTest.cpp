/*
 * Checks how named settings become display records, from the settings table through
 * createDisplaysFromUserProperties to the layout validation. Each test fills a new table, selects
 * the global names or those of one session, and compares the resulting map, which is keyed by the
 * display number as text. Reading and validating are separate steps: reading skips what it cannot
 * use and keeps odd but readable numbers, while validating throws on the first problem it meets.
 * The table is also registered as the global properties instance, so setup and teardown must stay
 * paired.
 */
#include "receiver/displays/UserDisplayProperties.h"

#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "utilities/Displays/DisplayUtilities.h"
#include "utilities/Log/testing/LogCapture.h"

#include "Properties/PropertiesGlobalAccessor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using OrvDisplayInt::DisplayProperties;
using Receiver::UserProperties;
using Utilities::IProperty;

// The layout goes through the real settings table: names are created on first assignment and
// selected by the same queries the display view uses.
class UserDisplayPropertiesTest : public ::testing::Test {
protected:
    // The environment is prepared before the table is constructed, and the table is registered
    // globally only once it exists. Each test gets its own table, so names created by one are not
    // seen by the next.
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        m_table = std::make_shared<UserProperties>();
        PropertiesGlobalAccessor::Initialize(m_table);
    }
    void TearDown() override { PropertiesGlobalAccessor::ClearInstance(); }

    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with the
    // settings made so far.
    void set(const std::vector<std::pair<std::string, std::string>>& settings)
    {
        for (const auto& [name, value] : settings) {
            ASSERT_TRUE(m_table->setProperty(name, value, IProperty::COMMANDLINE)) << name;
        }
    }

    std::shared_ptr<UserProperties> m_table;
};

TEST_F(UserDisplayPropertiesTest, GlobalLayoutBecomesActiveRecords)
{
    set({{"Telvane.Display.1.X", "0"},
         {"Telvane.Display.1.Width", "1280"},
         {"Telvane.Display.1.Height", "1024"},
         {"Telvane.Display.2.x", "1280"},
         {"Telvane.Display.2.WIDTH", "1024"},
         {"Telvane.Display.2.Height", "1280"},
         {"Telvane.Display.2.Orientation", "1"},
         {"Telvane.Display.2.RefreshRate", "60"},
         {"Telvane.Display.2.BitsPerPixel", "32"},
         {"Telvane.Display.2.MultiMode", "2"}});
    auto displays = Receiver::createDisplaysFromUserProperties(m_table->getDisplayProperties());
    // Only the numbers 1 and 2 count as displays; the inner nodes of the settings tree add none.
    ASSERT_EQ(displays.size(), 2u);
    const DisplayProperties& one = displays.at("1");
    EXPECT_TRUE(one.active);
    EXPECT_EQ(one.x, 0);
    // No Y was set for display 1, so the field still holds the record's default.
    EXPECT_EQ(one.y, 0);
    EXPECT_EQ(one.width, 1280);
    EXPECT_EQ(one.height, 1024);
    const DisplayProperties& two = displays.at("2");
    // The settings were written as "x" and "WIDTH", so this also shows that the case of a field
    // name does not matter.
    EXPECT_EQ(two.x, 1280);
    EXPECT_EQ(two.width, 1024);
    EXPECT_EQ(two.height, 1280);
    EXPECT_EQ(two.orientation, 1);
    EXPECT_EQ(two.refreshRate, 60);
    EXPECT_EQ(two.bitsPerPixel, 32);
    EXPECT_EQ(two.multiMode, 2);
    EXPECT_TRUE(OrvDisplayInt::DisplayUtilities::validateDisplayProperties(displays));
}

TEST_F(UserDisplayPropertiesTest, SessionLayoutIsKeptApartFromOtherSessions)
{
    set({{"Telvane.Session.1.Display.1.Width", "1920"},
         {"Telvane.Session.1.Display.1.Height", "1080"},
         {"Telvane.Session.2.Display.1.Width", "800"},
         {"Telvane.Session.2.Display.3.Width", "640"},
         {"Telvane.Display.1.Width", "1024"}});
    // Display 1 exists in both sessions and in the global layout, with widths 1920, 800 and 1024.
    // A mix-up between them would show in the width.
    const auto first = Receiver::createDisplaysFromUserProperties(m_table->getPerSessionDisplayProperties(1));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.at("1").width, 1920);
    EXPECT_EQ(first.at("1").height, 1080);

    const auto second = Receiver::createDisplaysFromUserProperties(m_table->getPerSessionDisplayProperties(2));
    // The numbers 1 and 3 leave a gap, which reading accepts.
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second.at("1").width, 800);
    EXPECT_EQ(second.at("3").width, 640);
}

TEST_F(UserDisplayPropertiesTest, HostileSettingsAreSkippedOrRefusedWithReasons)
{
    Utilities::Testing::LogCapture log;
    // The prefix has 18 characters, so the name has 318 and is over the limit of 256.
    const std::string longName = "Telvane.Display.1." + std::string(300, 'W');
    set({{"Telvane.Display.1.Width", "not a number"},
         {"Telvane.Display.1.Height", "99999999999999999999"},
         {"Telvane.Display.1.X", "0"},
         {"Telvane.Display.1.Y", "-0"},
         {"Telvane.Display.2.Width", "-1920"},
         {"Telvane.Display.2.Height", "1080"},
         {"Telvane.Display.4294967296.Width", "1"},
         {longName, "1"}});
    auto displays = Receiver::createDisplaysFromUserProperties(m_table->getDisplayProperties());

    // The unreadable values leave display 1 without a size; the position still made it a display.
    ASSERT_EQ(displays.count("1"), 1u);
    EXPECT_EQ(displays.at("1").width, 0);
    EXPECT_EQ(displays.at("1").height, 0);
    EXPECT_TRUE(log.anyLineHolds("Display setting Telvane.Display.1.Width is not an integer; ignored"));
    EXPECT_TRUE(log.anyLineHolds("Display setting Telvane.Display.1.Height is not an integer; ignored"));
    EXPECT_TRUE(log.anyLineHolds("exceeds the limit of 256; ignored"));
    // A negative number is still an integer, so reading keeps it and leaves the range to the
    // validation.
    EXPECT_EQ(displays.at("2").width, -1920);
    // The key stays text, so 4294967296, which is 2 to the power of 32, is neither cut to 32 bits
    // nor turned into 0.
    ASSERT_EQ(displays.count("4294967296"), 1u);
    // The settings tree's own node "Telvane.Display.4294967296" names no field and must not turn
    // into a display "429496729" (the pattern's any-character would eat the last digit).
    EXPECT_EQ(displays.size(), 3u);

    // The validation names one problem at a time, so the layout is repaired step by step to reach
    // the next message. FAIL returns from the test and does not throw, so the catch cannot swallow
    // it.
    try {
        OrvDisplayInt::DisplayUtilities::validateDisplayProperties(displays);
        FAIL() << "hostile layout accepted";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "Width must be greater than zero:\n1.Width=0");
    }
    displays.at("1").width = 1920;
    displays.at("1").height = 1080;
    try {
        OrvDisplayInt::DisplayUtilities::validateDisplayProperties(displays);
        FAIL() << "hostile layout accepted";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "Width must be greater than zero:\n2.Width=-1920");
    }
    // What remains is a valid display 1 and the oversized number. That record has no height
    // either, yet its ID is what gets reported.
    displays.erase("2");
    try {
        OrvDisplayInt::DisplayUtilities::validateDisplayProperties(displays);
        FAIL() << "hostile layout accepted";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid Display ID given:\n4294967296");
    }
}

TEST_F(UserDisplayPropertiesTest, NamesOutsideTheFamilyAndNullEntriesAreSkipped)
{
    set({{"Telvane.Display.1.Width", "1920"}});
    auto properties = m_table->getDisplayProperties();
    // The changes go into a local copy of the map, not into the table. The two entries below
    // borrow a property with a readable value, so only their names can be the reason for skipping
    // them.
    properties["Telvane.Display.2.Width"] = nullptr;
    properties["Telvane.Display.x.Width"] = properties.at("Telvane.Display.1.Width");
    // After the digit 3 nothing is left for the pattern's any-character, so this name does not
    // match at all.
    properties["Telvane.Display.3"] = properties.at("Telvane.Display.1.Width");
    const auto displays = Receiver::createDisplaysFromUserProperties(properties);
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays.at("1").width, 1920);
}

} // namespace
