/*
 * Pins down the string helpers and text conversions of Cxx, mostly through tables of inputs and
 * expected results. The rows favour edge cases: empty text, separators at either end, numbers
 * followed by other characters, and bytes that are not valid UTF-8. The fromString converters
 * return a success flag and write to an output argument, so their tests look at both.
 */
#include "utilities/Cxx.h"
#include "utilities/CxxConvert.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using Strings = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::string text;
    std::string separator;
    Strings expected;
};

// GoogleTest finds this by the argument's type and uses it to print the parameter, so a failure
// shows the row's name.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, Pieces)
{
    EXPECT_EQ(Cxx::split(GetParam().text, GetParam().separator), GetParam().expected);
}

// An empty piece is kept except after the last separator: "a," gives one piece, "," gives one
// empty piece and "" gives none. Matches do not overlap: in "aaa" the first "aa" is the separator
// and the last "a" is left as a piece.
INSTANTIATE_TEST_SUITE_P(Cases, SplitTest,
                         ::testing::Values(SplitCase{"empty", "", ",", {}},
                                           SplitCase{"noSeparator", "abc", ",", {"abc"}},
                                           SplitCase{"doubleSeparator", "a,,b", ",", {"a", "", "b"}},
                                           SplitCase{"leading", ",a", ",", {"", "a"}},
                                           SplitCase{"trailingDropped", "a,", ",", {"a"}},
                                           SplitCase{"onlySeparator", ",", ",", {""}},
                                           SplitCase{"multiChar", "A, B, C", ", ", {"A", "B", "C"}},
                                           SplitCase{"overlapping", "aaa", "aa", {"", "a"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two ends follow different rules: only spaces go from the front, while spaces, carriage
// returns and line feeds go from the back. So " \r\nx" keeps its line break, and "a \r\n \n"
// shrinks to "a".
TEST(CxxTrim, Table)
{
    struct {
        std::string in, out;
    } cases[] = {
        {"", ""},        {"   ", ""},    {"  a b  ", "a b"},  {"a \r\n \n", "a"},
        {"\tx ", "\tx"}, {"\nx", "\nx"}, {" \r\nx", "\r\nx"}, {"a\tb", "a\tb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cxx::trim(c.in), c.out) << "input '" << c.in << "'";
    }
}

// Leading spaces are skipped before the prefix is compared, and trailing spaces and line feeds
// before the suffix; a tab is not skipped at either end. An empty prefix or suffix matches any of
// these texts, even an empty one.
TEST(CxxStartsEnds, Table)
{
    EXPECT_TRUE(Cxx::startsWith("   0x1F", "0x"));
    EXPECT_TRUE(Cxx::startsWith("abc", ""));
    EXPECT_TRUE(Cxx::startsWith("", ""));
    EXPECT_FALSE(Cxx::startsWith("a", "ab"));
    EXPECT_FALSE(Cxx::startsWith("\tab", "ab"));
    EXPECT_TRUE(Cxx::endsWith("a, \n", ","));
    EXPECT_TRUE(Cxx::endsWith("abc", ""));
    EXPECT_FALSE(Cxx::endsWith("bc", "abc"));
    EXPECT_FALSE(Cxx::endsWith("a,\t", ","));
    EXPECT_TRUE(Cxx::contains("abc", ""));
    EXPECT_TRUE(Cxx::contains("abc", "bc"));
    EXPECT_FALSE(Cxx::contains("abc", "Bc"));
}

TEST(CxxReplace, RegexAndFormat)
{
    EXPECT_EQ(Cxx::replace("a1b22c", "[0-9]+", "#"), "a#b#c");
    EXPECT_EQ(Cxx::replace("key=value", "(\\w+)=(\\w+)", "$2=$1"), "value=key");
    // A malformed pattern throws here, whereas search below answers it with an empty list.
    EXPECT_THROW(Cxx::replace("x", "(", "y"), std::regex_error);
}

TEST(CxxSearch, Table)
{
    EXPECT_EQ(Cxx::search("Name=Value", "([^=]+)=(.+)*"), (Strings{"Name", "Value"}));
    // The groups of successive matches are joined into one flat list: two matches with two groups
    // each give four strings, so a caller has to count groups to tell the matches apart.
    EXPECT_EQ(Cxx::search("a1 b2", "([a-z])([0-9])"), (Strings{"a", "1", "b", "2"}));
    EXPECT_EQ(Cxx::search("abc", "x*"), Strings{});
    EXPECT_EQ(Cxx::search("abc", "("), Strings{});
    // A group that did not take part contributes an empty string.
    EXPECT_EQ(Cxx::search("a", "(a)(b)?"), (Strings{"a", ""}));
}

// An empty item adds no separator either, so the six items of the first row give "a.b" without
// doubled, leading or trailing dots. buildPath follows the same rule and also takes numbers,
// turning 3 into "3".
TEST(CxxMerge, SkipsEmpty)
{
    EXPECT_EQ(Cxx::mergeStrings(".", {"", "a", "", "", "b", ""}), "a.b");
    EXPECT_EQ(Cxx::mergeStrings(".", {"", ""}), "");
    EXPECT_EQ(Cxx::mergeStrings(", ", Strings{"x"}), "x");
    EXPECT_EQ(Cxx::buildPath(":", "Connection", 3, std::string(), "Rx"), "Connection:3:Rx");
}

TEST(CxxWide, RoundTripsAndFallbacks)
{
    const std::string utf8 = "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80";
    const std::wstring wide = Cxx::stringToWstring(utf8);
    // The last character stands in a single element, which requires a 32-bit wchar_t as on Linux;
    // with 16 bits it would need a surrogate pair.
    EXPECT_EQ(wide, (std::wstring{L'g', L'r', 0xFC, 0xDF, L' ', 0x20AC, L' ', 0x1F600}));
    EXPECT_EQ(Cxx::wStringToString(wide), utf8);
    EXPECT_EQ(Cxx::wStringToString(L""), "");
    EXPECT_EQ(Cxx::stringToWstring(""), L"");

    // Invalid UTF-8 (a lone continuation byte, a truncated sequence) falls back byte by byte.
    const std::string invalid = "a\x80z\xE2\x82";
    const std::wstring widened = Cxx::stringToWstring(invalid);
    ASSERT_EQ(widened.size(), invalid.size());
    // Going through signed char makes this byte -128 whatever the sign of plain char, so it widens
    // to a value outside Unicode and not to U+0080.
    EXPECT_EQ(widened[1], static_cast<wchar_t>(static_cast<signed char>('\x80')));
    EXPECT_EQ(Cxx::wStringToString(widened), invalid);

    // UTF-8 widened byte by byte (as the log stream does) comes back unchanged.
    std::wstring bytewise;
    for (char c : utf8) {
        bytewise += static_cast<wchar_t>(static_cast<signed char>(c));
    }
    EXPECT_EQ(Cxx::wStringToString(bytewise), utf8);
}

struct IntCase {
    const char* text;
    bool ok;
    int value;
};

// A number at the front is enough, so "12abc" gives 12, and empty text succeeds with 0.
// Hexadecimal text is taken as a 32-bit pattern: 0XFFFFFFFF becomes -1, while a decimal number too
// large for int fails.
TEST(CxxFromString, Int)
{
    const IntCase cases[] = {
        {"", true, 0},
        {"42", true, 42},
        {"-17", true, -17},
        {"12abc", true, 12},
        {"0x1F", true, 31},
        {"  0xff", true, 255},
        {"0XFFFFFFFF", true, -1},
        {"0x80000000", true, static_cast<int>(0x80000000u)},
        {"abc", false, 0},
        {"x12", false, 0},
        {"99999999999", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects this start value, so a converter that reports success without writing is
        // caught. After a failure the value is left unchecked.
        int value = 12345;
        const bool ok = Cxx::Internal::fromString<int>()(value, c.text);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // The largest 32-bit unsigned value does not fit an int, so this shows that the unsigned
    // conversion has its own range.
    unsigned int u = 0;
    EXPECT_TRUE(Cxx::Internal::fromString<unsigned int>()(u, "4294967295"));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_TRUE(Cxx::Internal::fromString<unsigned int>()(u, "0x10"));
    EXPECT_EQ(u, 16u);
}

// Only "1" and "true" in any letter case give true. The other texts, even "yes" or " true" with
// its space, give false and still report success, so the return value does not reveal a
// misspelling.
TEST(CxxFromString, Bool)
{
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"1", true}, {"true", true},   {"TRUE", true}, {"TrUe", true}, {"0", false},
                 {"", false}, {" true", false}, {"yes", false}, {"2", false},   {"false", false}};
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so a converter that writes nothing fails
        // the row.
        bool value = !c.value;
        EXPECT_TRUE(Cxx::Internal::fromString<bool>()(value, c.text));
        EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(Cxx::Internal::toString<bool>()(true), "1");
    EXPECT_EQ(Cxx::Internal::toString<bool>()(false), "0");
}

TEST(CxxFromString, ListsAppendWithoutClearing)
{
    Strings words{"first"};
    EXPECT_TRUE(Cxx::Internal::fromString<Strings>()(words, "a b"));
    EXPECT_EQ(words, (Strings{"first", "a", "b"}));

    std::vector<int> numbers{7};
    // Conversion stops at "x": 1 and 2 have already been appended, and 4 is never reached. A
    // caller that wants all or nothing has to restore the list itself.
    EXPECT_FALSE(Cxx::Internal::fromString<std::vector<int>>()(numbers, "1 0x2 x 4"));
    EXPECT_EQ(numbers, (std::vector<int>{7, 1, 2}));

    EXPECT_EQ(Cxx::toString(std::vector<int>{}), "");
    EXPECT_EQ(Cxx::toString(std::vector<int>{1, 2}), "1 2");
    EXPECT_EQ(Cxx::toString(Strings{"a", "b"}), "a b");
    EXPECT_EQ(Cxx::toString(Strings{}), "");
}

} // namespace
