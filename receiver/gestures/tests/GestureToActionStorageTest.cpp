#include "receiver/gestures/GestureToActionStorage.h"
#include "receiver/gestures/testing/GestureFiles.h"

#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/testing/ProcessScratchFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace Receiver {
namespace {

const char* const kHeader = "<?xml version=\"1.0\"?>\n<GestureToActionConfig>\n";

using Testing::readAll;
using Testing::writeAll;

class GestureToActionStorageTest : public ::testing::Test {
protected:
    GestureToActionStorageTest() : m_folder("gestures") { m_storage.setConfigFilePath(m_folder.path()); }

    std::string filePath() const { return m_storage.configFilePath().string(); }

    // The file's collections, or the exception's text when the read fails.
    std::string readText(const std::string& document)
    {
        writeAll(filePath(), document);
        try {
            m_storage.readConfigFile(m_gestures, m_actions, m_mappings);
            return "";
        } catch (const Utilities::Exception& error) {
            return error.what();
        }
    }

    static std::string document(const std::string& gestures, const std::string& actions, const std::string& mappings)
    {
        return std::string(kHeader) + "<GestureList>" + gestures + "</GestureList><ActionList>" + actions +
               "</ActionList><GestureToActionMappingList>" + mappings +
               "</GestureToActionMappingList></GestureToActionConfig>";
    }

    static std::string action(const std::string& name, const std::string& sticky, const std::string& events)
    {
        return "<Action><Name>" + name + "</Name><IsToggleable>" + sticky + "</IsToggleable><EventSequence>" + events +
               "</EventSequence></Action>";
    }

