#include "receiver/input/XcbInputEventTranslator.h"
#include "receiver/input/InputHotkeySequenceFilter.h"
#include "receiver/input/QuasiHotkey.h"
#include "receiver/input/SystemKeyTranslator.h"

#include <gtest/gtest.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint8_t Press = XCB_KEY_PRESS;
constexpr std::uint8_t Release = XCB_KEY_RELEASE;
constexpr std::uint8_t ButtonDown = XCB_BUTTON_PRESS;
constexpr std::uint8_t ButtonUp = XCB_BUTTON_RELEASE;
constexpr std::uint8_t FocusOut = XCB_FOCUS_OUT;
constexpr std::uint8_t Expose = XCB_EXPOSE;

// One native event as the server would deliver it, and what the translator must make of it.
struct Step {
    std::uint8_t responseType;
    std::uint8_t detail;
    InputEvent::EventType type;
    int keyValue = 0;
    bool repeat = false;
};

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
    bool capsLockPendingAfter = false;
};

void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

InputEventPtr deliver(XcbInputEventTranslator& translator, std::uint8_t responseType, std::uint8_t detail,
                      std::uint16_t state = 0)
{
    // Every event of the core protocol is 32 bytes; the key, button and focus layouts share the
    // type and detail bytes.
    xcb_key_press_event_t event{};
    event.response_type = responseType;
    event.detail = detail;
    event.state = state;
    return translator.translate(static_cast<void*>(&event));
}

class XcbSequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(XcbSequences, TranslateStepByStep)
{
    XcbInputEventTranslator translator;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        const InputEventPtr event = deliver(translator, step.responseType, step.detail);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->type, step.type) << "step " << index;
        EXPECT_EQ(static_cast<int>(event->keyValue), step.keyValue) << "step " << index;
        EXPECT_EQ(event->isAutoRepeat, step.repeat) << "step " << index;
        if (step.responseType == Press || step.responseType == Release) {
            EXPECT_EQ(event->nativeKeyCode, XcbInputEventTranslator::virtualKeyCode(step.detail)) << "step " << index;
        }
        ++index;
    }
    EXPECT_EQ(translator.isCapsLockReleasePending(), GetParam().capsLockPendingAfter);
}

const SequenceCase sequenceCases[] = {
    {"CapsLockPressLeavesItsReleasePending", {{Press, 66, InputEvent::KeyDown, 15}}, true},
    {"CapsLockReleaseEndsThePending",
     {{Press, 66, InputEvent::KeyDown, 15}, {Release, 66, InputEvent::KeyUp, 15}, {FocusOut, 0, InputEvent::NoEvent}}},
    {"FocusLostBeforeCapsLockReleaseGivesTheRelease",
     {{Press, 66, InputEvent::KeyDown, 15}, {FocusOut, 0, InputEvent::KeyUp, 15}, {FocusOut, 0, InputEvent::NoEvent}}},
    {"FocusOutAloneIsNothing", {{FocusOut, 0, InputEvent::NoEvent}}},
    {"UnseenAReleaseUnderSuperAndShiftReleasesEverything",
     {{Press, 133, InputEvent::KeyDown, 7},
      {Press, 50, InputEvent::KeyDown, 5},
      {Release, 38, InputEvent::SpecialKeySequence, 0},
      // The held list was emptied: the next release of Shift is an ordinary one.
      {Release, 50, InputEvent::KeyUp, 5}}},
    {"RightSuperAndRightShiftCountToo",
     {{Press, 62, InputEvent::KeyDown, 6},
      {Press, 134, InputEvent::KeyDown, 8},
      {Release, 38, InputEvent::SpecialKeySequence, 0}}},
    {"SeenAReleaseIsOrdinaryAndForgetsA",
     {{Press, 133, InputEvent::KeyDown, 7},
      {Press, 50, InputEvent::KeyDown, 5},
      {Press, 38, InputEvent::KeyDown, 0},
      {Release, 38, InputEvent::KeyUp, 0},
      {Release, 38, InputEvent::SpecialKeySequence, 0}}},
    {"WithoutShiftAnUnseenAReleaseIsOrdinary",
     {{Press, 133, InputEvent::KeyDown, 7}, {Release, 38, InputEvent::KeyUp, 0}}},
    {"AfterSuperIsReleasedNothingSpecial",
     {{Press, 133, InputEvent::KeyDown, 7},
      {Press, 50, InputEvent::KeyDown, 5},
      {Release, 133, InputEvent::KeyUp, 7},
      {Release, 38, InputEvent::KeyUp, 0}}},
    {"ServerRepeatsAreMarkedUntilTheRelease",
     {{Press, 113, InputEvent::KeyDown, 22},
      {Press, 113, InputEvent::KeyDown, 22, true},
      {Press, 113, InputEvent::KeyDown, 22, true},
      {Release, 113, InputEvent::KeyUp, 22},
      {Press, 113, InputEvent::KeyDown, 22}}},
    {"ClientSentEventsReadLikeTheServers", {{static_cast<std::uint8_t>(Press | 0x80), 9, InputEvent::KeyDown, 16}}},
    {"Buttons",
     {{ButtonDown, 1, InputEvent::MousePress},
      {ButtonUp, 1, InputEvent::MouseRelease},
      {ButtonDown, 3, InputEvent::MousePress},
      {ButtonDown, 8, InputEvent::MousePress},
      {ButtonUp, 9, InputEvent::MouseRelease}}},
    {"AWheelNotchIsOneTurnOnItsPress",
     {{ButtonDown, 4, InputEvent::Wheel},
      {ButtonUp, 4, InputEvent::NoEvent},
      {ButtonDown, 7, InputEvent::Wheel},
      {ButtonUp, 7, InputEvent::NoEvent}}},
    {"OtherEventsAreNothing", {{Expose, 0, InputEvent::NoEvent}, {XCB_MOTION_NOTIFY, 0, InputEvent::NoEvent}}},
};

