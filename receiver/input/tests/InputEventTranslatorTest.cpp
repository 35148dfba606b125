/*
 * Turns hand-built Qt events into InputEvent objects and checks the resulting fields. Mouse,
 * wheel, tablet and key translation are driven by tables: one parameterised test builds a Qt event
 * from a row, passes it to a translator from the factory and compares the result with the rest of
 * the row. The single tests cover what a table can't show, such as null input, object identity and
 * how often a warning is logged. Most calls go through the QEvent overload, which picks the
 * translation by event type, while some tablet and mouse calls use the derived pointer directly.
 */
#include "receiver/input/InputEventTranslatorFactory.h"
#include "receiver/input/XcbInputEventTranslator.h"

#include "utilities/Log/testing/LogCapture.h"

#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

using OrvKeybdMouse::ExtendedButton;
using OrvKeybdMouse::MouseButton;

// The first fields after the name feed the Qt event and the rest are the expected result. Rows for
// ordinary buttons and moves expect XButton1 in extendedButton, so that value alone doesn't mean a
// side button was used; type has to be one of the Extended kinds.
struct MouseCase {
    const char* name;
    QEvent::Type qtType;
    Qt::MouseButton button;
    QPointF position;
    InputEvent::EventType type;
    MouseButton mouseButton;
    ExtendedButton extendedButton;
    int x;
    int y;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MouseCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const MouseCase& c, std::ostream* os)
{
    *os << c.name;
}

class QtMouseTranslation : public ::testing::TestWithParam<MouseCase> {};

TEST_P(QtMouseTranslation, GivesTypeButtonAndRoundedPosition)
{
    const MouseCase& c = GetParam();
    // The row's button fills both the changed button and the held buttons, so a release here still
    // lists its own button as held. These rows therefore can't tell which of the two the
    // translator reads.
    QMouseEvent qt(c.qtType, c.position, c.button, c.button, Qt::NoModifier);
    const auto translator = InputEventTranslatorFactory::create();
    // Through the dispatch by event type, as the display's input state calls it.
    const InputEventPtr event = translator->translate(static_cast<QEvent*>(&qt));
    // Fatal, because the checks below dereference the pointer.
    ASSERT_TRUE(event);
    EXPECT_EQ(event->type, c.type);
    EXPECT_EQ(event->mouseButton, c.mouseButton);
    EXPECT_EQ(event->extendedButton, c.extendedButton);
    EXPECT_EQ(event->x, c.x);
    EXPECT_EQ(event->y, c.y);
    // A mouse event must leave the wheel and key fields at their neutral values, so a consumer
    // never sees leftovers of another kind of input.
    EXPECT_EQ(event->wheelDelta, 0);
    EXPECT_EQ(event->keyValue, OrvKeybdMouse::NoKeyValue);
}

