// The key code map: the default table, the reverse index in step with the table through every
// update, and the override file, whose hostile forms leave the map as it was.

#include "receiver/channels/KeyboardCodeMap.h"

#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace {

using Utilities::Testing::LogCapture;

// Every code in the reverse index leads to a row that holds it, every code a row holds is there,
// and no two codes lead to one row.
void expectIndexAgrees(const KeyboardCodeMap& map)
{
    const auto table = map.getCurrentCodeMap();
    const auto reverse = map.getReverseIndex();
    std::set<int> rows;
    for (const auto& entry : reverse) {
        ASSERT_EQ(table.count(entry.second), 1u) << "code " << entry.first << " leads to missing row " << entry.second;
        EXPECT_EQ(table.at(entry.second).codes[map.getSystemType()], entry.first)
            << "code " << entry.first << " leads to row " << entry.second << " that no longer has it";
        EXPECT_TRUE(rows.insert(entry.second).second) << "two codes send remote index " << entry.second;
    }
    for (const auto& row : table) {
        const int code = row.second.codes[map.getSystemType()];
        if (code != -1) {
            EXPECT_EQ(reverse.count(code), 1u) << row.second.name << " code " << code << " is unreachable";
        }
    }
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/keymapXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string write(const std::string& name, const std::string& content)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string m_dir;
};

class KeyboardCodeMapColumns : public ::testing::TestWithParam<KeyboardCodeMap::SystemMaps> {};

TEST_P(KeyboardCodeMapColumns, EveryRowRoundTripsThroughTheReverseIndex)
{
    const KeyboardCodeMap map(GetParam());
    const auto table = map.getCurrentCodeMap();
    ASSERT_EQ(table.size(), 110u);
    for (const auto& row : table) {
        const int code = map.getSystemCode(row.first);
        EXPECT_EQ(code, row.second.codes[GetParam()]);
        if (code != -1) {
            EXPECT_EQ(map.getRemoteIndex(code), row.first) << row.second.name;
        }
        EXPECT_EQ(map.getSystemCode(row.second.name), code);
    }
    expectIndexAgrees(map);
}

INSTANTIATE_TEST_SUITE_P(Systems, KeyboardCodeMapColumns,
                         ::testing::Values(KeyboardCodeMap::WindowsScanCode, KeyboardCodeMap::X11KeyCode,
                                           KeyboardCodeMap::MacVirtualKey),
                         [](const auto& info) {
                             return std::string(info.param == KeyboardCodeMap::WindowsScanCode ? "Windows"
                                                : info.param == KeyboardCodeMap::X11KeyCode    ? "X11"
                                                                                               : "Mac");
                         });

TEST(KeyboardCodeMapTest, LookupsOfTheDefaultTable)
{
    KeyboardCodeMap map(KeyboardCodeMap::MacVirtualKey);
    EXPECT_EQ(map.getRemoteIndex(0), 27);
    EXPECT_EQ(map.getRemoteIndex(102), 104);
    EXPECT_EQ(map.getRemoteIndex(10), 101);
    EXPECT_EQ(map.getRemoteIndex(81), 107);
    EXPECT_EQ(map.getRemoteIndex(24), 90);
    EXPECT_EQ(map.getSystemCode("Key_A"), 0);
    EXPECT_EQ(map.getSystemCode("key_a"), -1);
    {
        LogCapture log(Utilities::Log::WARN);
        EXPECT_EQ(map.getSystemCode(103), -1);
        EXPECT_TRUE(log.lines().empty()) << "a key missing in a system is not unknown";
        EXPECT_EQ(map.getRemoteIndex(200), -1);
        EXPECT_EQ(map.getSystemCode(110), -1);
        EXPECT_EQ(log.linesWith("Unknown system key: 200").size(), 1u);
        EXPECT_EQ(log.linesWith("Unknown remote key: 110").size(), 1u);
    }
    map.switchSystemType(KeyboardCodeMap::WindowsScanCode);
    EXPECT_EQ(map.getRemoteIndex(13), 90);
    EXPECT_EQ(map.getSystemCode(6), 329);
    EXPECT_TRUE(map.isShiftNumpadKey(69));
    EXPECT_FALSE(map.isShiftNumpadKey(66));
    EXPECT_FALSE(map.isShiftNumpadKey(100));
    EXPECT_THROW(map.getCodeInfoForRemoteIndex(-5), std::out_of_range);
}

