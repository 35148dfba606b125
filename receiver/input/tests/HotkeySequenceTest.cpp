// Hotkey sequences: parsing and validating sequence text, the filter's verdicts on typed keys,
// pointer activity and setup-mode keys, the setup-mode command keys, and recording a sequence
// in the editor.

#include "receiver/input/HotkeySequenceFilter.h"
#include "receiver/input/HotkeySequenceRecorder.h"
#include "receiver/input/InputEvent.h"
#include "receiver/input/QuasiHotkey.h"
#include "receiver/input/QuasiSequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Receiver {
namespace Testing {
namespace {

// One sequence text, the separator it is split at and the step codes expected from it; an empty
// list means the text gives no sequence.
struct ParseRow {
    const char* name;
    const char* text;
    const char* separator;
    std::vector<int> codes;
};

void PrintTo(const ParseRow& row, std::ostream* os)
{
    *os << row.name;
}

class ParseTest : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ParseTest, GivesTheCodesOfItsSteps)
{
    const ParseRow& row = GetParam();
    // The last argument is the sequence's id, which has no influence on the codes.
    EXPECT_EQ(QuasiSequence(row.text, row.separator, 4).getKeys(), row.codes);
}

// A key's Up code is its Down code plus one: LShift is 0 and 1, Space 6 and 7, LCtrl 9 and 10, End
// 21 and 22. Words without a side have codes of their own, such as 13 for Ctrl Down. An unknown
// part is dropped and the rest kept, so "LShift Down, Tab Down, Space Up" gives 0 and 7, but a
// text that starts with Space or with a release gives nothing. With the wrong separator the whole
// text is one part of four words, which is dropped.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ParseTest,
    ::testing::Values(
        ParseRow{"setupModeDefault", "LShift Down, Space Down, Space Up", ",", {0, 6, 7}},
        ParseRow{"lowerCaseAndExtraBlanks", "lshift down,  space DOWN", ",", {0, 6}},
        ParseRow{"eitherSide", "Ctrl Down, Alt Down, End Down", ",", {13, 19, 21}},
        ParseRow{"sidedCtrlAndEndUp", "LCtrl Down, End Up", ",", {9, 22}},
        ParseRow{"everyOtherWord",
                 "RShift Down, RShift Up, Shift Down, Shift Up, RCtrl Down, RCtrl Up, Ctrl Up, LAlt Down, LAlt Up, "
                 "RAlt Down, RAlt Up, Alt Down, Alt Up, LCtrl Up, LShift Up, End Down, Space Up",
                 ",",
                 {2, 3, 4, 5, 11, 12, 14, 15, 16, 17, 18, 19, 20, 10, 1, 21, 7}},
        ParseRow{"startsWithSpace", "Space Down, LShift Down", ",", {}},
        ParseRow{"startsWithRelease", "LShift Up, Space Down", ",", {}},
        ParseRow{"unlistedKeyWordDropped", "LShift Down, Tab Down, Space Up", ",", {0, 7}},
        ParseRow{"threeWordsDropped", "LShift Down Now, Space Down", ",", {6}},
        ParseRow{"emptyPartsSkipped", "LShift Down,,Space Down,", ",", {0, 6}},
        ParseRow{"editorSeparator", "LCtrl Down, LAlt Down, LAlt Up", ", ", {9, 15, 16}},
        ParseRow{"otherSeparatorIsOneStep", "LCtrl Down; LAlt Down", ",", {}}),
    [](const ::testing::TestParamInfo<ParseRow>& info) { return std::string(info.param.name); });

// One text and the result code expected for it: 0 for valid, 1 for too few steps, 2 for too many
// and 3 for a text with a part that cannot be used.
struct ValidateRow {
    const char* name;
    const char* text;
    unsigned result;
};

void PrintTo(const ValidateRow& row, std::ostream* os)
{
    *os << row.name;
}

class ValidateTest : public ::testing::TestWithParam<ValidateRow> {};

TEST_P(ValidateTest, AnswersByStepsAndParts)
{
    // The numbers 2 and 5 are the least and the greatest number of steps allowed, so five steps
    // still pass and six do not.
    EXPECT_EQ(QuasiSequence::validateSequence(GetParam().text, ", ", 2, 5), GetParam().result);
}

