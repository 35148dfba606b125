#include "Properties/BasicCommandLineTranslator.h"
#include "Properties/CommandLineParser.h"
#include "Properties/ConfigFileParser.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/LogCapture.h"

#include "utilities/Cxx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using Utilities::IProperty;
using Utilities::PropertiesSystem;

namespace {

// Opens the grammar to the tests.
class LineParser : public PropertyParser {
public:
    using PropertyParser::addParsedProperty;
    using PropertyParser::parseEntry;
    using PropertyParser::parseProperty;
    IProperty::Source source() const override { return IProperty::OTHER; }
};

std::vector<std::string> drain(IPropertyParser& parser)
{
    std::vector<std::string> out;
    while (parser.continueParsing()) {
        const ParseEntry entry = parser.parseNext();
        out.push_back(entry.name + "|" + entry.value);
    }
    return out;
}

struct LineCase {
    const char* name;
    std::string line;
    std::vector<std::string> expected; // "name|value"
    bool illFormed;
};
void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.name;
}

class LineGrammarTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineGrammarTest, GivesTheEntryOrReportsTheLine)
{
    LogCapture log;
    LineParser parser;
    EXPECT_EQ(parser.parseEntry(GetParam().line), !GetParam().illFormed);
    EXPECT_EQ(drain(parser), GetParam().expected);
    EXPECT_EQ(log.linesWith("Unable to parse property line because it was ill-formed. Line: ").size(),
              GetParam().illFormed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineGrammarTest,
    ::testing::Values(
        LineCase{"Empty", "", {}, false}, LineCase{"Comment", "# a=b", {}, false},
        LineCase{"IndentedComment", "   #a=b", {}, false},
        LineCase{"TabBeforeHashIsNoComment", "\t#a=b", {"\t#a|b"}, false},
        LineCase{"Plain", "Telvane.K=v", {"Telvane.K|v"}, false},
        LineCase{"BlanksAround", "  a  =  b  ", {"a|b"}, false}, LineCase{"EqualsInValue", "a=b=c", {"a|b=c"}, false},
        LineCase{"EmptyValue", "a=", {"a|"}, false}, LineCase{"EmptyValueWithBlanks", "a =   ", {"a|"}, false},
        LineCase{"NoEquals", "abc", {}, true}, LineCase{"BlanksOnly", "   ", {}, true},
        LineCase{"LeadingEquals", "=x", {}, true}, LineCase{"LeadingEqualsThenAssignment", "=x=y", {"x|y"}, false},
        LineCase{"DoubleLeadingEquals", "==x", {}, true},
        LineCase{"DoubleLeadingEqualsThenAssignment", "==x=y=z", {"x|y=z"}, false},
        LineCase{"EqualsOnly", "===", {}, true}, LineCase{"BlankName", "= =x", {"|x"}, false},
        LineCase{"HashInValue", "a=b # not a comment", {"a|b # not a comment"}, false},
        LineCase{"OneDashDropped", "-a=b", {"a|b"}, false}, LineCase{"SecondDashStays", "--a=b", {"-a|b"}, false},
        LineCase{"DashOnly", "-", {}, true}, LineCase{"QuotesStay", "a=\"x y\"", {"a|\"x y\""}, false},
        LineCase{"TrailingCarriageReturn", "a=b\r", {"a|b"}, false},
        LineCase{"CarriageReturnThenName", "a=b\rc=d", {}, true},
        LineCase{"CarriageReturnThenText", "a=b\rc", {"a|b"}, false}, LineCase{"LineFeedThenName", "a=\nb=c", {}, true},
        LineCase{"LineFeedInName", "a\nb=c", {"a\nb|c"}, false},
        LineCase{"InvalidUtf8KeptAsBytes", "Telvane.K=\xff\xfe\xc3", {"Telvane.K|\xff\xfe\xc3"}, false},
        LineCase{"NulInValue", std::string("a=b\0c", 5), {std::string("a|b\0c", 5)}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The grammar is written by hand; on short lines it must give exactly what repeatedly searching
// the regular expression "([^=]+)=(.+)*" gives, taking the line only for a single match.
TEST(LineGrammarOracleTest, AgreesWithTheRegularExpressionOnShortLines)
{
    const std::string alphabet = "ab =\r\n-#";
    std::mt19937 random(20261215);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 10);
        for (int i = 0; i < length; ++i) {
            text += alphabet[random() % alphabet.size()];
        }
        const auto groups = Cxx::search(text, "([^=]+)=(.+)*");
        std::vector<std::string> expected;
        if (groups.size() == 2) {
            expected.push_back(Cxx::trim(groups[0]) + "|" + Cxx::trim(groups[1]));
        }
        LineParser parser;
        EXPECT_EQ(parser.parseProperty(text), groups.size() == 2) << '"' << text << '"';
        EXPECT_EQ(drain(parser), expected) << '"' << text << '"';
    }
}

TEST(PropertyParserTest, ReadingPastTheEndFailsAndAddingStartsOver)
{
    LineParser parser;
    EXPECT_FALSE(parser.continueParsing());
    parser.parseEntry("a=1");
    parser.parseEntry("a=2");
    EXPECT_EQ(parser.parseNext().value, "1");
    parser.addParsedProperty(ParseEntry{"b", "3"});
    EXPECT_EQ(drain(parser), (std::vector<std::string>{"a|1", "a|2", "b|3"}));
    try {
        parser.parseNext();
        FAIL();
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "No more properties to parse");
    }
}

TEST(PropertyParserTest, IllFormedSecretLineIsMaskedInTheLog)
{
    LogCapture log;
    LineParser parser;
    parser.parseEntry("Telvane.Login.Password=hunter2\rTelvane.X=1");
    parser.parseEntry("Telvane.Login.Password hunter2");
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    }
    EXPECT_TRUE(log.anyLineHolds("Line: Telvane.Login.Password=********"));
}

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "telvane-props-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string write(const std::string& content)
    {
        const std::string path = (m_dir / ("f" + std::to_string(m_count++) + ".cfg")).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::shared_ptr<ConfigFileParser> parse(const std::string& content)
    {
        return std::make_shared<ConfigFileParser>(std::make_shared<FileReader>(write(content)),
                                                  IProperty::ADMIN_CONFIG);
    }

    fs::path m_dir;
    int m_count = 0;
};

