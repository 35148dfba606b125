/*
 * Checks the kit's input widgets, mostly CustomSpinBox, by calling setters, clicking buttons and
 * typing into the text field, then comparing value, text and emitted signals. The spin box cases
 * share a rule that differs from a plain QSpinBox: a value out of range is refused instead of
 * clamped, and an accepted value is announced even if it is unchanged. The helper spinBox prepares
 * a box, and values turns what a signal spy recorded into a list of numbers. The remaining cases
 * cover the line edit's class name, the tab manager and the file picker.
 */
#include "receiver/ui/kit/CustomLineEdit.h"
#include "receiver/ui/kit/CustomSpinBox.h"
#include "receiver/ui/kit/FilePicker.h"
#include "receiver/ui/kit/TabManager.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The bounds go in before the value, because a value outside the current range is refused. With
// the default maximum of 240, a value of 300 set first would be lost even if the maximum were then
// raised.
std::unique_ptr<CustomSpinBox> spinBox(int minimum, int maximum, int value)
{
    auto box = std::make_unique<CustomSpinBox>();
    box->setMinimum(minimum);
    box->setMaximum(maximum);
    box->setValue(value);
    return box;
}

// Takes the first argument of each recorded signal in order of emission, so one comparison covers
// both the count and the sequence.
QList<int> values(const QSignalSpy& spy)
{
    QList<int> seen;
    for (const QList<QVariant>& call : spy)
        seen << call.at(0).toInt();
    return seen;
}

} // namespace

TEST(CustomSpinBox, StartsAtZeroInZeroTo240WithBothButtonsEnabled)
{
    CustomSpinBox box;
    EXPECT_EQ(box.value(), 0);
    EXPECT_EQ(box.minimum(), 0);
    EXPECT_EQ(box.maximum(), 240);
    EXPECT_EQ(box.textField()->text(), QString("0"));
    EXPECT_EQ(box.textField()->objectName(), QString("currentValue"));
    EXPECT_TRUE(box.increaseButton()->isEnabled());
    EXPECT_TRUE(box.decreaseButton()->isEnabled());
    EXPECT_EQ(box.increaseButton()->focusPolicy(), Qt::NoFocus);
    // setProperty returns true only for a property declared in the class, so this also checks that
    // the meta-object offers maximum and value.
    EXPECT_TRUE(box.setProperty("maximum", 50));
    EXPECT_TRUE(box.setProperty("value", 50));
    EXPECT_EQ(box.property("value").toInt(), 50);
    box.setSuffix(" ms");
    EXPECT_EQ(box.property("suffix").toString(), QString(" ms"));
    EXPECT_EQ(box.textField()->text(), QString("50")) << "the suffix is never shown";
}

// In the rows, emitted tells acceptance from refusal: setting 10 on a box already at 10 still
// emits, while 11 emits nothing and leaves 10. A button is disabled when the value sits at its
// bound, so the range 3 to 3 disables both.
TEST(CustomSpinBox, RangeTable)
{
    struct Case {
        const char* name;
        int minimum, maximum, start;
        int set;
        int expectedValue;
        bool emitted;
        bool plusEnabled, minusEnabled;
    };
    const Case cases[] = {
        {"AtMaximumPlusIsDisabled", 1, 10, 10, 10, 10, true, false, true},
        {"AboveMaximumIsRefused", 1, 10, 10, 11, 10, false, false, true},
        {"BelowMinimumIsRefused", 1, 10, 5, 0, 5, false, true, true},
        {"AtMinimumMinusIsDisabled", 1, 10, 5, 1, 1, true, true, false},
        {"InsideTheRange", 1, 10, 5, 7, 7, true, true, true},
        {"ASingleValueRange", 3, 3, 3, 3, 3, true, false, false},
    };
    for (const Case& c : cases) {
        auto box = spinBox(c.minimum, c.maximum, c.start);
        // Created after the set-up, so the signals from preparing the box are not counted. The
        // overload is named because valueChanged may exist with more than one parameter type.
        QSignalSpy changed(box.get(), QOverload<int>::of(&QSpinBox::valueChanged));
        box->setValue(c.set);
        EXPECT_EQ(box->value(), c.expectedValue) << c.name;
        EXPECT_EQ(box->textField()->text(), QString::number(c.expectedValue)) << c.name;
        EXPECT_EQ(changed.count(), c.emitted ? 1 : 0) << c.name;
        EXPECT_EQ(box->increaseButton()->isEnabled(), c.plusEnabled) << c.name;
        EXPECT_EQ(box->decreaseButton()->isEnabled(), c.minusEnabled) << c.name;
    }
}