// The order of the checks matters in two rows. Six parts of which five are unknown answer 3 and
// not 2, so unusable parts are reported ahead of the step count, while an empty text answers 1,
// like a text with a single step.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ValidateTest,
    ::testing::Values(ValidateRow{"valid", "LShift Down, Space Down, Space Up", 0},
                      ValidateRow{"fiveSteps", "LShift Down, LCtrl Down, LAlt Down, Space Down, Space Up", 0},
                      ValidateRow{"oneStep", "LShift Down", 1}, ValidateRow{"empty", "", 1},
                      ValidateRow{"sixSteps", "LShift Down, LCtrl Down, LAlt Down, Space Down, Space Up, End Down", 2},
                      ValidateRow{"startsWithSpace", "Space Down, LShift Down", 3},
                      ValidateRow{"unlistedKeyWord", "LShift Down, Tab Down, Space Up", 3},
                      ValidateRow{"unparsedBeatsTooMany", "LShift Down, A Down, B Down, C Down, D Down, E Down", 3}),
    [](const ::testing::TestParamInfo<ValidateRow>& info) { return std::string(info.param.name); });

TEST(QuasiSequenceTest, EitherSideStepMatchesBothSidesOnly)
{
    // Step 0 names no side and accepts the left code 9 and the right code 11, but not 15, which is
    // LAlt. Steps 1 and 2 name a side and accept just that one.
    const QuasiSequence sequence("Ctrl Down, RCtrl Down, LCtrl Down", ",", 1);
    EXPECT_TRUE(sequence.isKey(11, 0));
    EXPECT_TRUE(sequence.isKey(9, 0));
    EXPECT_FALSE(sequence.isKey(15, 0));
    EXPECT_TRUE(sequence.isKey(11, 1));
    EXPECT_FALSE(sequence.isKey(11, 2));
    // Index 3 is past the last of the three steps and has to answer false instead of reading
    // beyond the end.
    EXPECT_FALSE(sequence.isKey(9, 3));
    // Indexes count from zero, so the final step of three is index 2.
    EXPECT_TRUE(sequence.isFinalIndex(2));
    EXPECT_FALSE(sequence.isFinalIndex(1));
}

TEST(QuasiHotkeyTest, KnowsEachCommandByItsKeyCode)
{
    EXPECT_TRUE(QuasiHotkey::isHotkey(46, QuasiHotkey::ShowControlPanel));
    EXPECT_FALSE(QuasiHotkey::isHotkey(46, QuasiHotkey::Minimize));
    EXPECT_TRUE(QuasiHotkey::isHotkey(5, QuasiHotkey::ToggleGameMode));
    // Pairs each command with the key code that triggers it, so a swapped pair in the
    // implementation shows up here.
    const std::vector<std::pair<QuasiHotkey::Hotkey, int>> table{
        {QuasiHotkey::ShowControlPanel, 46}, {QuasiHotkey::Minimize, 45},   {QuasiHotkey::Close, 8},
        {QuasiHotkey::ToggleGameMode, 5},    {QuasiHotkey::HideToolbar, 4}, {QuasiHotkey::FitWindow, 3}};
    for (const auto& [hotkey, code] : table) {
        EXPECT_TRUE(QuasiHotkey::isHotkey(code, hotkey)) << code;
        // Adding 100 gives a code that belongs to none of the listed commands, which shows that
        // the match is exact.
        EXPECT_FALSE(QuasiHotkey::isHotkey(code + 100, hotkey)) << code;
    }
    // 9 is none of the commands in the table, so even a key code that belongs to a command must be
    // refused.
    EXPECT_FALSE(QuasiHotkey::isHotkey(46, static_cast<QuasiHotkey::Hotkey>(9)));
}

// One event for the filter: a special-key code, a key without one (REGULAR) or, in setup mode,
// a setup-mode key (QUASI_KEY_BASE + its key code).
constexpr int REGULAR = 100;
// Keeps three kinds of input apart in one integer: special-key codes lie below 100, 100 is a key
// without a code, and values from 1000 up are setup-mode keys. For example, 1046 is the setup-mode
// key with code 46.
constexpr int QUASI_KEY_BASE = 1000;

// One input, the verdict expected for it and the signals expected during that call; an empty list
// means that no signal may be sent.
struct Step {
    int input;
    SpecialKeyVerdict verdict;
    std::vector<std::string> emits;
};

