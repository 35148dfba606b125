// The layouts' answers for keys whose characters differ between layouts, dead keys included, and
// the physical layout type of keyboard models.

#include "platform/KeyboardLayout/KeyboardLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace Platform {
namespace {

#ifdef TELVANE_HAVE_XKB
constexpr bool HAVE_XKB = true;
#else
constexpr bool HAVE_XKB = false;
#endif

struct KeyRow {
    const char* name;
    const char* layout;
    const char* variant;
    unsigned x11KeyCode;
    unsigned short character;
};

class NamedLayoutTest : public ::testing::TestWithParam<KeyRow> {};

TEST_P(NamedLayoutTest, GivesTheUnshiftedCharacterOrNoneForADeadKey)
{
    if (!HAVE_XKB) {
        GTEST_SKIP() << "built without xkbcommon";
    }
    const KeyRow& row = GetParam();
    const auto layout = createNamedKeyboardLayout("pc105", row.layout, row.variant);
    ASSERT_NE(layout, nullptr) << "xkbcommon could not compile " << row.layout;
    unsigned short character = 0xFFFF;
    EXPECT_EQ(layout->translateKey(row.x11KeyCode, character), 0);
    EXPECT_EQ(character, row.character);
    EXPECT_FALSE(layout->isCapsLockOn());
}

INSTANTIATE_TEST_SUITE_P(Keys, NamedLayoutTest,
                         ::testing::Values(KeyRow{"usA", "us", "", 38, 'a'}, KeyRow{"usGrave", "us", "", 49, '`'},
                                           KeyRow{"deZ", "de", "", 29, 'z'}, KeyRow{"deSharpS", "de", "", 20, 0xDF},
                                           KeyRow{"deDeadCircumflex", "de", "", 49, 0},
                                           KeyRow{"deDeadAcute", "de", "", 21, 0}, KeyRow{"frA", "fr", "", 24, 'a'},
                                           KeyRow{"usShiftKeyHasNoCharacter", "us", "", 50, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UsKeyboardLayoutTest, TableMatchesTheUsKeymapOnEveryCharacterKey)
{
    const auto us = createUsKeyboardLayout();
    const auto xkb = createNamedKeyboardLayout("pc105", "us", "");
    if (!xkb) {
        GTEST_SKIP() << "no xkbcommon keymap to compare with";
    }
    // The keys the legacy key path translates: those without a key value of their own.
    std::vector<unsigned> keys{49, 51, 65, 94, 125};
    for (unsigned key = 10; key <= 61; ++key) {
        if ((key >= 10 && key <= 21) || (key >= 24 && key <= 35) || (key >= 38 && key <= 48) || key >= 52) {
            keys.push_back(key);
        }
    }
    for (const unsigned key : keys) {
        unsigned short table = 0xFFFF;
        unsigned short compiled = 0xFFFF;
        ASSERT_EQ(us->translateKey(key, table), 0);
        ASSERT_EQ(xkb->translateKey(key, compiled), 0);
        EXPECT_EQ(table, compiled) << "keycode " << key;
    }
    unsigned short none = 0xFFFF;
    EXPECT_EQ(us->translateKey(50, none), 0);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(us->physicalLayout(), IKeyboardLayout::PhysicalLayout::Ansi);
}

TEST(PhysicalLayoutTest, ModelNamesGiveTheirType)
{
    EXPECT_EQ(physicalLayoutOfModel("pc105"), IKeyboardLayout::PhysicalLayout::Iso);
    EXPECT_EQ(physicalLayoutOfModel("applealu_iso"), IKeyboardLayout::PhysicalLayout::Iso);
    EXPECT_EQ(physicalLayoutOfModel("pc104"), IKeyboardLayout::PhysicalLayout::Ansi);
    EXPECT_EQ(physicalLayoutOfModel("jp106"), IKeyboardLayout::PhysicalLayout::Jis);
    EXPECT_EQ(physicalLayoutOfModel(""), IKeyboardLayout::PhysicalLayout::Ansi);
}

// The key path swaps the two ISO keys when told Iso, as the target's own codes need. This
// platform's codes name key positions, so no model may ask for the swap: with pc105 (the usual
// default) the key left of 1 would reach the sender as the key beside the left Shift.
TEST(KeyCodeLayoutTest, NoModelsKeyCodesComeSwapped)
{
    struct Case {
        const char* model;
        IKeyboardLayout::PhysicalLayout expected;
    };
    const Case cases[] = {{"pc104", IKeyboardLayout::PhysicalLayout::Ansi},
                          {"pc105", IKeyboardLayout::PhysicalLayout::Ansi},
                          {"pc102", IKeyboardLayout::PhysicalLayout::Ansi},
                          {"jp106", IKeyboardLayout::PhysicalLayout::Jis}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(keyCodeLayoutOfModel(c.model), c.expected);
        if (HAVE_XKB) {
            const auto layout = createNamedKeyboardLayout(c.model, "us", "");
            ASSERT_NE(layout, nullptr);
            EXPECT_EQ(layout->physicalLayout(), c.expected);
        }
    }
}

TEST(SystemKeyboardLayoutTest, AlwaysGivesALayout)
{
    const auto layout = createSystemKeyboardLayout();
    ASSERT_NE(layout, nullptr);
    unsigned short character = 0;
    EXPECT_EQ(layout->translateKey(65, character), 0);
    EXPECT_EQ(character, ' ');
}

} // namespace
} // namespace Platform