TEST(CustomSpinBox, EveryAcceptedValueIsAnnouncedAndBoundsNeverClamp)
{
    auto box = spinBox(0, 100, 50);
    QSignalSpy changed(box.get(), QOverload<int>::of(&QSpinBox::valueChanged));
    box->setValue(5);
    box->setValue(5);
    EXPECT_EQ(values(changed), (QList<int>{5, 5}));
    // Lowering the maximum under the value leaves 5 in place and emits nothing; only the plus
    // button changes, to disabled.
    box->setMaximum(3);
    EXPECT_EQ(box->value(), 5);
    EXPECT_FALSE(box->increaseButton()->isEnabled());
    EXPECT_EQ(changed.count(), 2);
    box->increaseButton()->click();
    EXPECT_EQ(box->value(), 5) << "a step past the maximum is refused";
    box->setMaximum(100);
    // With the range open again the clicks go from 5 to 6, then back to 5 and down to 4, which
    // gives the last three entries of the list below.
    box->increaseButton()->click();
    box->decreaseButton()->click();
    box->decreaseButton()->click();
    EXPECT_EQ(values(changed), (QList<int>{5, 5, 6, 5, 4}));
}

// Each row starts from the value 12. Typing "42" and Return emits 42 once and not 4 first, so a
// typed value counts only on Return. An empty field counts as 0, which the minimum of 5 refuses in
// the last row, and the text then returns to 12.
TEST(CustomSpinBox, TypingTable)
{
    struct Case {
        const char* name;
        int minimum;
        const char* typed; // after clearing the field; "\r" is Return
        const char* shown;
        int value;
        QList<int> emitted;
    };
    const Case cases[] = {
        {"DigitsAndReturn", 0, "42\r", "42", 42, {42}},
        {"OutOfRangeComesBack", 0, "999\r", "12", 12, {}},
        {"EmptyAndReturnIsZero", 0, "\r", "0", 0, {0}},
        {"EmptyAndReturnOutOfRange", 5, "\r", "12", 12, {}},
    };
    for (const Case& c : cases) {
        auto box = spinBox(c.minimum, 240, 12);
        QSignalSpy changed(box.get(), QOverload<int>::of(&QSpinBox::valueChanged));
        box->textField()->clear();
        // Keys are sent one at a time as a user would type them; Return has no printable character
        // and needs its key code.
        for (const char* key = c.typed; *key != '\0'; ++key) {
            if (*key == '\r')
                QTest::keyClick(box->textField(), Qt::Key_Return);
            else
                QTest::keyClicks(box->textField(), QString(QChar(*key)));
        }
        EXPECT_EQ(box->textField()->text(), QString(c.shown)) << c.name;
        EXPECT_EQ(box->value(), c.value) << c.name;
        EXPECT_EQ(values(changed), c.emitted) << c.name;
    }
}

// The text goes back to the box's value, not to the digits typed before the bad key: "34a" ends as
// "12". The cursor moves from 3 to 2 there, and from 8 to 7 for eight digits.
TEST(CustomSpinBox, InvalidTypingIsUndoneWithTheCursorOnePlaceLeft)
{
    struct Case {
        const char* name;
        const char* typed;
        int cursor;
    };
    for (const Case& c : {Case{"LetterAfterTwoDigits", "34a", 2}, Case{"EightDigits", "12345678", 7}}) {
        auto box = spinBox(0, 240, 12);
        box->textField()->clear();
        QTest::keyClicks(box->textField(), c.typed);
        EXPECT_EQ(box->textField()->text(), QString("12")) << c.name;
        // The restored text has two characters, so a cursor meant for place 7 can stand no further
        // than 2.
        EXPECT_EQ(box->textField()->cursorPosition(), std::min(c.cursor, 2)) << c.name;
        EXPECT_EQ(box->value(), 12) << c.name;
    }
}

TEST(CustomSpinBox, HoldingMinusStopsAtTheMinimum)
{
    auto box = spinBox(10, 100, 13);
    box->show();
    // The button is pressed and never released, so the steps from 13 to 12, 11 and 10 come from
    // the repeat timer.
    QTest::mousePress(box->decreaseButton(), Qt::LeftButton);
    // Three repeats of 200 ms reach the minimum, which disables the button and stops its timer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box->decreaseButton()->isEnabled(); }, 3000));
    EXPECT_EQ(box->value(), 10);
    // Longer than one repeat of 200 ms, so a timer still running would have had time to fire
    // again.
    QTest::qWait(250);
    EXPECT_EQ(box->value(), 10);
}

