/*
 * Checks the readers of names that carry a number between dots, such as "Session.12.": taking one
 * off the front, finding one anywhere, and recognising per-session display settings. Each table
 * pairs ordinary names with near misses, and adds very long numbers.
 */
#include "utilities/NumberedName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace NN = Utilities::NumberedName;

// Far beyond any integer type, so the digits have to be scanned as text; a reader that recursed
// for each character would risk running out of stack.
const std::string kManyDigits(50000, '7');

TEST(NumberedNameTest, PrefixDigitsAndDotAreTakenOffTheFrontOnly)
{
    struct {
        const char* name;
        std::string in, out;
    } rows[] = {
        {"session", "Session.12.Hostname", "Hostname"},
        {"noDigits", "Session..Hostname", "Session..Hostname"},
        {"noDot", "Session.12", "Session.12"},
        {"notAtFront", "X.Session.1.Hostname", "X.Session.1.Hostname"},
        {"once", "Session.1.Session.2.Hostname", "Session.2.Hostname"},
        {"manyDigits", "Session." + kManyDigits + ".Hostname", "Hostname"},
    };
    // Just one prefix is removed per call: "Session.1.Session.2.Hostname" keeps its second part.
    for (const auto& row : rows) {
        EXPECT_EQ(NN::withoutPrefix(row.in, "Session."), row.out) << row.name;
    }
}

TEST(NumberedNameTest, APartIsFoundAnywhereInTheName)
{
    struct {
        const char* name;
        std::string in;
        bool session, display;
    } rows[] = {
        {"session", "Telvane.Session.3.Hostname", true, false},
        {"display", "Telvane.Display.0.Width", false, true},
        {"both", "Telvane.Session.1.Display.2.X", true, true},
        {"digitsWithoutDot", "Telvane.Session.3", false, false},
        {"secondOccurrence", "a.Session.x.Session.9.", true, false},
        {"manyDigits", "Telvane.Session." + kManyDigits + ".Hostname", true, false},
        {"manyDigitsNoDot", "Telvane.Display." + kManyDigits, false, false},
    };
    // A failed candidate must not end the search: in "a.Session.x.Session.9." the first part has
    // no digits and the second one matches.
    for (const auto& row : rows) {
        EXPECT_EQ(NN::holdsPart(row.in, ".Session."), row.session) << row.name;
        EXPECT_EQ(NN::holdsPart(row.in, ".Display."), row.display) << row.name;
    }
    // The result is the index just past the closing dot: 16 characters of prefix, two digits and
    // the dot make 19. Without that dot there is no part.
    EXPECT_EQ(NN::partEnd("Telvane.Session.42.Hostname", 0, "Telvane.Session."), 19u);
    EXPECT_EQ(NN::partEnd("Telvane.Session.42", 0, "Telvane.Session."), std::string::npos);
}

// The per-session display settings are told apart as they always were, where the characters
// around the number and "Display" may be any but a line break.
TEST(NumberedNameTest, PerSessionDisplayNamesAsTheyWereAlwaysToldApart)
{
    // One character must separate the number from "Display", and a digit will do: in "12Display"
    // the 1 is the number and the 2 the separator, while "1Display" has nothing left for it. At
    // least one character must follow "Display", and a line break after it makes the name fail.
    struct {
        const char* name;
        std::string in;
        bool display;
    } rows[] = {
        {"usual", "Telvane.Session.1.Display.1.Width", true},
        {"lastDigitAsSeparator", "Telvane.Session.12Display.X", true},
        {"oneDigitNoSeparator", "Telvane.Session.1Display.X", false},
        {"nothingAfterDisplay", "Telvane.Session.1.Display", false},
        {"oneAfterDisplay", "Telvane.Session.1.Display.", true},
        {"lineBreak", "Telvane.Session.1.Display.1\nX", false},
        {"otherSeparators", "Telvane-Session_1:Display/X", true},
        {"noNumber", "Telvane.Session..Display.X", false},
        {"manyDigits", "Telvane.Session." + kManyDigits + ".Display.1.Width", true},
        {"manyDigitsElse", "Telvane.Session." + kManyDigits + ".Hostname", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(NN::isPerSessionDisplayName(row.in), row.display) << row.name;
    }
}

} // namespace