// Positions round to the nearest integer with halves going up, as floor(v + 0.5) does: 10.5 gives
// 11 and 10.49 gives 10, while -10.5 gives -10 and -10.51 gives -11. A double click is expected as
// a plain press, and the side buttons change the event type instead of filling mouseButton. A
// button with no counterpart still gives a MousePress, with NoButton.
const MouseCase mouseCases[] = {
    {"LeftPress",
     QEvent::MouseButtonPress,
     Qt::LeftButton,
     {1, 2},
     InputEvent::MousePress,
     MouseButton::LeftButton,
     ExtendedButton::XButton1,
     1,
     2},
    {"LeftDoubleClickIsASecondPress",
     QEvent::MouseButtonDblClick,
     Qt::LeftButton,
     {1, 2},
     InputEvent::MousePress,
     MouseButton::LeftButton,
     ExtendedButton::XButton1,
     1,
     2},
    {"MiddleRelease",
     QEvent::MouseButtonRelease,
     Qt::MiddleButton,
     {0, 0},
     InputEvent::MouseRelease,
     MouseButton::MiddleButton,
     ExtendedButton::XButton1,
     0,
     0},
    {"RightPress",
     QEvent::MouseButtonPress,
     Qt::RightButton,
     {5, 6},
     InputEvent::MousePress,
     MouseButton::RightButton,
     ExtendedButton::XButton1,
     5,
     6},
    {"XButton1Press",
     QEvent::MouseButtonPress,
     Qt::XButton1,
     {0, 0},
     InputEvent::ExtendedMousePress,
     MouseButton::NoButton,
     ExtendedButton::XButton1,
     0,
     0},
    {"XButton2Press",
     QEvent::MouseButtonPress,
     Qt::XButton2,
     {0, 0},
     InputEvent::ExtendedMousePress,
     MouseButton::NoButton,
     ExtendedButton::XButton2,
     0,
     0},
    {"XButton2DoubleClick",
     QEvent::MouseButtonDblClick,
     Qt::XButton2,
     {0, 0},
     InputEvent::ExtendedMousePress,
     MouseButton::NoButton,
     ExtendedButton::XButton2,
     0,
     0},
    {"XButton2Release",
     QEvent::MouseButtonRelease,
     Qt::XButton2,
     {0, 0},
     InputEvent::ExtendedMouseRelease,
     MouseButton::NoButton,
     ExtendedButton::XButton2,
     0,
     0},
    {"MoveRoundsHalvesUp",
     QEvent::MouseMove,
     Qt::NoButton,
     {10.5, 10.49},
     InputEvent::MouseMove,
     MouseButton::NoButton,
     ExtendedButton::XButton1,
     11,
     10},
    {"MoveRoundsNegativeHalvesTowardZero",
     QEvent::MouseMove,
     Qt::NoButton,
     {-10.5, -10.51},
     InputEvent::MouseMove,
     MouseButton::NoButton,
     ExtendedButton::XButton1,
     -10,
     -11},
    {"OtherButtonPressHasNoButton",
     QEvent::MouseButtonPress,
     Qt::ExtraButton4,
     {0, 0},
     InputEvent::MousePress,
     MouseButton::NoButton,
     ExtendedButton::XButton1,
     0,
     0},
};