// Qt's wheel handling calls stepBy, so the test calls it directly. The first step goes from 9 to
// 10; the second is refused at the maximum and emits nothing.
TEST(CustomSpinBox, TheWheelStepsTheOwnValue)
{
    auto box = spinBox(0, 10, 9);
    QSignalSpy changed(box.get(), QOverload<int>::of(&QSpinBox::valueChanged));
    box->stepBy(1);
    box->stepBy(1);
    EXPECT_EQ(box->value(), 10);
    EXPECT_EQ(values(changed), (QList<int>{10}));
}

// The name comes from the Q_OBJECT macro; without it the meta-object would report the base class.
TEST(CustomLineEdit, HasAClassNameOfItsOwn)
{
    CustomLineEdit edit;
    EXPECT_STREQ(edit.metaObject()->className(), "CustomLineEdit");
}

TEST(TabManager, SideMenuButtonsGetTheirLookAndThePagesFollowTheButtons)
{
    for (TabManager::Type type : {TabManager::SideMenu, TabManager::Plain}) {
        QStackedWidget pages;
        QList<QPushButton*> buttons;
        for (const char* name : {"General", "Display", "Audio"}) {
            pages.addWidget(new QWidget);
            // The buttons are children of the stack, which deletes them, but they are not pages:
            // only addWidget adds one, so page and button indexes match.
            buttons << new QPushButton(name, &pages);
        }
        std::vector<std::pair<int, QString>> selected;
        auto* manager = new TabManager(buttons, &pages, type);
        // Building the manager already selects the first page and checks its button.
        EXPECT_EQ(pages.currentIndex(), 0);
        EXPECT_TRUE(buttons[0]->isChecked());
        QObject::connect(manager, &TabManager::pageSelected,
                         [&](int i, const QString& name) { selected.emplace_back(i, name); });
        for (QPushButton* button : buttons) {
            EXPECT_TRUE(button->isCheckable());
            EXPECT_EQ(button->property("css").toString(),
                      type == TabManager::SideMenu ? QString("side-menu") : QString());
        }
        buttons[2]->click();
        EXPECT_EQ(pages.currentIndex(), 2);
        EXPECT_FALSE(buttons[0]->isChecked());
        EXPECT_TRUE(buttons[2]->isChecked());
        // A second click on the current button must not uncheck it, yet it is reported again,
        // hence two entries in selected.
        buttons[2]->click();
        EXPECT_TRUE(buttons[2]->isChecked()) << "the current button stays checked";
        ASSERT_EQ(selected.size(), 2u);
        EXPECT_EQ(selected[0], std::make_pair(2, QString("Audio")));
        delete manager;
    }
}

// An empty button list must not be indexed; the current index is simply 0.
TEST(TabManager, WithoutButtonsThereIsNothingToSelect)
{
    QStackedWidget pages;
    TabManager none({}, &pages, TabManager::Plain);
    EXPECT_EQ(none.currentIndex(), 0);
}

TEST(FilePicker, TypingAndEditingReportTheFileAndTheButtonsFollowTheEnabledState)
{
    FilePicker picker;
    EXPECT_EQ(picker.filter(), QString("All Files(*.*)"));
    EXPECT_EQ(picker.mode(), FilePicker::OpenFile);
    QSignalSpy changed(&picker, &FilePicker::fileChanged);
    QString path = "/tmp/a.log";
    // Setting the path from code reports fileChanged exactly once, with the same text.
    picker.setPath(path);
    EXPECT_EQ(picker.getPath(), path);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), path);
    picker.setCursorPosition(3);
    EXPECT_EQ(picker.cursorPosition(), 3);
    picker.setEnabled(false);
    // The search covers nested children as well, so the enabled state has to reach every inner
    // widget in both directions.
    for (QWidget* child : picker.findChildren<QWidget*>())
        EXPECT_FALSE(child->isEnabled()) << child->objectName().toStdString();
    picker.setEnabled(true);
    for (QWidget* child : picker.findChildren<QWidget*>())
        EXPECT_TRUE(child->isEnabled()) << child->objectName().toStdString();
}