// The filter's three settings and the inputs to feed it in order. The steps of a row share one
// filter, so a step's verdict depends on the steps before it.
struct FilterRow {
    const char* name;
    bool processFirstKey;
    bool acknowledgeKeyRepeat;
    bool quasiMode;
    std::vector<Step> steps;
};

void PrintTo(const FilterRow& row, std::ostream* os)
{
    *os << row.name;
}

class FilterTest : public ::testing::TestWithParam<FilterRow> {};

TEST_P(FilterTest, AnswersEachStep)
{
    const FilterRow& row = GetParam();
    SpecialKeySequenceFilter filter;
    // The three sequences are there for every row. Ids 1 and 2 hold the same keys with Ctrl and
    // Alt swapped, so the order in which they are pressed decides which one is activated.
    filter.addQuasiSequence(QuasiSequence("LShift Down, Space Down, Space Up", ",", 0));
    filter.addQuasiSequence(QuasiSequence("Ctrl Down, Alt Down, End Down", ",", 1));
    filter.addQuasiSequence(QuasiSequence("Alt Down, Ctrl Down, End Down", ",", 2));
    // Both settings are made explicitly in either case, so no row depends on the filter's
    // defaults.
    row.processFirstKey ? filter.enableProcessingOfFirstKeyInASequence()
                        : filter.disableProcessingOfFirstKeyInASequence();
    row.acknowledgeKeyRepeat ? filter.enableKeyRepeatAcknowledgement() : filter.disableKeyRepeatAcknowledgement();
    if (row.quasiMode) {
        filter.enableQuasiMode();
    }
    std::vector<std::string> emitted;
    // A connection to a plain lambda calls it directly during the emit, so the texts are already
    // in emitted when the handle call returns.
    QObject::connect(&filter, &SpecialKeySequenceFilter::signalQuasiSequenceActivated,
                     [&](int id) { emitted.push_back("activated " + std::to_string(id)); });
    QObject::connect(&filter, &SpecialKeySequenceFilter::signalQuasiSequenceDeactivated,
                     [&](int id) { emitted.push_back("deactivated " + std::to_string(id)); });
    QObject::connect(&filter, &SpecialKeySequenceFilter::signalQuasiKey,
                     [&](unsigned short code) { emitted.push_back("key " + std::to_string(code)); });

    for (std::size_t i = 0; i < row.steps.size(); ++i) {
        const Step& step = row.steps[i];
        // Cleared before each step, so that a signal is charged to the step that caused it.
        emitted.clear();
        SpecialKeyVerdict verdict;
        // This comparison and the next have to come before the plain special-key branch, which
        // takes whatever is left as a key code.
        if (step.input == REGULAR) {
            verdict = filter.handleRegularKey();
        } else if (step.input >= QUASI_KEY_BASE) {
            verdict = filter.handleQuasiKey(static_cast<unsigned short>(step.input - QUASI_KEY_BASE));
        } else {
            verdict = filter.handleSpecialKey(step.input);
        }
        EXPECT_EQ(verdict, step.verdict) << "step " << i;
        EXPECT_EQ(emitted, step.emits) << "step " << i;
    }
}