// The keypad's equals key is a key of its own in every system, apart from the main equals key.
TEST(KeyboardCodeMapTest, KeypadEqualsHasItsOwnCodes)
{
    const KeyboardCodeMap map(KeyboardCodeMap::X11KeyCode);
    const KeyCodeInfo keypad = map.getCodeInfoForRemoteIndex(107);
    EXPECT_EQ(keypad.name, "Key_NumEqual");
    EXPECT_EQ(keypad.codes[KeyboardCodeMap::WindowsScanCode], 0x59);
    EXPECT_EQ(keypad.codes[KeyboardCodeMap::X11KeyCode], 117 + 8) << "evdev KEY_KPEQUAL";
    EXPECT_EQ(keypad.codes[KeyboardCodeMap::MacVirtualKey], 81);
    EXPECT_EQ(map.getRemoteIndex(125), 107);
    EXPECT_EQ(map.getRemoteIndex(21), 90);
}

TEST(KeyboardCodeMapTest, AnUpdateTakesItsNewCodeAndLeavesTheOldCodesEntry)
{
    KeyboardCodeMap map(KeyboardCodeMap::MacVirtualKey);
    // Key_A takes Key_QuoteLeft's code: 50 now sends Key_A, and 0 still does.
    map.updateKeyMap(KeyCodeInfo{"Key_A", 27, {{30, 38, 50}}});
    EXPECT_EQ(map.getSystemCode(27), 50);
    EXPECT_EQ(map.getRemoteIndex(50), 27);
    EXPECT_EQ(map.getRemoteIndex(0), 27);
    // A new row takes the code it names from the row that had it.
    map.updateKeyMap(KeyCodeInfo{"Key_F13", 110, {{100, 191, 105}}});
    EXPECT_EQ(map.getRemoteIndex(105), 110);
    // Selecting the column again rebuilds the reverse index from the table: the lowest remote index
    // wins a shared code, and a code no row holds leads nowhere.
    map.switchSystemType(KeyboardCodeMap::MacVirtualKey);
    EXPECT_EQ(map.getRemoteIndex(50), 27);
    EXPECT_EQ(map.getRemoteIndex(105), 14);
    EXPECT_EQ(map.getRemoteIndex(0), -1);
    expectIndexAgrees(map);

    std::mt19937 random(7);
    for (int step = 0; step < 2000; ++step) {
        const int index = static_cast<int>(random() % 115);
        const int code = static_cast<int>(random() % 130) - 1;
        map.updateKeyMap(KeyCodeInfo{"Key_" + std::to_string(index), index, {{code, code, code}}});
        // Each update points its code at its row.
        if (code != -1) {
            EXPECT_EQ(map.getRemoteIndex(code), index);
        }
        if (step % 100 == 0) {
            map.switchSystemType(static_cast<KeyboardCodeMap::SystemMaps>(step / 100 % 3));
        }
    }
    map.switchSystemType(map.getSystemType());
    expectIndexAgrees(map);
}

class KeyboardCodeMapFileTest : public TempDir {};

TEST_F(KeyboardCodeMapFileTest, SaveThenLoadKeepsTheTable)
{
    KeyboardCodeMap map(KeyboardCodeMap::WindowsScanCode);
    const std::string path = m_dir + "/saved";
    ASSERT_TRUE(map.saveKeycodeMap(path));
    std::ifstream file(path);
    std::string first;
    std::getline(file, first);
    EXPECT_EQ(first, "{\"Key_Backspace\",0,14,22,51}");
    const auto before = map.getCurrentCodeMap();
    const auto reverse = map.getReverseIndex();
    EXPECT_TRUE(map.loadKeycodeMap(path));
    EXPECT_EQ(map.getCurrentCodeMap(), before);
    EXPECT_EQ(map.getReverseIndex(), reverse);
    EXPECT_FALSE(map.saveKeycodeMap(m_dir + "/no/such/folder/file"));
}

struct GoodFile {
    const char* name;
    const char* content;
    int code;
    int remoteIndex;
};

class KeyboardCodeMapGoodFiles : public TempDir, public ::testing::WithParamInterface<GoodFile> {};

TEST_P(KeyboardCodeMapGoodFiles, AppliesEveryLine)
{
    KeyboardCodeMap map(KeyboardCodeMap::MacVirtualKey);
    EXPECT_TRUE(map.loadKeycodeMap(write("override", GetParam().content)));
    EXPECT_EQ(map.getRemoteIndex(GetParam().code), GetParam().remoteIndex);
}