    Utilities::Testing::ProcessScratchFolder m_folder;
    GestureToActionStorage m_storage;
    GestureList m_gestures;
    ActionList m_actions;
    MappingTable m_mappings;
};

GestureList sampleGestures()
{
    return {{"1-Finger Tap", "Tap", 1}};
}

ActionList sampleActions()
{
    Action action;
    action.Name = "Copy";
    action.IsToggleable = true;
    action.EventSequence = {{0x1d, "Down"}, {0x2e, "Down"}};
    return {action};
}

TEST_F(GestureToActionStorageTest, WritesTheDocumentByteForByte)
{
    ASSERT_TRUE(m_storage.writeConfigFile(sampleGestures(), sampleActions(), {{"1-Finger Tap", "Copy"}}));
    const std::string expected = std::string(kHeader) + "\t<GestureList>\n"
                                                        "\t\t<Gesture NumberOfFingers=\"1\">\n"
                                                        "\t\t\t<Name>1-Finger Tap</Name>\n"
                                                        "\t\t\t<Type>Tap</Type>\n"
                                                        "\t\t</Gesture>\n"
                                                        "\t</GestureList>\n"
                                                        "\t<ActionList>\n"
                                                        "\t\t<Action>\n"
                                                        "\t\t\t<Name>Copy</Name>\n"
                                                        "\t\t\t<IsToggleable>1</IsToggleable>\n"
                                                        "\t\t\t<EventSequence>\n"
                                                        "\t\t\t\t<Event Key=\"0x1d\" State=\"Down\"></Event>\n"
                                                        "\t\t\t\t<Event Key=\"0x2e\" State=\"Down\"></Event>\n"
                                                        "\t\t\t</EventSequence>\n"
                                                        "\t\t</Action>\n"
                                                        "\t</ActionList>\n"
                                                        "\t<GestureToActionMappingList>\n"
                                                        "\t\t<GestureToActionMapping>\n"
                                                        "\t\t\t<GestureName>1-Finger Tap</GestureName>\n"
                                                        "\t\t\t<ActionName>Copy</ActionName>\n"
                                                        "\t\t</GestureToActionMapping>\n"
                                                        "\t</GestureToActionMappingList>\n"
                                                        "</GestureToActionConfig>\n";
    EXPECT_EQ(readAll(filePath()), expected);
    EXPECT_FALSE(std::filesystem::exists(filePath() + ".tmp"));
}

TEST_F(GestureToActionStorageTest, EmptyCollectionsWriteNineLines)
{
    ASSERT_TRUE(m_storage.writeConfigFile({}, {}, {}));
    EXPECT_EQ(readAll(filePath()), std::string(kHeader) +
                                       "\t<GestureList>\n\t</GestureList>\n"
                                       "\t<ActionList>\n\t</ActionList>\n"
                                       "\t<GestureToActionMappingList>\n\t</GestureToActionMappingList>\n"
                                       "</GestureToActionConfig>\n");
}

TEST_F(GestureToActionStorageTest, EveryRecordKindRoundTrips)
{
    GestureList gestures = {{"1-Finger Tap", "Tap", 1}, {"A&B <x> \"q\" 'y'", "Swipe", 3}};
    ActionList actions = sampleActions();
    Action other;
    other.Name = "Odd & <Keys>";
    other.EventSequence = {{-1, "Up"}, {INT32_MIN, "Down"}, {INT32_MAX, "held \"long\""}, {0, ""}};
    actions.push_back(other);
    Action silent;
    silent.Name = "Silent";
    actions.push_back(silent);
    const MappingTable mappings = {{"1-Finger Tap", "Copy"}, {"A&B <x> \"q\" 'y'", "Odd & <Keys>"}};

    ASSERT_TRUE(m_storage.writeConfigFile(gestures, actions, mappings));
    const std::string first = readAll(filePath());
    EXPECT_NE(first.find("<Name>Odd &amp; &lt;Keys&gt;</Name>"), std::string::npos);
    EXPECT_NE(first.find("Key=\"0xffffffff\""), std::string::npos);

    m_storage.readConfigFile(m_gestures, m_actions, m_mappings);
    ASSERT_EQ(m_gestures.size(), gestures.size());
    auto g = m_gestures.begin();
    for (const Gesture& expected : gestures) {
        EXPECT_EQ(g->Name, expected.Name);
        EXPECT_EQ(g->Type, expected.Type);
        EXPECT_EQ(g->NumberOfFingers, expected.NumberOfFingers);
        ++g;
    }
    // Negative codes are written as their two's complement and read back held at the largest
    // value; everything else survives.
    ActionList readBack = actions;
    for (Action& action : readBack)
        for (Event& event : action.EventSequence)
            if (event.Key < 0)
                event.Key = INT32_MAX;
    EXPECT_EQ(m_actions, readBack);
    EXPECT_EQ(m_mappings, mappings);

    ASSERT_TRUE(m_storage.writeConfigFile(m_gestures, m_actions, m_mappings));
    const std::string second = readAll(filePath());
    EXPECT_EQ(second.find("Key=\"0xffffffff\""), std::string::npos);
    m_storage.readConfigFile(m_gestures, m_actions, m_mappings);
    EXPECT_EQ(m_actions, readBack);
}

TEST_F(GestureToActionStorageTest, ReaderTable)
{
    const std::string gesture = "<Gesture NumberOfFingers=\"1\"><Name>G</Name><Type>Tap</Type></Gesture>";
    struct Case {
        const char* name;
        std::string document;
        std::string error; // the start of the exception's text; empty for a good read
        std::string errorEnd;
    };
    const std::string badPath = "Receiver::GestureToActionStorage::populateListsFromPropertyTree - error parsing "
                                "the XML file. Bad path exception:";
    const std::string badData = "Receiver::GestureToActionStorage::populateListsFromPropertyTree - error parsing "
                                "the XML file. Bad data exception: ";
    const Case cases[] = {
        {"comment between gestures", document(gesture + "<!-- note -->" + gesture, "", ""), "", ""},
        {"no Action EventSequence", document("", "<Action><Name>A</Name><IsToggleable>1</IsToggleable></Action>", ""),
         badPath, "No such node (EventSequence)"},
        {"toggleable yes", document("", action("A", "yes", ""), ""), badData, ". Wrong value: yes"},
        {"fingers 2.5", document("<Gesture NumberOfFingers=\"2.5\"><Name>G</Name><Type>T</Type></Gesture>", "", ""),
         badData, ". Wrong value: 2.5"},
        {"no Type", document("<Gesture NumberOfFingers=\"1\"><Name>G</Name></Gesture>", "", ""), badPath,
         "No such node (Type)"},
        {"no fingers", document("<Gesture><Name>G</Name><Type>T</Type></Gesture>", "", ""), badPath,
         "No such node (<xmlattr>.NumberOfFingers)"},
        {"no ActionName",
         document(gesture, action("A", "1", ""),
                  "<GestureToActionMapping><GestureName>G</GestureName></GestureToActionMapping>"),
         badPath, "No such node (ActionName)"},
        {"no mapping list", std::string(kHeader) + "<GestureList/><ActionList/></GestureToActionConfig>", badPath,
         "No such node (GestureToActionConfig.GestureToActionMappingList)"},
        {"wrong document element", "<Other/>", badPath, "No such node (GestureToActionConfig.GestureList)"},
        {"malformed", "<GestureToActionConfig>\n<GestureList>\n</ActionList>",
         "Receiver::GestureToActionStorage::readConfigFile - could not parse the config file. ", ". Line: 3"},
    };
    for (const Case& c : cases) {
        Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
        const std::string text = readText(c.document);
        // A missing element is the caller's to report: the storage writes no line for it.
        if (c.error == badPath) {
            EXPECT_TRUE(log.lines().empty()) << c.name;
        }
        if (c.error.empty()) {
            EXPECT_EQ(text, "") << c.name;
            continue;
        }
        EXPECT_EQ(text.compare(0, c.error.size(), c.error), 0) << c.name << ": " << text;
        ASSERT_GE(text.size(), c.errorEnd.size()) << c.name;
        EXPECT_EQ(text.substr(text.size() - c.errorEnd.size()), c.errorEnd) << c.name << ": " << text;
    }
}

TEST_F(GestureToActionStorageTest, ReaderValuesTable)
{
    const std::string text = readText(document(
        "<Gesture NumberOfFingers=\" 2 \"><Name>A</Name><Type>Tap</Type></Gesture><!-- c -->"
        "<Gesture NumberOfFingers=\"1\"><Name>B</Name><Type>Tap</Type></Gesture>",
        action("A", "true",
               "<Event State=\"Down\"/><Event Key=\"1D\"/><Event Key=\"0xffffffff\" State=\"x\"/>"
               "<Event Key=\"0x1ffffffff\"/><Event Key=\"junk\"/>") +
            action("B", "false", "") + action("C", "0", "<!-- none -->"),
        "<GestureToActionMapping><GestureName>A</GestureName><ActionName>B</ActionName></GestureToActionMapping>"
        "<GestureToActionMapping><GestureName>A</GestureName><ActionName>C</ActionName></GestureToActionMapping>"));
    ASSERT_EQ(text, "");
    ASSERT_EQ(m_gestures.size(), 2u);
    EXPECT_EQ(m_gestures.front().NumberOfFingers, 2);
    EXPECT_EQ(m_gestures.back().Name, "B");
    ASSERT_EQ(m_actions.size(), 3u);
    const Action& first = m_actions.front();
    EXPECT_TRUE(first.IsToggleable);
    const std::list<Event> expected = {{0, "Down"}, {29, ""}, {INT32_MAX, "x"}, {INT32_MAX, ""}, {0, ""}};
    ASSERT_EQ(first.EventSequence.size(), expected.size());
    auto e = first.EventSequence.begin();
    for (const Event& want : expected) {
        EXPECT_EQ(e->Key, want.Key);
        EXPECT_EQ(e->State, want.State);
        ++e;
    }
    EXPECT_FALSE(std::next(m_actions.begin())->IsToggleable);
    EXPECT_TRUE(m_actions.back().EventSequence.empty());
    EXPECT_EQ(m_mappings, (MappingTable{{"A", "B"}}));
}

TEST_F(GestureToActionStorageTest, FailedReadKeepsTheCollectionsAndSaysWhy)
{
    ASSERT_EQ(readText(document("<Gesture NumberOfFingers=\"1\"><Name>G</Name><Type>T</Type></Gesture>",
                                action("A", "1", ""), "")),
              "");
    Utilities::Testing::LogCapture log;
    // The action list is broken after a good gesture list: nothing may be half replaced.
    EXPECT_NE(readText(document("<Gesture NumberOfFingers=\"4\"><Name>X</Name><Type>T</Type></Gesture>",
                                action("B", "maybe", ""), "")),
              "");
    ASSERT_EQ(m_gestures.size(), 1u);
    EXPECT_EQ(m_gestures.front().Name, "G");
    ASSERT_EQ(m_actions.size(), 1u);
    EXPECT_EQ(m_actions.front().Name, "A");
    EXPECT_TRUE(log.anyLineHolds("Wrong value: maybe"));

    // A missing element says which in the exception alone.
    log.clear();
    const std::string missing = readText(document("", "<Action><Name>A</Name></Action>", ""));
    EXPECT_NE(missing.find("No such node (IsToggleable)"), std::string::npos) << missing;
    EXPECT_FALSE(log.anyLineHolds("No such node (IsToggleable)"));
    EXPECT_EQ(m_gestures.front().Name, "G");
}

TEST_F(GestureToActionStorageTest, MissingFileIsReportedWithItsPath)
{
    Utilities::Testing::LogCapture log;
    std::filesystem::remove(filePath());
    try {
        m_storage.readConfigFile(m_gestures, m_actions, m_mappings);
        FAIL() << "read of a missing file succeeded";
    } catch (const Utilities::Exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Receiver::GestureToActionStorage::readConfigFile - XML config file not found at " + filePath());
    }
    EXPECT_TRUE(log.anyLineHolds("ERROR"));
}

TEST_F(GestureToActionStorageTest, WriteFailuresAreReportedAndKeepTheOldFile)
{
    Utilities::Testing::LogCapture log;
    GestureToActionStorage elsewhere;
    elsewhere.setConfigFilePath(m_folder.path() + "/missing/folder");
    EXPECT_FALSE(elsewhere.writeConfigFile(sampleGestures(), {}, {}));
    EXPECT_TRUE(log.anyLineHolds("Could not write XML config file: " + elsewhere.configFilePath().string()));

    ASSERT_TRUE(m_storage.writeConfigFile(sampleGestures(), {}, {}));
    const std::string before = readAll(filePath());
    // A folder in the way of the rename makes the replacement fail after the new text was written.
    std::filesystem::remove(filePath());
    std::filesystem::create_directory(filePath());
    EXPECT_FALSE(m_storage.writeConfigFile({}, sampleActions(), {}));
    EXPECT_FALSE(std::filesystem::exists(filePath() + ".tmp"));
    std::filesystem::remove(filePath());
    writeAll(filePath(), before);
}

struct RefusedFile {
    const char* name;
    // Puts something other than a configuration the reader may take at the path.
    void (*make)(const std::string& path);
    const char* reason;
};

std::string nested(int depth)
{
    std::string text = kHeader;
    for (int i = 0; i < depth; ++i) {
        text += "<GestureList>";
    }
    return text;
}

const RefusedFile REFUSED_FILES[] = {
    {"nestedTenThousandDeep", [](const std::string& p) { writeAll(p, nested(10000)); }, "nests elements deeper"},
    {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "is not a regular file"},
    {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is not a regular file"},
    {"linkToDevice", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
     "is not a regular file"},
    {"overTheBound",
     [](const std::string& p) {
         writeAll(p, std::string(kHeader) + "<!--" + std::string(GestureToActionStorage::MAX_CONFIG_FILE_BYTES, ' ') +
                         "-->");
     },
     "over the limit of"},
};

TEST_F(GestureToActionStorageTest, FilesThatAreNoConfigurationAreRefusedAndTheCollectionsKept)
{
    for (const RefusedFile& c : REFUSED_FILES) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(readText(document("<Gesture NumberOfFingers=\"1\"><Name>G</Name><Type>T</Type></Gesture>",
                                    action("A", "1", ""), "")),
                  "");
        std::filesystem::remove(filePath());
        c.make(filePath());
        Utilities::Testing::LogCapture log;
        try {
            m_storage.readConfigFile(m_gestures, m_actions, m_mappings);
            ADD_FAILURE() << "the read succeeded";
        } catch (const Utilities::Exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
        EXPECT_TRUE(log.anyLineHolds(c.reason));
        ASSERT_EQ(m_gestures.size(), 1u);
        EXPECT_EQ(m_gestures.front().Name, "G");
        ASSERT_EQ(m_actions.size(), 1u);
        std::filesystem::remove(filePath());
    }
}

TEST_F(GestureToActionStorageTest, ADeepButBoundedDocumentStillReads)
{
    std::string comments;
    for (int i = 0; i < 2000; ++i) {
        comments += "<!-- <GestureList> --><Unused a=\"<x>\"/>";
    }
    EXPECT_EQ(
        readText(document(comments + "<Gesture NumberOfFingers=\"1\"><Name>G</Name><Type>T</Type></Gesture>", "", "")),
        "");
    ASSERT_EQ(m_gestures.size(), 1u);
}

TEST_F(GestureToActionStorageTest, ControlCharactersInNamesSurviveAWriteAndARead)
{
    const std::string name = std::string("a\0b", 3) + "\x01\x1f\x7f\tc\nd";
    ASSERT_EQ(readText(document("<Gesture NumberOfFingers=\"1\"><Name>a&#0;b</Name><Type>T</Type></Gesture>", "", "")),
              "");
    const GestureList gestures = {{name, "T", 1}, m_gestures.front()};
    ASSERT_TRUE(m_storage.writeConfigFile(gestures, sampleActions(), {{name, "Copy"}}));
    EXPECT_EQ(readAll(filePath()).find('\0'), std::string::npos);
    m_gestures.clear();
    m_storage.readConfigFile(m_gestures, m_actions, m_mappings);
    ASSERT_EQ(m_gestures.size(), 2u);
    EXPECT_EQ(m_gestures.front().Name, name);
    EXPECT_EQ(m_gestures.back().Name, gestures.back().Name);
    EXPECT_EQ(m_mappings, (MappingTable{{name, "Copy"}}));
}

TEST(GestureToActionStorageHex, ConversionTable)
{
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case reads[] = {{"0x1d", 29},
                          {"1D", 29},
                          {"  0x2E", 46},
                          {"", 0},
                          {"zz", 0},
                          {"0x0", 0},
                          {"0xffffffff", INT32_MAX},
                          {"0x80000000", INT32_MAX},
                          {"0x7fffffff", INT32_MAX},
                          {"0x100000000", INT32_MAX},
                          {"-0x1", -1},
                          {"-0x100000000", INT32_MIN}};
    for (const Case& c : reads) {
        EXPECT_EQ(GestureToActionStorage::convertHexStringToInt(c.text), c.value) << c.text;
    }
    EXPECT_EQ(GestureToActionStorage::convertIntToHexString(0), "0x0");
    EXPECT_EQ(GestureToActionStorage::convertIntToHexString(29), "0x1d");
    EXPECT_EQ(GestureToActionStorage::convertIntToHexString(-1), "0xffffffff");
    for (std::int32_t value : {0, 1, 29, INT32_MAX}) {
        EXPECT_EQ(GestureToActionStorage::convertHexStringToInt(GestureToActionStorage::convertIntToHexString(value)),
                  value);
    }
    // A negative code is written as its two's complement and reads back as the largest value.
    for (std::int32_t value : {-1, INT32_MIN, -123456}) {
        EXPECT_EQ(GestureToActionStorage::convertHexStringToInt(GestureToActionStorage::convertIntToHexString(value)),
                  INT32_MAX);
    }
    EXPECT_EQ(GestureToActionStorage::tabs(3), "\t\t\t");
    EXPECT_EQ(GestureToActionStorage::tabs(0), "");
}

} // namespace
} // namespace Receiver