struct FileCase {
    const char* name;
    std::string content;
    std::vector<std::string> expected;
};
void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConfigFileTableTest : public ConfigFileTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ConfigFileTableTest, YieldsTheEntriesInFileOrder)
{
    auto parser = parse(GetParam().content);
    EXPECT_EQ(parser->source(), IProperty::ADMIN_CONFIG);
    EXPECT_EQ(drain(*parser), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ConfigFileTableTest,
                         ::testing::Values(FileCase{"Empty", "", {}},
                                           FileCase{"CommentsOnly", "# one\n  # two\n#three=3\n", {}},
                                           FileCase{"BlankLines", "\n\n   \na=1\n\n", {"a|1"}},
                                           FileCase{"CrLf", "a=1\r\nb = two words \r\n", {"a|1", "b|two words"}},
                                           FileCase{"NoFinalLineFeed", "a=1\nb=2", {"a|1", "b|2"}},
                                           FileCase{"Duplicates", "a=1\na=2\n", {"a|1", "a|2"}},
                                           FileCase{"EqualsAndQuotes", "k=\"x=y\"\n", {"k|\"x=y\""}},
                                           FileCase{"LoneCarriageReturns", "a=1\rb=2\r", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigFileTest, MissingFileGivesNoEntriesAndNoError)
{
    LogCapture log;
    const auto reader = std::make_shared<FileReader>((m_dir / "absent.cfg").string());
    EXPECT_FALSE(reader->isOpen());
    std::string line = "stale";
    EXPECT_FALSE(reader->readLine(line));
    EXPECT_EQ(line, "");
    ConfigFileParser parser(reader, IProperty::USER_CONFIG);
    EXPECT_FALSE(parser.continueParsing());
    EXPECT_EQ(parser.source(), IProperty::USER_CONFIG);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_THROW(ConfigFileParser(nullptr, IProperty::USER_CONFIG), Utilities::Exception);
}

TEST_F(ConfigFileTest, MegabyteLinesParseWithoutTroubleInEitherForm)
{
    const std::string big(1 << 20, 'x');
    const std::string equalsRun(1 << 20, '=');
    const auto parser = parse("Telvane.Big=" + big + "\n" + big + "\n" + equalsRun + "\nk=" + big + "=" + big + "\n");
    const auto first = parser->parseNext();
    EXPECT_EQ(first.name, "Telvane.Big");
    EXPECT_EQ(first.value, big);
    const auto second = parser->parseNext();
    EXPECT_EQ(second.name, "k");
    EXPECT_EQ(second.value.size(), 2 * big.size() + 1);
    EXPECT_FALSE(parser->continueParsing());
    EXPECT_EQ(parser->rejectedLines(), (std::vector<std::size_t>{2, 3}));
}

TEST_F(ConfigFileTest, OneBadLineIsReportedByNumberAndEveryGoodLineApplies)
{
    PropertiesSystem system("Telvane");
    for (const char* name : {"A", "B", "C", "D"}) {
        PropertyInfo info;
        info.name = name;
        info.value = "0";
        system.registerProperty(info, IProperty::DEFAULT);
    }
    LogCapture log(Utilities::Log::WARN);
    const auto parser = parse("# admin file\nTelvane.A=1\nTelvane.B 2\n\nTelvane.C=3\r\nTelvane.D=\xff\n");
    system.parseProperties(parser);
    EXPECT_EQ(system.getPropertyValue("A"), "1");
    EXPECT_EQ(system.getPropertyValue("B"), "0");
    EXPECT_EQ(system.getPropertyValue("C"), "3");
    EXPECT_EQ(system.getPropertyValue("D"), "\xff");
    EXPECT_EQ(system.getProperty("C")->getSource(), IProperty::ADMIN_CONFIG);
    EXPECT_EQ(parser->rejectedLines(), std::vector<std::size_t>{3});
    const auto warnings = log.linesWith("WARN  - ");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings.front().find("Ignoring ill-formed line 3 of "), std::string::npos) << warnings.front();
}

class CommandLineTest : public ::testing::Test {
protected:
    CommandLineTest()
    {
        m_translator->addCommandLineEntry(CommandLineEntry{"Connect.Host", "none", {"-host", "--host"}, 1});
        m_translator->addCommandLineEntry(CommandLineEntry{"Telvane.Flag.Verbose", "0", {"-v"}, 0});
        m_translator->addCommandLineEntry(CommandLineEntry{"Files", "", {"-files"}, -1});
        m_translator->addCommandLineEntry(CommandLineEntry{"Pair", "", {"-pair"}, 2});
    }

    std::shared_ptr<PropertiesSystem> m_system = std::make_shared<PropertiesSystem>("Telvane");
    std::shared_ptr<BasicCommandLineTranslator> m_translator = std::make_shared<BasicCommandLineTranslator>(m_system);
};

struct ArgvCase {
    const char* name;
    std::vector<std::string> argv;
    std::vector<std::string> expected;
    std::size_t warnings;
};
void PrintTo(const ArgvCase& c, std::ostream* out)
{
    *out << c.name;
}

class CommandLineTableTest : public CommandLineTest, public ::testing::WithParamInterface<ArgvCase> {};

TEST_P(CommandLineTableTest, TranslatesOptionsIntoEntries)
{
    LogCapture log;
    std::vector<const char*> argv;
    for (const auto& arg : GetParam().argv) {
        argv.push_back(arg.c_str());
    }
    CommandLineParser parser(static_cast<std::uint32_t>(argv.size()), argv.data(), m_translator);
    EXPECT_EQ(parser.source(), IProperty::COMMANDLINE);
    std::vector<std::string> expected{"Telvane.Program.Path|/app/telvane"};
    expected.insert(expected.end(), GetParam().expected.begin(), GetParam().expected.end());
    EXPECT_EQ(drain(parser), expected);
    EXPECT_EQ(log.linesWith("Failed to parse an option on the command line: ").size(), GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Argv, CommandLineTableTest,
    ::testing::Values(
        ArgvCase{"PathAlone", {"/app/telvane"}, {}, 0},
        ArgvCase{"Flag", {"/app/telvane", "-v"}, {"Telvane.Flag.Verbose|1"}, 0},
        ArgvCase{"OneArgument", {"/app/telvane", "--host", "h1"}, {"Telvane.Connect.Host|\"h1\""}, 0},
        ArgvCase{"MissingArgumentThenOption", {"/app/telvane", "-host", "-v"}, {"Telvane.Flag.Verbose|1"}, 1},
        ArgvCase{"MissingArgumentAtEnd", {"/app/telvane", "-host"}, {}, 1},
        ArgvCase{"ListWithoutArguments", {"/app/telvane", "-files"}, {"Telvane.Files|1"}, 0},
        ArgvCase{"ListEndsAtOption",
                 {"/app/telvane", "-files", "a b", "c", "-v"},
                 {"Telvane.Files|\"a b\" \"c\"", "Telvane.Flag.Verbose|1"},
                 0},
        ArgvCase{"ListEndsAtAssignment",
                 {"/app/telvane", "-files", "a", "Telvane.X=1"},
                 {"Telvane.Files|\"a\"", "Telvane.X|1"},
                 0},
        ArgvCase{"ListStopsAtEmptyArgument", {"/app/telvane", "-files", "", "x"}, {"Telvane.Files|1"}, 0},
        ArgvCase{"Assignment", {"/app/telvane", "Telvane.Network.Port=5"}, {"Telvane.Network.Port|5"}, 0},
        ArgvCase{"DashedAssignment", {"/app/telvane", "-Telvane.Network.Port=5"}, {"Telvane.Network.Port|5"}, 0},
        ArgvCase{"BareArgument", {"/app/telvane", "bare"}, {}, 0},
        ArgvCase{"TooFewForPair", {"/app/telvane", "-pair", "a"}, {}, 1},
        ArgvCase{"TooFewForPairKeepsConsumed", {"/app/telvane", "-pair", "x=1", "-v"}, {"Telvane.Flag.Verbose|1"}, 1},
        ArgvCase{"Pair", {"/app/telvane", "-pair", "a", "b", "c=d"}, {"Telvane.Pair|\"a\" \"b\"", "c|d"}, 0},
        ArgvCase{"AliasIsCaseSensitive", {"/app/telvane", "-V"}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// What the program cannot use is kept, named, for the person who typed it, and logged at WARN:
// unknown words, double-dash words and their arguments, and options missing their argument.
TEST_F(CommandLineTest, SkippedArgumentsAreNamedAndLoggedAtWarn)
{
    LogCapture log(Utilities::Log::WARN);
    const char* argv[] = {"/app/telvane", "-frobnicate", "--connect", "HOST", "Telvane.X=1", "-v", "-host"};
    CommandLineParser parser(7, argv, m_translator);
    EXPECT_EQ(parser.rejectedArguments(),
              (std::vector<std::string>{
                  "\"-frobnicate\" is neither an option nor a name=value setting",
                  "\"--connect\" is neither an option nor a name=value setting",
                  "\"HOST\" is neither an option nor a name=value setting",
                  "\"-host\": Not enough parameters to finishing parsing [-host] off the command line"}));
    EXPECT_EQ(log.linesWith("Ignoring the command-line argument \"").size(), 3u);
    EXPECT_EQ(drain(parser),
              (std::vector<std::string>{"Telvane.Program.Path|/app/telvane", "Telvane.X|1", "Telvane.Flag.Verbose|1"}));
}

TEST_F(CommandLineTest, RowsRegisterTheirKeysOnceAndLaterRowsWinAnAlias)
{
    EXPECT_EQ(m_system->getPropertyValue("Connect.Host"), "none");
    EXPECT_EQ(m_system->getPropertyValue("Program.Path"), "");
    m_system->setPropertyValue("Connect.Host", "kept", IProperty::CODE);
    m_translator->addCommandLineEntry(CommandLineEntry{"Connect.Host", "other", {"-h"}, 0});
    EXPECT_EQ(m_system->getPropertyValue("Connect.Host"), "kept");
    m_translator->addCommandLineEntry(CommandLineEntry{"Flag.Quiet", "0", {"-v"}, 0});
    const char* argv[] = {"/app/telvane", "-v", "-h"};
    CommandLineParser parser(3, argv, m_translator);
    EXPECT_EQ(drain(parser), (std::vector<std::string>{"Telvane.Program.Path|/app/telvane", "Telvane.Flag.Quiet|1",
                                                       "Telvane.Connect.Host|1"}));
    EXPECT_THROW(BasicCommandLineTranslator{m_system}, Utilities::Exception);
    EXPECT_EQ(m_translator->propertiesSystem(), m_system);
}

TEST_F(CommandLineTest, DrainedCommandLineSetsValuesAsTheCommandLine)
{
    const char* argv[] = {"/app/telvane", "-host", "h2", "Telvane.Flag.Verbose=1"};
    m_system->parseProperties(std::make_shared<CommandLineParser>(4, argv, m_translator));
    EXPECT_EQ(m_system->getPropertyValue("Connect.Host"), "\"h2\"");
    EXPECT_EQ(m_system->getProperty("Connect.Host")->getSource(), IProperty::COMMANDLINE);
    EXPECT_EQ(m_system->getPropertyValue("Flag.Verbose"), "1");
    EXPECT_EQ(m_system->getPropertyValue("Program.Path"), "/app/telvane");
}

TEST(CommandLineWithoutTranslatorTest, EveryArgumentGoesToTheGrammar)
{
    const char* argv[] = {"/app/telvane", "-Telvane.K=1", "x", nullptr};
    CommandLineParser parser(4, argv, nullptr);
    EXPECT_EQ(drain(parser), std::vector<std::string>{"Telvane.K|1"});
}

} // namespace