INSTANTIATE_TEST_SUITE_P(
    Files, KeyboardCodeMapGoodFiles,
    ::testing::Values(GoodFile{"quoted", "{\"Key_A\",27,30,38,50}\n", 50, 27},
                      GoodFile{"bare", "{Key_A 27 30 38 50}\n", 50, 27},
                      GoodFile{"carriageReturn", "{\"Key_A\",27,30,38,50}\r\n", 50, 27},
                      GoodFile{"noFinalLineFeed", "{\"Key_B\",28,48,56,11}\n{\"Key_A\",27,30,38,50}", 50, 27},
                      GoodFile{"newRow", "{\"Key_F13\",110,100,191,105}\n", 105, 110},
                      GoodFile{"movedKeysOldCode", "{\"Key_A\",27,30,38,50}\n", 0, 27},
                      GoodFile{"laterLineOfOneRowWins", "{\"Key_A\",27,30,38,50}\n{\"Key_Q\",27,16,24,12}\n", 12, 27},
                      GoodFile{"empty", "", 0, 27}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadFile {
    const char* name;
    std::string content;
    const char* logged;
    // Whether the good line in front of the bad one was read before the reading stopped.
    bool goodLineApplied;
};

class KeyboardCodeMapHostileFiles : public TempDir, public ::testing::WithParamInterface<BadFile> {};

TEST_P(KeyboardCodeMapHostileFiles, StopAtTheBadLineKeepingTheRowsAboveIt)
{
    KeyboardCodeMap map(KeyboardCodeMap::MacVirtualKey);
    LogCapture log(Utilities::Log::ERROR);
    const std::string path = write("override", GetParam().content);
    EXPECT_FALSE(map.loadKeycodeMap(path));
    EXPECT_EQ(map.getSystemCode(27), GetParam().goodLineApplied ? 50 : 0);
    // Nothing after the bad line is read.
    EXPECT_EQ(map.getSystemCode(28), 11);
    EXPECT_EQ(log.linesWith(GetParam().logged).size(), 1u) << ::testing::PrintToString(log.lines());
}

const std::string GOOD_LINE = "{\"Key_A\",27,30,38,50}\n";

INSTANTIATE_TEST_SUITE_P(
    Files, KeyboardCodeMapHostileFiles,
    ::testing::Values(
        BadFile{"blankLine", GOOD_LINE + "\n{\"Key_B\",28,48,56,12}\n", "Unable to parse string: ", true},
        BadFile{"sixPieces", GOOD_LINE + "{\"Key_B\",28,48,56,11,12}\n",
                "Unable to parse string: {\"Key_B\",28,48,56,11,12}", true},
        BadFile{"notANumber", GOOD_LINE + "{\"Key_A\",27,x,38,0}\n",
                "Error parsing codes for key Id: Key_A. Ignoring keycode map: ", true},
        BadFile{"beyond32Bits", GOOD_LINE + "{\"Key_A\",27,30,4294967296,0}\n", "Error parsing codes for key Id: Key_A",
                true},
        BadFile{"negativeRemoteIndex", GOOD_LINE + "{\"Key_Q\",-3,16,24,12}\n{\"Key_B\",28,48,56,12}\n",
                "remote index is outside 0 to 65535", true},
        BadFile{"hugeRemoteIndex", GOOD_LINE + "{\"Key_Q\",2000000000,16,24,12}\n",
                "remote index is outside 0 to 65535", true},
        BadFile{"codeBelowMinusOne", GOOD_LINE + "{\"Key_Q\",43,16,-7,12}\n", "a code is outside -1 to 65535", true},
        BadFile{"emptyName", GOOD_LINE + "{\"\",43,16,24,12}\n", "name is empty or longer than 64 bytes", true},
        BadFile{"longLine", GOOD_LINE + "{\"Key_" + std::string(300, 'Q') + "\",43,16,24,12}\n", "line 2: length",
                true},
        BadFile{"hugeFile", GOOD_LINE + std::string(300 * 1024, '\n'), "exceeds the limit of 262144 bytes", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardCodeMapFileTest, MissingFilesAndNonFilesLeaveTheMap)
{
    KeyboardCodeMap map(KeyboardCodeMap::MacVirtualKey);
    const auto before = map.getCurrentCodeMap();
    {
        LogCapture log(Utilities::Log::DEBUG);
        EXPECT_FALSE(map.loadKeycodeMap(m_dir + "/absent"));
        EXPECT_TRUE(log.lines().empty()) << "a missing override file is the usual case";
    }
    LogCapture log(Utilities::Log::ERROR);
    EXPECT_FALSE(map.loadKeycodeMap(m_dir));
    const std::string fifo = m_dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(map.loadKeycodeMap(fifo)) << "a pipe must be refused, not read until it ends";
    EXPECT_EQ(log.linesWith("is not a regular file").size(), 2u);
    EXPECT_EQ(map.getCurrentCodeMap(), before);
}

} // namespace
