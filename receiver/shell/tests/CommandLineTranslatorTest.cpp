/*
 * Feeds argument lists to a CommandLineParser that asks a CommandLineTranslator about each word,
 * and compares the settings that come out. The translator is built on a settings table and shared
 * with the parser, so a test can still question it after parsing. One suite checks names, values
 * and the connection file for the receiver's own options; the other checks that Qt's options yield
 * no setting and which words end up in the parser's list of rejected arguments.
 */
#include "receiver/shell/CommandLineTranslator.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/CommandLineParser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One command line and everything it must produce.
struct Case {
    // Becomes the test's suffix, so it must be unique in the table and made of letters and digits.
    const char* name;
    // Includes the program's own name in slot 0, which normally comes out as the
    // Telvane.Program.Path entry.
    std::vector<const char*> argv;
    // A sequence and not a map, because order and repeats count: "-version -ver -v" must give the
    // same entry three times.
    std::vector<std::pair<std::string, std::string>> expected;
    // Filled only when a bare argument ends in ".telvane". A file named through -config or through
    // a Telvane.Properties.ConfigFile= assignment gives the setting but leaves this empty.
    std::string connectionFile;
};

class CommandLineTranslatorTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTranslatorTest, TranslatesOptionsAndConnectionFiles)
{
    // Comes before the settings table is built, here and in the test of Qt's options below.
    SettingsTestEnvironment::prepare();
    auto table = std::make_shared<Receiver::UserProperties>();
    auto translator = std::make_shared<Receiver::CommandLineTranslator>(table);
    const auto& c = GetParam();
    // The vector has no closing null pointer as main's argv has, so the parser depends on the
    // count passed here.
    CommandLineParser parser(static_cast<std::uint32_t>(c.argv.size()), c.argv.data(), translator);
    std::vector<std::pair<std::string, std::string>> entries;
    // Words that give no setting add no entry at all: "--help --version -Help" leaves just the
    // path of slot 0. The connection file is read only after this loop has used up the arguments.
    while (parser.continueParsing()) {
        const ParseEntry entry = parser.parseNext();
        entries.emplace_back(entry.name, entry.value);
    }
    EXPECT_EQ(entries, c.expected);
    EXPECT_EQ(translator->connectionFile(), c.connectionFile);
}

// Values taken from following words come out in quotes, while a bare connection file or an
// assignment stays as typed: "-config a.telvane" gives "\"a.telvane\"", but "/tmp/b.telvane" gives
// itself. An option that needs a value does not swallow another option: in "-config -v" the first
// yields nothing and -v still counts. -directory gathers words up to the next option or an empty
// argument, so "a", "", "b" gives only "\"a\"", and with no words at all its value is "1". An
// alias in slot 0 is read as the option, not as the path.
const Case CASES[] = {
    {"version",
     {"/bin/telvane", "-v"},
     {{"Telvane.Program.Path", "/bin/telvane"}, {"Telvane.Program.Print.Version", "1"}},
     ""},
    {"config",
     {"/bin/telvane", "-config", "a.telvane"},
     {{"Telvane.Program.Path", "/bin/telvane"}, {"Telvane.Properties.ConfigFile", "\"a.telvane\""}},
     ""},
    {"bareConnectionFile",
     {"/bin/telvane", "/tmp/b.telvane"},
     {{"Telvane.Program.Path", "/bin/telvane"}, {"Telvane.Properties.ConfigFile", "/tmp/b.telvane"}},
     "/tmp/b.telvane"},
    {"directory",
     {"/bin/telvane", "-directory", "a", "b", "-nosplash"},
     {{"Telvane.Program.Path", "/bin/telvane"},
      {"Telvane.Program.DirectoryFiles", "\"a\" \"b\""},
      {"Telvane.Program.Splash.Enabled", "1"}},
     ""},
    {"missingArgument",
     {"/bin/telvane", "-enableIceAutomation", "-nosplash"},
     {{"Telvane.Program.Path", "/bin/telvane"}, {"Telvane.Program.Splash.Enabled", "1"}},
     ""},
    {"assignment",
     {"/bin/telvane", "Telvane.Log.Level=INFO"},
     {{"Telvane.Program.Path", "/bin/telvane"}, {"Telvane.Log.Level", "INFO"}},
     ""},
    // Every alias of the ten options.
    {"versionAliases",
     {"/bin/telvane", "-version", "-ver", "-v"},
     {{"Telvane.Program.Path", "/bin/telvane"},
      {"Telvane.Program.Print.Version", "1"},
      {"Telvane.Program.Print.Version", "1"},
      {"Telvane.Program.Print.Version", "1"}},
     ""},
    {"helpAliases",
     {"/bin/telvane", "-help", "-h", "-?"},
     {{"Telvane.Program.Path", "/bin/telvane"},
      {"Telvane.Program.Print.Help", "1"},
      {"Telvane.Program.Print.Help", "1"},
      {"Telvane.Program.Print.Help", "1"}},
     ""},
    // A second leading dash makes no alias: the word passes through unchanged.
    {"doubleDashIsNoAlias",
     {"/bin/telvane", "--help", "--version", "-Help"},
     {{"Telvane.Program.Path", "/bin/telvane"}},
     ""},
    {"comServerWords",
     {"/bin/telvane", "/RegServer", "-RegServer", "/UnRegServer", "-UnRegServer", "/Embedding", "-Embedding"},
     {{"Telvane.Program.Path", "/bin/telvane"},
      {"Telvane.Program.RegisterComServer", "1"},
      {"Telvane.Program.RegisterComServer", "1"},
      {"Telvane.Program.UnregisterComServer", "1"},
      {"Telvane.Program.UnregisterComServer", "1"},
      {"Telvane.Program.Automation.COM.Embed", "1"},
      {"Telvane.Program.Automation.COM.Embed", "1"}},
     ""},
    {"automation",
     {"/bin/telvane", "-enableIceAutomation", "/tmp/endpoint"},
     {{"Telvane.Program.Path", "/bin/telvane"}, {"Telvane.Program.Automation.Ice.ProxyFile", "\"/tmp/endpoint\""}},
     ""},
    {"automationLast", {"/bin/telvane", "-enableIceAutomation"}, {{"Telvane.Program.Path", "/bin/telvane"}}, ""},
    {"xim",
     {"/bin/telvane", "-enablexim"},
     {{"Telvane.Program.Path", "/bin/telvane"}, {"Telvane.Program.X11.EnableXIM", "1"}},
     ""},
    {"configWithoutFile",
     {"/bin/telvane", "-config", "-v"},
     {{"Telvane.Program.Path", "/bin/telvane"}, {"Telvane.Program.Print.Version", "1"}},
     ""},
    {"directoryAlone",
     {"/bin/telvane", "-directory"},
     {{"Telvane.Program.Path", "/bin/telvane"}, {"Telvane.Program.DirectoryFiles", "1"}},
     ""},
    {"directoryStopsAtEmptyArgument",
     {"/bin/telvane", "-directory", "a", "", "b"},
     {{"Telvane.Program.Path", "/bin/telvane"}, {"Telvane.Program.DirectoryFiles", "\"a\""}},
     ""},
    // Aliases are exact words.
    {"aliasInOtherCase", {"/bin/telvane", "-Version", "--v"}, {{"Telvane.Program.Path", "/bin/telvane"}}, ""},
    {"firstArgumentAlias", {"-v"}, {{"Telvane.Program.Print.Version", "1"}}, ""},
    // The ".telvane" rule wraps any argument that ends so.
    {"assignmentEndingTelvane",
     {"/bin/telvane", "Telvane.Log.Filename=x.telvane"},
     {{"Telvane.Program.Path", "/bin/telvane"}, {"Telvane.Properties.ConfigFile", "Telvane.Log.Filename=x.telvane"}},
     "Telvane.Log.Filename=x.telvane"},
    {"configKeyWithRootNotWrapped",
     {"/bin/telvane", "Telvane.Properties.ConfigFile=c.telvane"},
     {{"Telvane.Program.Path", "/bin/telvane"}, {"Telvane.Properties.ConfigFile", "c.telvane"}},
     ""},
    {"telvaneInTheMiddle", {"/bin/telvane", "a.telvane.txt"}, {{"Telvane.Program.Path", "/bin/telvane"}}, ""},
};