INSTANTIATE_TEST_SUITE_P(Table, XcbSequences, ::testing::ValuesIn(sequenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XcbKeys, ModifierStateBecomesTheModifierBits)
{
    XcbInputEventTranslator translator;
    const InputEventPtr event = deliver(translator, Press, 38,
                                        XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                                            XCB_MOD_MASK_4 | XCB_MOD_MASK_2);
    EXPECT_EQ(event->modifierFlags, InputEvent::ShiftFlag | InputEvent::CapsLockFlag | InputEvent::ControlFlag |
                                        InputEvent::AltFlag | InputEvent::CommandFlag);
}

TEST(XcbKeys, NullEventIsNothing)
{
    XcbInputEventTranslator translator;
    EXPECT_EQ(translator.translate(static_cast<void*>(nullptr))->type, InputEvent::NoEvent);
}

TEST(XcbKeys, DictionaryHoldsEveryKeyValueOfTheKeySet)
{
    XcbInputEventTranslator translator;
    std::vector<int> values;
    for (unsigned code = 0; code < 256; ++code) {
        const int value = translator.translateNativeKeyValue(code);
        if (value != 0) {
            values.push_back(value);
        }
    }
    // Return and keypad Enter share 13; every other key value has one key.
    EXPECT_EQ(values.size(), 61u);
    std::sort(values.begin(), values.end());
    std::vector<int> expected = {1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 13, 13, 15,
                                 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 28, 29, 30};
    for (int v = 32; v <= 43; ++v) {
        expected.push_back(v);
    }
    for (int v = 45; v <= 51; ++v) {
        expected.push_back(v);
    }
    for (int v : {56, 58, 59, 60, 61, 63}) {
        expected.push_back(v);
    }
    for (int v = 64; v <= 73; ++v) {
        expected.push_back(v);
    }
    EXPECT_EQ(values, expected);
    EXPECT_EQ(translator.translateNativeKeyValue(67), 32);  // F1
    EXPECT_EQ(translator.translateNativeKeyValue(96), 43);  // F12
    EXPECT_EQ(translator.translateNativeKeyValue(90), 64);  // keypad 0
    EXPECT_EQ(translator.translateNativeKeyValue(81), 73);  // keypad 9
    EXPECT_EQ(translator.translateNativeKeyValue(104), 13); // keypad Enter
    EXPECT_EQ(translator.translateNativeKeyValue(999), 0);
}

struct SpecialKeyCase {
    int keyValue;
    bool down;
    int code;
};

void PrintTo(const SpecialKeyCase& c, std::ostream* os)
{
    *os << c.keyValue << (c.down ? " down" : " up");
}

class SpecialKeys : public ::testing::TestWithParam<SpecialKeyCase> {};

TEST_P(SpecialKeys, KeyValueAndDirectionGiveTheCode)
{
    const SpecialKeyTranslator translator;
    EXPECT_EQ(translator.translateKeyValueToSpecialKey(GetParam().keyValue, GetParam().down), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpecialKeys,
    ::testing::Values(SpecialKeyCase{5, true, 0}, SpecialKeyCase{5, false, 1}, SpecialKeyCase{6, true, 2},
                      SpecialKeyCase{6, false, 3}, SpecialKeyCase{17, true, 6}, SpecialKeyCase{17, false, 7},
                      SpecialKeyCase{3, true, 9}, SpecialKeyCase{3, false, 10}, SpecialKeyCase{4, true, 11},
                      SpecialKeyCase{4, false, 12}, SpecialKeyCase{1, true, 15}, SpecialKeyCase{1, false, 16},
                      SpecialKeyCase{2, true, 17}, SpecialKeyCase{2, false, 18}, SpecialKeyCase{20, true, 21},
                      SpecialKeyCase{20, false, 22}, SpecialKeyCase{8, true, SpecialKeyTranslator::NOT_SPECIAL_KEY},
                      SpecialKeyCase{0, false, SpecialKeyTranslator::NOT_SPECIAL_KEY}));

TEST(SpecialKeyDictionary, OnlyTheSpecialKeysHaveRows)
{
    const SpecialKeyTranslator translator;
    EXPECT_EQ(translator.getSpecialKeyDictionary(21).size(), 0u);
    const auto end = translator.getSpecialKeyDictionary(20);
    EXPECT_EQ(end, (std::map<bool, int>{{true, 21}, {false, 22}}));
}

// The setup-mode command keys as the X server delivers them (PC keyboard, evdev): the event must
// carry the virtual key code that the hotkeys are defined by, and the digit row its own codes.
TEST(SetupModeKeys, ServerKeysGiveTheVirtualCodesOfTheHotkeys)
{
    struct Row {
        const char* key;
        std::uint8_t serverCode;
        unsigned virtualCode;
        int hotkey; // -1: no setup-mode command
    };
    const Row rows[] = {
        {"M", 58, 46, QuasiHotkey::ShowControlPanel},
        {"N", 57, 45, QuasiHotkey::Minimize},
        {"C", 54, 8, QuasiHotkey::Close},
        {"G", 42, 5, QuasiHotkey::ToggleGameMode},
        {"H", 43, 4, QuasiHotkey::HideToolbar},
        {"F", 41, 3, QuasiHotkey::FitWindow},
        {"1", 10, 18, -1},
        {"2", 11, 19, -1},
        {"3", 12, 20, -1},
        {"4", 13, 21, -1},
        {"5", 14, 23, -1},
        {"6", 15, 22, -1},
        {"7", 16, 26, -1},
        {"8", 17, 28, -1},
        {"9", 18, 25, -1},
        {"0", 19, 29, -1},
        {"A", 38, 0, -1},
        {"Space", 65, 49, -1},
        {"Tab", 23, 48, -1},
        {"LShift", 50, 56, -1},
    };
    XcbInputEventTranslator translator;
    for (const Row& row : rows) {
        for (std::uint8_t type : {Press, Release}) {
            const InputEventPtr event = deliver(translator, type, row.serverCode);
            EXPECT_EQ(event->nativeKeyCode, row.virtualCode) << row.key;
        }
        for (int hotkey = QuasiHotkey::ShowControlPanel; hotkey <= QuasiHotkey::FitWindow; ++hotkey) {
            EXPECT_EQ(
                QuasiHotkey::isHotkey(static_cast<int>(row.virtualCode), static_cast<QuasiHotkey::Hotkey>(hotkey)),
                hotkey == row.hotkey)
                << row.key << " hotkey " << hotkey;
        }
    }
    // A key the target's keyboard lacks never takes another key's code.
    EXPECT_EQ(XcbInputEventTranslator::virtualKeyCode(78), XcbInputEventTranslator::UnmappedKeyCodeBase + 78);
}

// In setup mode the released key reaches the setup-mode slot with its virtual key code, which
// the game-mode hotkey and the director's keys are defined by.
TEST(SetupModeKeys, ReleasedKeysInSetupModeCarryTheirVirtualCodes)
{
    XcbInputEventTranslator translator;
    InputSpecialKeySequenceFilter filter;
    std::vector<unsigned short> heard;
    QObject::connect(&filter, &SpecialKeySequenceFilter::signalQuasiKey,
                     [&heard](unsigned short code) { heard.push_back(code); });
    filter.enableQuasiMode();
    for (std::uint8_t serverCode : {42, 10, 58}) { // G, 1, M
        filter.filterInputEvent(deliver(translator, Press, serverCode));
        filter.filterInputEvent(deliver(translator, Release, serverCode));
    }
    ASSERT_EQ(heard, (std::vector<unsigned short>{5, 18, 46}));
    EXPECT_TRUE(QuasiHotkey::isHotkey(heard[0], QuasiHotkey::ToggleGameMode));
}

} // namespace
