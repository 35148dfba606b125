#include "utilities/Displays/DisplayUtilities.h"

#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

namespace {

using namespace OrvDisplayInt;
using Utilities::Geometry::Rectangle;
using Utilities::Testing::LogCapture;

DisplayProperties display(int x, int y, int width, int height, int orientation = 0)
{
    DisplayProperties d;
    d.x = x;
    d.y = y;
    d.width = width;
    d.height = height;
    d.orientation = orientation;
    d.active = true;
    return d;
}

const DisplayProperties hd = display(0, 0, 1920, 1080);

struct LayoutCase {
    const char* name;
    DisplayPropertiesMap layout;
    // Empty: the layout is valid.
    std::string error;
};

class LayoutValidation : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutValidation, AcceptsOrRejectsWithTheUsersText)
{
    DisplayPropertiesMap layout = GetParam().layout;
    const std::string& expected = GetParam().error;
    if (expected.empty()) {
        EXPECT_TRUE(DisplayUtilities::validateDisplayProperties(layout));
        return;
    }
    try {
        DisplayUtilities::validateDisplayProperties(layout);
        FAIL() << "accepted; expected: " << expected;
    } catch (const Utilities::Exception& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

const std::string adjacency = "All displays must be adjacent to at least one other display.";
const std::string sequence = "Display numbers must start at 1 and be sequentially numbered.";
const std::string origin = "No display found at the origin ( X = 0, Y = 0 ).";

INSTANTIATE_TEST_SUITE_P(
    Displays, LayoutValidation,
    ::testing::Values(
        LayoutCase{"SingleAtOrigin", {{"1", hd}}, ""},
        LayoutCase{"SideBySide", {{"1", hd}, {"2", display(1920, 0, 1920, 1080)}}, ""},
        LayoutCase{"Below", {{"1", hd}, {"2", display(0, 1080, 1920, 1080)}}, ""},
        LayoutCase{"LeftOfOriginDisplay", {{"1", hd}, {"2", display(-1280, 100, 1280, 1024)}}, ""},
        LayoutCase{"AboveSharingOneColumn", {{"1", hd}, {"2", display(1919, -600, 800, 600)}}, ""},
        LayoutCase{"Chain", {{"1", hd}, {"2", display(1920, 0, 1920, 1080)}, {"3", display(3840, 0, 1920, 1080)}}, ""},
        LayoutCase{"EmptyMap", {}, "No display properties found."},
        LayoutCase{
            "SharedColumnIsNeitherOverlapNorAdjacent", {{"1", hd}, {"2", display(1919, 0, 1920, 1080)}}, adjacency},
        LayoutCase{"Gap", {{"1", hd}, {"2", display(1921, 0, 1920, 1080)}}, adjacency},
        // Touching only at a corner shares no row and no column.
        LayoutCase{"CornerOnly", {{"1", hd}, {"2", display(1920, 1080, 1920, 1080)}}, adjacency},
        LayoutCase{
            "Overlap", {{"1", hd}, {"2", display(1000, 500, 1920, 1080)}}, "The following displays overlap:\n1\n2"},
        LayoutCase{"SameRectangle", {{"1", hd}, {"2", hd}}, "The following displays overlap:\n1\n2"},
        LayoutCase{"NumbersWithHole", {{"1", hd}, {"3", display(1920, 0, 1920, 1080)}}, sequence},
        LayoutCase{"NumbersFromTwo", {{"2", hd}}, sequence},
        LayoutCase{"LeadingZeroDuplicate",
                   {{"01", hd}, {"1", display(1920, 0, 1920, 1080)}},
                   "Duplicate Display ID found:\n1"},
        LayoutCase{"NumberAboveLimit", {{"65", hd}}, "Invalid Display ID given:\n65"},
        LayoutCase{"NumberZero", {{"0", hd}}, "Invalid Display ID given:\n0"},
        LayoutCase{"NumberSixtyFourAccepted", {{"64", hd}}, sequence},
        LayoutCase{"NumberAfterLastDot", {{"Session.2.Display.1", hd}}, ""},
        LayoutCase{"KeyNotANumber", {{"abc", hd}}, "Invalid Display ID given:\nabc"},
        LayoutCase{"NegativeNumber", {{"-1", hd}}, "Invalid Display ID given:\n-1"},
        LayoutCase{"HugeNumber", {{"99999999999999999999", hd}}, "Invalid Display ID given:\n99999999999999999999"},
        LayoutCase{"ZeroWidth", {{"1", display(0, 0, 0, 1080)}}, "Width must be greater than zero:\n1.Width=0"},
        LayoutCase{
            "NegativeWidth", {{"1", display(0, 0, -1920, 1080)}}, "Width must be greater than zero:\n1.Width=-1920"},
        LayoutCase{"NegativeHeight",
                   {{"1", display(0, 0, 1920, INT_MIN)}},
                   "Height must be greater than zero:\n1.Height=-2147483648"},
        LayoutCase{"PortraitTall", {{"1", display(0, 0, 1080, 1920, 1)}}, ""},
        LayoutCase{"PortraitFlippedWide",
                   {{"1", display(0, 0, 1920, 1080, 3)}},
                   "Height must be greater than width when orientation is Portrait or Portrait (flipped):\n1"},
        LayoutCase{"PortraitWide",
                   {{"1", display(0, 0, 1920, 1080, 1)}},
                   "Height must be greater than width when orientation is Portrait or Portrait (flipped):\n1"},
        LayoutCase{"LandscapeTall",
                   {{"1", display(0, 0, 1080, 1920, 2)}},
                   "Width must be greater than height when orientation is Landscape or Landscape (flipped):\n1"},
        LayoutCase{
            "SquareAnyOrientation", {{"1", display(0, 0, 1000, 1000, 1)}, {"2", display(1000, 0, 1000, 1000, 2)}}, ""},
        // An invalid orientation becomes landscape before the aspect check.
        LayoutCase{"BadOrientationCorrectedToLandscape",
                   {{"1", display(0, 0, 1080, 1920, -7)}},
                   "Width must be greater than height when orientation is Landscape or Landscape (flipped):\n1"},
        // The origin test comes before the numbering test.
        LayoutCase{
            "NoOriginBeforeNumbering", {{"1", display(1, 0, 1920, 1080)}, {"3", display(1921, 0, 1920, 1080)}}, origin},
        // Edges at the int limits must not wrap into an overlap or an adjacency.
        LayoutCase{"FarAwayAtIntLimit", {{"1", hd}, {"2", display(INT_MAX, INT_MAX, INT_MAX, INT_MAX)}}, adjacency},
        LayoutCase{"WrappingEdgeDoesNotOverlap",
                   {{"1", display(0, 0, INT_MAX, INT_MAX - 1)}, {"2", display(INT_MIN, 0, INT_MAX, 1)}},
                   adjacency}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(DisplayValidation, LogsTheReasonAndCorrectsFieldsInPlace)
{
    LogCapture log;
    DisplayPropertiesMap layout{{"1", hd}};
    layout["1"].orientation = 9;
    layout["1"].multiMode = -1;
    EXPECT_TRUE(DisplayUtilities::validateDisplayProperties(layout));
    EXPECT_EQ(layout["1"].orientation, 0);
    EXPECT_EQ(layout["1"].multiMode, 0);
    EXPECT_TRUE(log.anyLineHolds("Invalid Display Orientation: 1.Orientation=DefaultOrientation. Will try default "
                                 "orientation."));
    EXPECT_TRUE(log.anyLineHolds("Invalid Multi Display Mode: 1.MultiMode-1. Will try default mode."));
    EXPECT_TRUE(
        log.anyLineHolds("Validating displays: [ 1920x1080 at (0,0), DefaultOrientation |-1|0|0| Active: True ]"));

    log.clear();
    DisplayPropertiesMap overlapping{{"1", hd}, {"2", display(10, 20, 100, 100)}};
    EXPECT_THROW(DisplayUtilities::validateDisplayProperties(overlapping), Utilities::Exception);
    EXPECT_TRUE(
        log.anyLineHolds("Validation failed. Invalid display positions. Displays at [ 0, 0 ] and [ 10, 20 ] overlap."));
}

TEST(DisplayStreamOutput, RecordAndMap)
{
    DisplayProperties d = display(0, 0, 1920, 1080);
    d.bitsPerPixel = 32;
    d.refreshRate = 60;
    std::wostringstream one;
    one << d;
    EXPECT_EQ(one.str(), L"[ 1920x1080 at (0,0), DefaultOrientation |0|32|60| Active: True ]");

    DisplayProperties portrait = display(-1080, 5, 1080, 1920, 3);
    portrait.active = false;
    std::wostringstream map;
    map << DisplayPropertiesMap{{"2", portrait}, {"1", d}};
    EXPECT_EQ(map.str(), L"[ 1920x1080 at (0,0), DefaultOrientation |0|32|60| Active: True ]\n"
                         L"[ 1080x1920 at (-1080,5), Orientation270 |0|0|0| Active: False ]");
}

TEST(DisplayGeometry, BoundingBoxAndRectangle)
{
    EXPECT_EQ(DisplayUtilities::getBoundingBox({}), (Rectangle{0, 0, 1, 1}));
    EXPECT_EQ(DisplayUtilities::getBoundingBox({hd, display(1920, 0, 1920, 1080)}), (Rectangle{0, 0, 3840, 1080}));
    // The origin is always inside, even when every display lies away from it.
    EXPECT_EQ(DisplayUtilities::getBoundingBox({display(100, 100, 10, 10)}), (Rectangle{0, 0, 110, 110}));
    EXPECT_EQ(DisplayUtilities::getBoundingBox({hd, display(-1280, -24, 1280, 1024)}),
              (Rectangle{-1280, -24, 1920, 1080}));
    EXPECT_EQ(DisplayUtilities::getBoundingBox({display(INT_MAX, 0, INT_MAX, 1)}), (Rectangle{0, 0, INT_MAX, 1}));
    EXPECT_EQ(DisplayUtilities::convertDisplayToRect(display(10, 20, 30, 40)), (Rectangle{10, 20, 39, 59}));
    EXPECT_EQ(DisplayUtilities::convertDisplayToRect(display(INT_MAX, 0, INT_MAX, 1)),
              (Rectangle{INT_MAX, 0, INT_MAX, 0}));
}

struct FieldCase {
    const char* name;
    const char* field;
    int value;
    int DisplayProperties::*member;
    int stored;
    const char* warning;
};

class DisplayField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DisplayField, SetsOneFieldWhateverTheCase)
{
    const FieldCase& c = GetParam();
    LogCapture log;
    DisplayProperties d;
    d.orientation = 2;
    d.multiMode = 1;
    DisplayUtilities::setDisplayPropertyField(d, c.field, c.value);
    if (c.member != nullptr) {
        EXPECT_EQ(d.*c.member, c.stored);
    } else {
        // An unknown name leaves every field as it was.
        DisplayProperties untouched;
        untouched.orientation = 2;
        untouched.multiMode = 1;
        std::wostringstream before, after;
        before << untouched;
        after << d;
        EXPECT_EQ(after.str(), before.str());
    }
    if (c.warning[0] != '\0') {
        EXPECT_TRUE(log.anyLineHolds(c.warning)) << c.warning;
    } else {
        EXPECT_TRUE(log.linesWith("Invalid").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Displays, DisplayField,
    ::testing::Values(FieldCase{"WidthUpperCase", "WIDTH", 1280, &DisplayProperties::width, 1280, ""},
                      FieldCase{"X", "x", -5, &DisplayProperties::x, -5, ""},
                      FieldCase{"Y", "Y", 7, &DisplayProperties::y, 7, ""},
                      FieldCase{"Height", "Height", 1024, &DisplayProperties::height, 1024, ""},
                      FieldCase{"RefreshRate", "RefreshRate", 60, &DisplayProperties::refreshRate, 60, ""},
                      FieldCase{"BitsPerPixel", "bitsPerPixel", 32, &DisplayProperties::bitsPerPixel, 32, ""},
                      FieldCase{"Orientation", "Orientation", 3, &DisplayProperties::orientation, 3, ""},
                      FieldCase{"OrientationDefault", "orientation", 0, &DisplayProperties::orientation, 0, ""},
                      FieldCase{"OrientationTooLarge", "Orientation", 5, &DisplayProperties::orientation, 0,
                                "Invalid Display Orientation: 5. Will try default orientation."},
                      FieldCase{"OrientationNegative", "Orientation", INT_MIN, &DisplayProperties::orientation, 0,
                                "Invalid Display Orientation: -2147483648. Will try default orientation."},
                      FieldCase{"MultiMode", "MultiMode", 2, &DisplayProperties::multiMode, 2, ""},
                      FieldCase{"MultiModeBad", "multimode", 3, &DisplayProperties::multiMode, 0,
                                "Invalid Multi Display Mode: 3. Will try default mode."},
                      FieldCase{"UnknownName", "Depth", 24, nullptr, 0, ""},
                      FieldCase{"EmptyName", "", 24, nullptr, 0, ""}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

} // namespace