INSTANTIATE_TEST_SUITE_P(Options, CommandLineTranslatorTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Qt's own options, and the values of those that take one, are the program's Qt application's to
// read: they give no setting and are not reported, while a word nobody takes still is.
TEST(CommandLineQtOptionsTest, QtsOptionsAreLeftToQtAndOtherWordsAreStillReported)
{
    // The entry slot 0 gives, expected first in every case below.
    const std::string path = "Telvane.Program.Path";
    // An option that takes a value uses up the next word, whatever it looks like: after
    // -qwindowtitle, "Telvane.Log.Level=DEBUG" is a title and gives no entry. With "=" the value
    // is already joined and the next word is read afresh. When -platform is the last word there is
    // no value to take, and it is reported like an unknown word. Unlike the receiver's own
    // aliases, Qt's options are also accepted with two dashes.
    const struct {
        const char* name;
        std::vector<const char*> argv;
        // Names only; the values are covered by the suite above.
        std::vector<std::string> entries;
        // The beginnings of the expected reports: the word in its quotes, without the text that
        // may follow.
        std::vector<std::string> rejected;
    } cases[] = {
        {"platform", {"/bin/telvane", "-platform", "offscreen", "-frobnicate"}, {path}, {"\"-frobnicate\""}},
        {"doubleDash", {"/bin/telvane", "--platform", "offscreen", "--reverse"}, {path}, {}},
        {"flags", {"/bin/telvane", "-reverse", "-widgetcount", "-nograb"}, {path}, {}},
        {"joined", {"/bin/telvane", "-style=fusion", "-qmljsdebugger=port:1234", "-stylesheet", "a.qss"}, {path}, {}},
        {"valueLooksLikeASetting", {"/bin/telvane", "-qwindowtitle", "Telvane.Log.Level=DEBUG"}, {path}, {}},
        {"x11", {"/bin/telvane", "-display", ":7", "-geometry", "640x480", "-name", "r"}, {path}, {}},
        {"lastWithoutValue",
         {"/bin/telvane", "-nosplash", "-platform"},
         {path, "Telvane.Program.Splash.Enabled"},
         {"\"-platform\""}},
    };
    SettingsTestEnvironment::prepare();
    for (const auto& c : cases) {
        // New objects for each case, so that no entry or rejected word carries over to the next.
        auto table = std::make_shared<Receiver::UserProperties>();
        auto translator = std::make_shared<Receiver::CommandLineTranslator>(table);
        CommandLineParser parser(static_cast<std::uint32_t>(c.argv.size()), c.argv.data(), translator);
        std::vector<std::string> entries;
        while (parser.continueParsing()) {
            entries.push_back(parser.parseNext().name);
        }
        EXPECT_EQ(entries, c.entries) << c.name;
        // The sizes must agree before the loop below indexes both lists by the same i. A mismatch
        // ends the whole test, so later cases do not run.
        ASSERT_EQ(parser.rejectedArguments().size(), c.rejected.size()) << c.name;
        for (std::size_t i = 0; i < c.rejected.size(); ++i) {
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(parser.rejectedArguments()[i].rfind(c.rejected[i], 0), 0u) << c.name;
        }
    }
}

} // namespace