// In setupSequence, codes 0 and 6 are held back, a repeated 0 is ignored, and 7 completes the
// sequence, discards the held keys and activates id 0. Releasing Shift, code 1, deactivates it,
// and the next 0 starts afresh. With the first key passed on, that press and its release are both
// answered Process. A key that breaks a sequence gives FlushAndProcess, so the held keys are
// replayed first, whereas a click, code 8, gives FlushAndIgnore: replay, then drop the click. With
// repeats acknowledged, a second 0 counts as such a break.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, FilterTest,
    ::testing::Values(
        FilterRow{"setupSequence",
                  false,
                  false,
                  false,
                  {{0, Hold, {}},
                   {0, Ignore, {}},
                   {6, Hold, {}},
                   {7, ClearHeld, {"activated 0"}},
                   {1, Ignore, {"deactivated 0"}},
                   {0, Hold, {}}}},
        FilterRow{"setupSequenceFirstKeyPassedOn",
                  true,
                  false,
                  false,
                  {{0, Process, {}},
                   {0, Ignore, {}},
                   {6, Hold, {}},
                   {7, ClearHeld, {"activated 0"}},
                   {1, Process, {"deactivated 0"}}}},
        FilterRow{"shiftThenLetterReplays", false, false, false, {{0, Hold, {}}, {REGULAR, FlushAndProcess, {}}}},
        FilterRow{"shiftThenEndReplays", false, false, false, {{0, Hold, {}}, {21, FlushAndProcess, {}}}},
        FilterRow{"shiftThenClickReplaysAndDrops", false, false, false, {{0, Hold, {}}, {8, FlushAndIgnore, {}}}},
        FilterRow{"clickAloneDropped", false, false, false, {{8, Ignore, {}}, {23, Ignore, {}}}},
        FilterRow{"plainKeysPass", false, false, false, {{REGULAR, Process, {}}, {6, Process, {}}, {21, Process, {}}}},
        FilterRow{"ctrlAltEnd",
                  false,
                  false,
                  false,
                  {{9, Hold, {}},
                   {15, Hold, {}},
                   {21, ClearHeld, {"activated 1"}},
                   {22, ClearHeld, {}},
                   {16, ClearHeld, {}},
                   {10, Ignore, {"deactivated 1"}}}},
        FilterRow{
            "altCtrlEnd", false, false, false, {{17, Hold, {}}, {11, Hold, {}}, {21, ClearHeld, {"activated 2"}}}},
        FilterRow{"repeatAcknowledgedBreaksSequence", false, true, false, {{0, Hold, {}}, {0, FlushAndProcess, {}}}},
        FilterRow{"letterInCompletedSequenceEndsIt",
                  false,
                  false,
                  false,
                  {{0, Hold, {}}, {6, Hold, {}}, {7, ClearHeld, {"activated 0"}}, {REGULAR, Process, {}}}},
        FilterRow{"setupModeKey", false, false, true, {{QUASI_KEY_BASE + 46, Consumed, {"key 46"}}}}),
    [](const ::testing::TestParamInfo<FilterRow>& info) { return std::string(info.param.name); });

TEST(FilterSequencesTest, OneSequencePerIdAndBackoutEndsCompletedOnes)
{
    SpecialKeySequenceFilter filter;
    // With first-key processing off, the first press is held, which the checks for Hold below rely
    // on.
    filter.disableProcessingOfFirstKeyInASequence();
    filter.addQuasiSequence(QuasiSequence("LShift Down, Space Down", ",", 0));
    // Has the same id as the line above and therefore replaces that sequence instead of adding a
    // second one.
    filter.addQuasiSequence(QuasiSequence("LCtrl Down, End Down", ",", 0));
    // No sequence has id 7, so this removal must change nothing.
    filter.removeQuasiSequence(7);
    ASSERT_EQ(filter.getQuasiSequences().size(), 1u);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(filter.getQuasiSequences()[0].getKeys(), (std::vector<int>{9, 21}));

    std::vector<int> deactivated;
    QObject::connect(&filter, &SpecialKeySequenceFilter::signalQuasiSequenceDeactivated,
                     [&](int id) { deactivated.push_back(id); });
    EXPECT_EQ(filter.handleSpecialKey(9), Hold);
    // LCtrl Down and End Down are the whole sequence, so it is complete here and stays active
    // until something ends it.
    EXPECT_EQ(filter.handleSpecialKey(21), ClearHeld);
    // Ends the completed sequence without any key release: id 0 is reported as deactivated and no
    // sequence counts as composed any more.
    filter.backoutQuasiState();
    EXPECT_EQ(deactivated, std::vector<int>{0});
    EXPECT_FALSE(filter.isAnyQuasiComposed());
    // After the reset the next press starts afresh.
    EXPECT_EQ(filter.handleSpecialKey(9), Hold);
}

// The recorder's results: the text, whether it ended, the errors signalled.
struct Recording {
    QString text;
    // Counts the end signals: 1 for a finished recording, 0 for one that was refused.
    int ends = 0;
    std::vector<int> errors;
};

// Builds a key event with the given type and key value; repeat marks a press produced by holding
// the key down.
InputEventPtr key(InputEvent::EventType type, OrvKeybdMouse::KeyValues value, bool repeat = false)
{
    return std::make_shared<InputEvent>(type, value, 0UL, 0U, repeat);
}

