/*
 * Drives the input dialog through its blocking getters and as a plain widget. For the getters, a
 * check is queued first and runs inside the dialog's own event loop; the dialog then ends by
 * time-out or by a simulated key. The other tests call slots or send keys directly and look at the
 * OK button, the result and the width.
 */
#include "utilities/HelpViewer/TimedInputDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Utilities::TimedInputDialog;

// Runs check on the modal dialog once it is up; the dialog then ends by its own time-out.
void whenModal(std::function<void(TimedInputDialog*)> check)
{
    // A zero timer fires only once an event loop runs, so this must be called before the getter
    // that blocks.
    QTimer::singleShot(0, [check] {
        auto* dialog = qobject_cast<TimedInputDialog*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda; the test itself goes on until the dialog
        // times out.
        ASSERT_NE(dialog, nullptr);
        check(dialog);
    });
}

TEST(TimedInputDialog, UnansweredTextTimesOutEmptyAndNotOk)
{
    // Starts as the opposite of the expected result, which proves that the getter wrote it.
    bool ok = true;
    QString seenName;
    whenModal([&](TimedInputDialog* d) {
        seenName = d->objectName();
        EXPECT_EQ(d->windowTitle(), "Caption");
        EXPECT_EQ(d->lineEdit()->echoMode(), QLineEdit::Password);
    });
    const QString text =
        TimedInputDialog::getText("Caption", "Password:", QLineEdit::Password, "secret", &ok, nullptr, nullptr, 100);
    // Null, not merely empty, and not the prefilled "secret".
    EXPECT_TRUE(text.isNull());
    EXPECT_FALSE(ok);
    EXPECT_EQ(seenName, "qt_inputdlg_gettext");
}

TEST(TimedInputDialog, AcceptedTextIsReturned)
{
    bool ok = false;
    whenModal([](TimedInputDialog* d) {
        d->lineEdit()->setText("typed");
        QTest::keyClick(d->lineEdit(), Qt::Key_Return);
    });
    // Return closes the dialog at once, so the 20 seconds are only an upper limit and are not
    // waited for.
    EXPECT_EQ(TimedInputDialog::getText("c", "l", QLineEdit::Normal, "", &ok, nullptr, "named", 20000), "typed");
    EXPECT_TRUE(ok);
}

TEST(TimedInputDialog, UnansweredNumbersAndItemsReturnWhatTheWidgetHolds)
{
    bool ok = true;
    whenModal([](TimedInputDialog* d) {
        EXPECT_EQ(d->spinBox()->minimum(), 0);
        EXPECT_EQ(d->spinBox()->maximum(), 10);
        EXPECT_EQ(d->objectName(), "qt_inputdlg_getint");
    });
    EXPECT_EQ(TimedInputDialog::getInteger("c", "l", 5, 0, 10, 1, &ok, nullptr, nullptr, 100), 5);
    EXPECT_FALSE(ok);

    // Reset, because the previous call left it false and the next check would pass without a
    // write.
    ok = true;
    EXPECT_DOUBLE_EQ(TimedInputDialog::getDouble("c", "l", 2.5, 0.0, 10.0, 2, &ok, nullptr, nullptr, 100), 2.5);
    EXPECT_FALSE(ok);

    whenModal([](TimedInputDialog* d) {
        EXPECT_EQ(d->type(), TimedInputDialog::EditableComboBox);
        EXPECT_EQ(d->editableComboBox()->count(), 3);
        // The three items went into the other box; the plain combo box stays empty.
        EXPECT_EQ(d->comboBox()->count(), 0);
    });
    EXPECT_EQ(TimedInputDialog::getItem("c", "l", {"RAW", "Tavix2", "JPEGLS1"}, 1, true, &ok, nullptr, nullptr, 100),
              "Tavix2");
    EXPECT_FALSE(ok);
    // A null ok pointer is allowed, and the current item still comes back after the time-out.
    EXPECT_EQ(TimedInputDialog::getItem("c", "l", {"a", "b"}, 0, false, nullptr, nullptr, nullptr, 100), "a");
}

TEST(TimedInputDialog, ReturnAcceptsOnlyNonEmptyTextWhileOkStaysEnabled)
{
    TimedInputDialog dialog("Name:", nullptr, "d", true, TimedInputDialog::LineEdit);
    dialog.show();
    auto* ok = dialog.findChild<QPushButton*>("qt_ok_btn");
    ASSERT_NE(ok, nullptr);
    // The slot is called directly, since an empty field that stays empty emits no change.
    dialog.textChanged(QString());
    EXPECT_TRUE(ok->isEnabled());
    QTest::keyClick(dialog.lineEdit(), Qt::Key_Return);
    // The key was swallowed and tryAccept() refused the empty text, so the dialog is still open.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.lineEdit()->setText("x");
    QTest::keyClick(dialog.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(TimedInputDialog, ValidatorDecidesWhetherOkIsEnabled)
{
    TimedInputDialog dialog("Value:", nullptr, "d", true, TimedInputDialog::LineEdit);
    auto* ok = dialog.findChild<QPushButton*>("qt_ok_btn");
    dialog.lineEdit()->setValidator(new QDoubleValidator(0.0, 10.0, 2, dialog.lineEdit()));
    // Within 0 to 10 and with two decimals, so the validator finds it acceptable.
    dialog.lineEdit()->setText("3.25");
    EXPECT_TRUE(ok->isEnabled());
    dialog.lineEdit()->setText("");
    EXPECT_FALSE(ok->isEnabled());

    TimedInputDialog spin("Value:", nullptr, "s", true, TimedInputDialog::SpinBox);
    auto* spinOk = spin.findChild<QPushButton*>("qt_ok_btn");
    // There is no validator here and the page is not the line edit, so the empty text alone
    // disables OK.
    spin.textChanged(QString());
    EXPECT_FALSE(spinOk->isEnabled());
}

TEST(TimedInputDialog, WidthIsTheLargerOf400AndTheSizeHint)
{
    TimedInputDialog narrow("Short", nullptr, "n", true, TimedInputDialog::LineEdit);
    EXPECT_EQ(narrow.width(), 400);

    // 120 wide letters need more than 400 pixels at any width above 3.4 pixels each.
    const QString longLabel(120, QLatin1Char('W'));
    TimedInputDialog probe(longLabel, nullptr, "p", true, TimedInputDialog::LineEdit);
    TimedInputDialog wide(longLabel, nullptr, "w", true, TimedInputDialog::LineEdit);
    EXPECT_GT(wide.width(), 400);
    EXPECT_EQ(wide.width(), wide.sizeHint().width());
}

TEST(TimedInputDialog, ExecWithATimeOutEndsRejected)
{
    TimedInputDialog dialog("Label", nullptr, "e", true, TimedInputDialog::SpinBox);
    // Nobody answers, so only the timer can end this call.
    EXPECT_EQ(dialog.exec(50), QDialog::Rejected);
}

} // namespace
