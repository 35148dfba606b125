/*
 * Exercises the parser that turns the declaration of an enum into a table of names and values.
 * Each enum type has one parser, reached through getParser, which the cases ask for conversions in
 * both directions, counts and lists. The samples cover explicit values, repeated values, an enum
 * with its own default and one declared without the macros.
 */
#include "utilities/EnumParser.h"
#include "utilities/CxxConvert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Sample {
CXX_ENUM(WindowMode, bordered, borderless, maximized, fullscreen, unknown)
CXX_ENUM(Explicit, A, B = 5, C, D = 0x10, E)
CXX_ENUM(Duplicate, First = 3, Second = 3, Third)
CXX_ENUM_CLASS(Lenient, int, Off, On)
} // namespace Sample

// Makes an unknown name give Off for this enum instead of an exception. The specialization has to
// stand before the first use that would instantiate the general template.
template <> Sample::Lenient Cxx::defaultValue<Sample::Lenient>(const std::string&)
{
    return Sample::Lenient::Off;
}

namespace {

TEST(EnumParser, DeclarationOrderAndValues)
{
    // Values follow the C++ counting rule: B = 5 makes C 6, and D = 0x10 makes E 17.
    auto& parser = Cxx::getParser<Sample::Explicit>();
    EXPECT_EQ(parser.fromString("A"), Sample::A);
    EXPECT_EQ(static_cast<int>(parser.fromString("B")), 5);
    EXPECT_EQ(static_cast<int>(parser.fromString("C")), 6);
    EXPECT_EQ(static_cast<int>(parser.fromString("D")), 16);
    EXPECT_EQ(static_cast<int>(parser.fromString("E")), 17);
    EXPECT_EQ(parser.count(), 5u);
    EXPECT_EQ(parser.toString(Sample::E), "E");
    EXPECT_EQ(parser.toString(static_cast<Sample::Explicit>(99)), "Unknown");
}

TEST(EnumParser, UnknownNameThrowsTheMessage)
{
    auto& parser = Cxx::getParser<Sample::WindowMode>();
    try {
        // Names must match exactly: a capital letter here and a leading space below are both
        // enough to be unknown.
        parser.fromString("Bordered");
        FAIL() << "expected an exception";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "Unknown value: 'Bordered' and default value is set.");
    }
    EXPECT_THROW(parser.fromString(" bordered"), Utilities::Exception);
    EXPECT_EQ(parser.fromString("fullscreen"), Sample::fullscreen);
}

// The table is keyed by value, so Second replaces First at 3: two entries remain and "First" no
// longer parses. getAllEnums still follows the declaration and gives 3, 3 and 4.
TEST(EnumParser, DuplicateValueKeepsLaterName)
{
    auto& parser = Cxx::getParser<Sample::Duplicate>();
    EXPECT_EQ(parser.count(), 2u);
    EXPECT_EQ(parser.toString(Sample::First), "Second");
    EXPECT_THROW(parser.fromString("First"), Utilities::Exception);
    const auto all = parser.getAllEnums();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], all[1]);
    EXPECT_EQ(static_cast<int>(all[2]), 4);
}

TEST(EnumParser, OptionListInValueOrder)
{
    EXPECT_EQ(Cxx::getParser<Sample::WindowMode>().toOptionList(), "bordered;borderless;maximized;fullscreen;unknown");
    EXPECT_EQ(Cxx::getParser<Sample::Explicit>().toOptionList(), "A;B;C;D;E");
    EXPECT_EQ(Cxx::getParser<Sample::Duplicate>().toOptionList(), "Second;Third");
}

TEST(EnumParser, OwnDefaultValue)
{
    EXPECT_EQ(Cxx::getParser<Sample::Lenient>().fromString("nonsense"), Sample::Lenient::Off);
    EXPECT_EQ(Cxx::getParser<Sample::Lenient>().fromString("On"), Sample::Lenient::On);
}

TEST(EnumParser, EnumLists)
{
    std::vector<Sample::WindowMode> modes;
    EXPECT_TRUE(Cxx::Internal::fromString<std::vector<Sample::WindowMode>>()(modes, "maximized bordered"));
    EXPECT_EQ(modes, (std::vector<Sample::WindowMode>{Sample::maximized, Sample::bordered}));
    // The text of an enum list ends with a space, unlike that of a list of numbers or strings. An
    // unknown name in a list throws rather than returning false.
    EXPECT_EQ(Cxx::toString(modes), "maximized bordered ");
    EXPECT_THROW(Cxx::Internal::fromString<std::vector<Sample::WindowMode>>()(modes, "bogus"), Utilities::Exception);
}

TEST(EnumParser, ParseEnumStringRules)
{
    // The empty item between the two commas uses up no number, so after A = 7 the others continue
    // with 8, 9 and 10.
    const auto items = Cxx::Internal::parseEnumString("A = 0x7, B,, C = 1 = 2, D");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (std::pair<std::string, std::int32_t>{"A", 7}));
    // "B," loses its trailing comma.
    EXPECT_EQ(items[1], (std::pair<std::string, std::int32_t>{"B", 8}));
    // An item with two equals signs keeps only its name.
    EXPECT_EQ(items[2], (std::pair<std::string, std::int32_t>{"C", 9}));
    EXPECT_EQ(items[3], (std::pair<std::string, std::int32_t>{"D", 10}));
}

enum class Raced { X, Y };
// Supplies the declaration text by hand, chosen through the type of its unnamed argument. It must
// list the names as the enum does, because the values are counted from it: X is 0 and Y is 1.
const char* cxxEnumDeclaration(Raced)
{
    return "X, Y";
}

TEST(EnumParser, FirstUseFromManyThreadsBuildsOneParser)
{
    std::atomic<bool> go{false};
    std::vector<const void*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            // Holds the threads until all have been started, so that their first calls to
            // getParser overlap.
            while (!go.load()) {
            }
            // Each thread writes only its own element of a vector that never grows, so no lock is
            // needed; the elements are compared after the joins.
            seen[i] = &Cxx::getParser<Raced>();
            EXPECT_EQ(Cxx::getParser<Raced>().fromString("Y"), Raced::Y);
        });
    }
    go = true;
    for (auto& t : threads) {
        t.join();
    }
    for (const void* p : seen) {
        EXPECT_EQ(p, seen[0]);
    }
}

} // namespace