// Plays the events into a new recorder and collects what it reports. Key events have to be
// answered true even when they cannot form a sequence, because a refusal is reported through the
// error signal and not through the return value.
Recording record(const std::vector<InputEventPtr>& events)
{
    SpecialKeyHandle handle("editor");
    Recording result;
    // The signals are connected before recording starts, so nothing sent from then on is missed.
    QObject::connect(&handle, &SpecialKeyHandle::signalEndQuasiSequence, [&] { ++result.ends; });
    QObject::connect(&handle, &SpecialKeyHandle::signalDisplayErrorMessage,
                     [&](int code) { result.errors.push_back(code); });
    handle.createQuasiSequence();
    for (const InputEventPtr& event : events) {
        EXPECT_TRUE(handle.handleInputEvent(event));
    }
    // The text has to be fetched here, since the recorder is destroyed when this function returns.
    result.text = handle.getKeySequence();
    return result;
}

TEST(RecorderTest, RecordsModifierStepsUntilTheFirstKeyIsReleased)
{
    using namespace OrvKeybdMouse;
    // Control goes down first, so its release ends the recording and is not a step itself. The
    // release of Alt before it is a step, which gives three in all.
    const Recording ctrlAlt = record({key(InputEvent::KeyDown, LeftControl), key(InputEvent::KeyDown, LeftAlt),
                                      key(InputEvent::KeyUp, LeftAlt), key(InputEvent::KeyUp, LeftControl)});
    EXPECT_EQ(ctrlAlt.text, "LCtrl Down, LAlt Down, LAlt Up");
    EXPECT_EQ(ctrlAlt.ends, 1);
    EXPECT_TRUE(ctrlAlt.errors.empty());

    // The Shift press's own repeats add nothing.
    const Recording setup =
        record({key(InputEvent::KeyDown, LeftShift), key(InputEvent::KeyDown, LeftShift, true),
                key(InputEvent::KeyDown, Space), key(InputEvent::KeyUp, Space), key(InputEvent::KeyUp, LeftShift)});
    EXPECT_EQ(setup.text, "LShift Down, Space Down, Space Up");
    EXPECT_EQ(setup.ends, 1);
}

TEST(RecorderTest, ReportsWhatCannotBeASequence)
{
    using namespace OrvKeybdMouse;
    // A local row type keeps the refused recordings together; the name is printed on failure,
    // since the rows share one test.
    struct Row {
        const char* name;
        std::vector<InputEventPtr> events;
        std::vector<int> errors;
    };
    // Error 21 answers a sequence that opens with Space, 20 a key without a key value, 18 too few
    // steps and 19 too many. The last row has six steps before RightControl is released: three
    // presses and releases of Alt and Control around a fourth press, then Shift. Each row expects
    // a single error, so the press and release of the letter key must not be reported twice.
    const std::vector<Row> rows{
        {"spaceWithoutModifier", {key(InputEvent::KeyDown, Space)}, {21}},
        {"letterKey", {key(InputEvent::KeyDown, NoKeyValue), key(InputEvent::KeyUp, NoKeyValue)}, {20}},
        {"shiftAlone", {key(InputEvent::KeyDown, LeftShift), key(InputEvent::KeyUp, LeftShift)}, {18}},
        {"sixSteps",
         {key(InputEvent::KeyDown, RightControl), key(InputEvent::KeyDown, RightAlt), key(InputEvent::KeyUp, RightAlt),
          key(InputEvent::KeyDown, RightAlt), key(InputEvent::KeyUp, RightAlt), key(InputEvent::KeyDown, RightShift),
          key(InputEvent::KeyUp, RightControl)},
         {19}},
    };
    for (const Row& row : rows) {
        const Recording result = record(row.events);
        EXPECT_EQ(result.errors, row.errors) << row.name;
        // A refused recording must not send the end signal as well.
        EXPECT_EQ(result.ends, 0) << row.name;
    }
}

TEST(RecorderTest, OnlyKeyEventsAreSteps)
{
    SpecialKeyHandle handle("editor");
    // A mouse event is not taken, so the caller can still offer it elsewhere.
    EXPECT_FALSE(handle.handleInputEvent(std::make_shared<InputEvent>(InputEvent::MouseMove)));
    // No recording was started here, which shows that held keys are tracked without one.
    handle.handleInputEvent(key(InputEvent::KeyDown, OrvKeybdMouse::LeftShift));
    EXPECT_TRUE(handle.anyQuasiKeysDown());
    // Losing the focus has to forget the held keys, because a release that happens elsewhere may
    // not arrive here. The null event shows that its contents are not needed.
    handle.focusOutEvent(nullptr);
    EXPECT_FALSE(handle.anyQuasiKeysDown());
}

} // namespace
} // namespace Testing
} // namespace Receiver