// The row name becomes part of the test name, so it must be unique within the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, QtMouseTranslation, ::testing::ValuesIn(mouseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QtEventDispatch, DragMoveTakesTheDragPositionAndNoButton)
{
    // The drag event keeps only a pointer to the mime data, so the data is declared first and
    // outlives it.
    QMimeData data;
    // The left button is held during the drag, yet the result must report NoButton.
    QDragMoveEvent drag(QPoint(-7, 9), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    const InputEventPtr event = InputEventTranslatorFactory::create()->translate(static_cast<QEvent*>(&drag));
    EXPECT_EQ(event->type, InputEvent::DragMove);
    EXPECT_EQ(event->mouseButton, MouseButton::NoButton);
    EXPECT_EQ(event->x, -7);
    EXPECT_EQ(event->y, 9);
}

// Unhandled input gives an event of type NoEvent, not a null pointer, so a caller can read the
// type without checking first.
TEST(QtEventDispatch, OtherEventTypesAndNullGiveNoEvent)
{
    const auto translator = InputEventTranslatorFactory::create();
    QEvent enter(QEvent::Enter);
    // This is a bare QEvent that only carries a tablet type, so casting it down to QTabletEvent
    // would be invalid. Proximity is translated only when a QTabletEvent is passed directly, as
    // the tablet table does.
    QEvent proximity(QEvent::TabletEnterProximity);
    EXPECT_EQ(translator->translate(&enter)->type, InputEvent::NoEvent);
    EXPECT_EQ(translator->translate(&proximity)->type, InputEvent::NoEvent);
    // The cast selects the QEvent overload for the null pointer.
    EXPECT_EQ(translator->translate(static_cast<QEvent*>(nullptr))->type, InputEvent::NoEvent);
}

TEST(QtEventDispatch, EveryCallGivesANewEvent)
{
    const auto translator = InputEventTranslatorFactory::create();
    QMouseEvent qt(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    const InputEventPtr first = translator->translate(&qt);
    const InputEventPtr second = translator->translate(&qt);
    // The first event is still alive when the second is made, so different addresses prove two
    // objects and can't come from reused memory.
    EXPECT_NE(first.get(), second.get());
    // A count of one shows that the translator keeps no reference of its own, so the caller may
    // change or hold the event freely.
    EXPECT_EQ(first.use_count(), 1);
}

struct WheelCase {
    const char* name;
    QPoint angleDelta;
    QPointF position;
    InputEvent::EventType type;
    int delta;
    int x;
    int y;
};

void PrintTo(const WheelCase& c, std::ostream* os)
{
    *os << c.name;
}

class QtWheelTranslation : public ::testing::TestWithParam<WheelCase> {};

TEST_P(QtWheelTranslation, VerticalTurnWinsAndPositionIsTruncated)
{
    const WheelCase& c = GetParam();
    // The pixel delta is left empty, so the expected turn can come only from the angle delta.
    QWheelEvent qt(c.position, c.position, QPoint(), c.angleDelta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                   false);
    const InputEventPtr event = InputEventTranslatorFactory::create()->translate(static_cast<QEvent*>(&qt));
    EXPECT_EQ(event->type, c.type);
    EXPECT_EQ(event->wheelDelta, c.delta);
    EXPECT_EQ(event->x, c.x);
    EXPECT_EQ(event->y, c.y);
    EXPECT_EQ(event->mouseButton, MouseButton::NoButton);
}

// A nonzero vertical turn decides the result and the horizontal part is then lost: {120, -120}
// gives Wheel with -120. With no vertical turn the event is HorizontalWheel, even when both are 0.
// Unlike mouse positions, these drop the fraction: 10.9 gives 10, where rounding would give 11,
// and -0.5 gives 0.
const WheelCase wheelCases[] = {
    {"Down", {0, -120}, {10.9, 3.2}, InputEvent::Wheel, -120, 10, 3},
    {"Up", {0, 240}, {0, 0}, InputEvent::Wheel, 240, 0, 0},
    {"Horizontal", {120, 0}, {0, 0}, InputEvent::HorizontalWheel, 120, 0, 0},
    {"BothAxesReportVerticalOnly", {120, -120}, {0, 0}, InputEvent::Wheel, -120, 0, 0},
    {"NoTurnIsAHorizontalZero", {0, 0}, {0, 0}, InputEvent::HorizontalWheel, 0, 0, 0},
    {"NegativePositionTruncatesTowardZero", {0, 120}, {-10.9, -0.5}, InputEvent::Wheel, 120, -10, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, QtWheelTranslation, ::testing::ValuesIn(wheelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pointer type and held buttons are the only inputs that vary besides the event type; position,
// pressure, tilt and rotation are fixed in tabletEvent().
struct TabletCase {
    const char* name;
    QEvent::Type qtType;
    int pointerType;
    Qt::MouseButtons buttons;
    InputEvent::EventType type;
    InputEvent::TabletPointerType tabletPointerType;
    int tabletButtons;
};

void PrintTo(const TabletCase& c, std::ostream* os)
{
    *os << c.name;
}

class QtTabletTranslation : public ::testing::TestWithParam<TabletCase> {};

// The fractions are chosen to expose the conversions: 3.5 and -7.25 tell rounding from truncation,
// and so does the rotation of -45.7. The changed button is always NoButton, so the translated mask
// has to come from the held buttons.
QTabletEvent tabletEvent(QEvent::Type type, int pointerType, Qt::MouseButtons buttons)
{
    return QTabletEvent(type, QPointF(3.5, -7.25), QPointF(3.5, -7.25), QTabletEvent::Stylus, pointerType, 0.5, 10, -20,
                        0, -45.7, 0, Qt::NoModifier, 1, Qt::NoButton, buttons);
}

TEST_P(QtTabletTranslation, GivesTypePointerButtonsAndPenState)
{
    const TabletCase& c = GetParam();
    QTabletEvent qt = tabletEvent(c.qtType, c.pointerType, c.buttons);
    const InputEventPtr event = InputEventTranslatorFactory::create()->translate(&qt);
    EXPECT_EQ(event->type, c.type);
    EXPECT_EQ(event->tabletPointerType, c.tabletPointerType);
    EXPECT_EQ(event->tabletButtons, c.tabletButtons);
    // The high resolution position keeps the fraction, while x and y hold the same point rounded:
    // 3.5 becomes 4 and -7.25 becomes -7.
    EXPECT_FLOAT_EQ(event->hiResX, 3.5f);
    EXPECT_FLOAT_EQ(event->hiResY, -7.25f);
    EXPECT_EQ(event->x, 4);
    EXPECT_EQ(event->y, -7);
    EXPECT_FLOAT_EQ(event->pressure, 0.5f);
    EXPECT_EQ(event->xTilt, 10);
    EXPECT_EQ(event->yTilt, -20);
    // Rotation is truncated, not rounded: -45.7 gives -45, where rounding would give -46.
    EXPECT_EQ(event->rotation, -45);
    EXPECT_EQ(event->wheelDelta, 0);
}

// The button mask has the same bits as Qt's: left is 0x1, right 0x2 and middle 0x4, so middle and
// right together give 0x6. Hovering in or out of range and releasing give 0.
const TabletCase tabletCases[] = {
    {"PenPress", QEvent::TabletPress, QTabletEvent::Pen, Qt::LeftButton, InputEvent::TabletPress, InputEvent::Pen, 0x1},
    {"EraserPress", QEvent::TabletPress, QTabletEvent::Eraser, Qt::LeftButton, InputEvent::TabletPress,
     InputEvent::Eraser, 0x1},
    {"MoveWithBarrelButtons", QEvent::TabletMove, QTabletEvent::Pen, Qt::MiddleButton | Qt::RightButton,
     InputEvent::TabletMove, InputEvent::Pen, 0x6},
    {"Release", QEvent::TabletRelease, QTabletEvent::Pen, Qt::NoButton, InputEvent::TabletRelease, InputEvent::Pen, 0},
    {"EnterProximity", QEvent::TabletEnterProximity, QTabletEvent::Pen, Qt::NoButton, InputEvent::TabletEnterProximity,
     InputEvent::Pen, 0},
    {"LeaveProximity", QEvent::TabletLeaveProximity, QTabletEvent::Eraser, Qt::NoButton,
     InputEvent::TabletLeaveProximity, InputEvent::Eraser, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, QtTabletTranslation, ::testing::ValuesIn(tabletCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QtTabletDrops, PuckAndUnknownToolAreDroppedWithOneWarningNotAnException)
{
    // Must exist before the first translation, or the single warning would be missed.
    Utilities::Testing::LogCapture log;
    const auto translator = InputEventTranslatorFactory::create();
    QTabletEvent puck = tabletEvent(QEvent::TabletPress, QTabletEvent::Cursor, Qt::LeftButton);
    QTabletEvent unknown = tabletEvent(QEvent::TabletMove, QTabletEvent::UnknownPointer, Qt::NoButton);

    // Declared outside the assertion because the macro runs its statement in an inner block, and
    // the result is needed afterwards.
    InputEventPtr first;
    ASSERT_NO_THROW(first = translator->translate(static_cast<QEvent*>(&puck)));
    EXPECT_EQ(first->type, InputEvent::NoEvent);
    EXPECT_EQ(translator->translate(static_cast<QEvent*>(&unknown))->type, InputEvent::NoEvent);
    // Repeats the puck through the QTabletEvent overload, so both entry points are shown to drop
    // it.
    EXPECT_EQ(translator->translate(&puck)->type, InputEvent::NoEvent);

    // A tool sends a stream of events: one warning, then debug lines only.
    const auto warnings = log.linesWith("WARN");
    ASSERT_EQ(warnings.size(), 1u);
    // QTabletEvent::Cursor has the value 2, so the one warning belongs to the first event. The
    // unknown tool that follows gets no warning of its own.
    EXPECT_NE(warnings[0].find("pointer type 2"), std::string::npos) << warnings[0];
    // All three drops are still logged, one as the warning and two at a lower level.
    EXPECT_EQ(log.linesWith("tablet event dropped: pointer type").size(), 3u);
}

// A scanCode of 0 stands for a synthesised key event, which has no hardware code, so the key value
// must then be worked out from the Qt key and the modifiers.
struct KeyCase {
    const char* name;
    QEvent::Type qtType;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    bool autoRepeat;
    InputEvent::EventType type;
    int keyValue;
    std::uint64_t flags;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class QtKeyTranslation : public ::testing::TestWithParam<KeyCase> {};

TEST_P(QtKeyTranslation, GivesDirectionKeyValueAndFlags)
{
    const KeyCase& c = GetParam();
    // The native virtual key is passed as 0, so a nonzero nativeKeyCode in the result can only
    // come from the scan code.
    QKeyEvent qt(c.qtType, c.key, c.modifiers, c.scanCode, 0, 0, QString(), c.autoRepeat);
    const InputEventPtr event = InputEventTranslatorFactory::create()->translate(static_cast<QEvent*>(&qt));
    EXPECT_EQ(event->type, c.type);
    EXPECT_EQ(static_cast<int>(event->keyValue), c.keyValue);
    // The expected code is computed with the translator's own mapping, so this checks that the
    // mapping is applied, not that its entries are right. Synthesised keys and events that aren't
    // keys expect 0.
    EXPECT_EQ(event->nativeKeyCode, c.type == InputEvent::NoEvent || c.scanCode == 0
                                        ? 0u
                                        : XcbInputEventTranslator::virtualKeyCode(c.scanCode));
    EXPECT_EQ(event->isAutoRepeat, c.type == InputEvent::NoEvent ? false : c.autoRepeat);
    // The flags describe the state after the event. A shift press that arrives with NoModifier
    // expects ShiftFlag, and a control release that arrives with ControlModifier expects 0.
    EXPECT_EQ(event->modifierFlags, c.flags);
}

// The scan code separates keys that Qt reports alike: Key_Control with code 105 is the right one,
// with value 4, but without a code it falls back to the left one, with value 3. Keys that type a
// character have the value 0. For a synthesised 5 the keypad modifier decides: 69 with it, 0
// without.
const KeyCase keyCases[] = {
    // The toolkit reports a modifier key's own modifier as it is after the event.
    {"RightShiftByScanCode", QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, 62, false, InputEvent::KeyDown, 6,
     InputEvent::ShiftFlag},
    {"RightControlByScanCode", QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, 105, false, InputEvent::KeyUp,
     4, 0},
    {"LetterHasNoKeyValue", QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 38, false, InputEvent::KeyUp, 0, 0},
    {"RepeatedArrow", QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, 113, true, InputEvent::KeyDown, 22, 0},
    {"KeypadEnterByScanCode", QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, 104, false, InputEvent::KeyDown, 13,
     InputEvent::KeypadFlag},
    {"ChordFlags", QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, 115, false,
     InputEvent::KeyDown, 20, InputEvent::ControlFlag | InputEvent::AltFlag | InputEvent::CommandFlag},
    {"SynthesisedF5", QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, 0, false, InputEvent::KeyDown, 36, 0},
    {"SynthesisedF18", QEvent::KeyPress, Qt::Key_F18, Qt::NoModifier, 0, false, InputEvent::KeyDown, 49, 0},
    {"SynthesisedKeypadFive", QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, 0, false, InputEvent::KeyDown, 69,
     InputEvent::KeypadFlag},
    {"SynthesisedDigitFiveIsACharacter", QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, 0, false, InputEvent::KeyDown, 0,
     0},
    {"SynthesisedControlIsTheLeftOne", QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 0, false, InputEvent::KeyDown,
     3, InputEvent::ControlFlag},
    {"ShortcutOverrideIsNotAKey", QEvent::ShortcutOverride, Qt::Key_A, Qt::NoModifier, 38, false, InputEvent::NoEvent,
     0, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, QtKeyTranslation, ::testing::ValuesIn(keyCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
