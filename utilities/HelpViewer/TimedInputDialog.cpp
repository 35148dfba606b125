/*
 * Builds one dialog with four stacked input pages and runs it under a time-out. The static getters
 * each create a dialog, fill the page they need, block in exec() and read the widget before the
 * dialog is destroyed. Typing in the line edit drives textChanged(), which enables or disables OK,
 * while Return in it takes a separate path through tryAccept(). Both paths depend on the page type
 * and validator that were set beforehand.
 */
#include "TimedInputDialog.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace Utilities {

namespace {
constexpr int kMinimumWidth = 400;
}

// The widgets belong to the dialog through their Qt parents; this struct only points at them and
// frees none of them.
struct TimedInputDialog::Private {
    QLabel* label = nullptr;
    QLineEdit* lineEdit = nullptr;
    QSpinBox* spinBox = nullptr;
    QComboBox* comboBox = nullptr;
    QComboBox* editComboBox = nullptr;
    QPushButton* ok = nullptr;
    QStackedWidget* stack = nullptr;
    Type type = LineEdit;
};

// Builds all four pages whatever the type is, so setType() can switch later without creating
// anything. The unnamed bool is ignored.
TimedInputDialog::TimedInputDialog(const QString& label, QWidget* parent, const char* name, bool, Type type)
    : QDialog(parent), d(new Private)
{
    if (name != nullptr) {
        setObjectName(QString::fromLatin1(name));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(6, 6, 6, 6);

    d->label = new QLabel(label, this);
    d->label->setObjectName(QStringLiteral("qt_inputdlg_lbl"));
    layout->addWidget(d->label);

    d->stack = new QStackedWidget(this);
    layout->addWidget(d->stack);
    d->lineEdit = new QLineEdit(d->stack);
    d->lineEdit->setObjectName(QStringLiteral("qt_inputdlg_le"));
    d->spinBox = new QSpinBox(d->stack);
    d->spinBox->setObjectName(QStringLiteral("qt_inputdlg_sb"));
    d->comboBox = new QComboBox(d->stack);
    d->comboBox->setObjectName(QStringLiteral("qt_inputdlb_cb"));
    d->editComboBox = new QComboBox(d->stack);
    d->editComboBox->setObjectName(QStringLiteral("qt_inputdlg_editcb"));
    d->stack->addWidget(d->lineEdit);
    d->stack->addWidget(d->spinBox);
    d->stack->addWidget(d->comboBox);
    d->stack->addWidget(d->editComboBox);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->setAlignment(Qt::AlignRight);
    layout->addLayout(buttons);
    buttons->addStretch();
    d->ok = new QPushButton(tr("OK"), this);
    d->ok->setObjectName(QStringLiteral("qt_ok_btn"));
    d->ok->setDefault(true);
    d->ok->setFixedSize(d->ok->sizeHint());
    buttons->addWidget(d->ok);

    // QLineEdit emits returnPressed only when its validator, if there is one, finds the text
    // acceptable, so tryAccept() need not check that again.
    connect(d->lineEdit, &QLineEdit::returnPressed, this, &TimedInputDialog::tryAccept);
    // Only the line edit reports its changes; the spin box and the combo boxes never alter the OK
    // button by themselves.
    connect(d->lineEdit, &QLineEdit::textChanged, this, &TimedInputDialog::textChanged);
    connect(d->ok, &QPushButton::clicked, this, &QDialog::accept);

    // With a hint of 250 the dialog opens 400 wide, with a hint of 900 it opens 900 wide, so a
    // long label is not squeezed.
    const int width = std::max(kMinimumWidth, sizeHint().width());
    setType(type);
    // The height is measured after setType(), because that call fixes the height of the stack.
    resize(width, layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height());
}

TimedInputDialog::~TimedInputDialog() = default;

QLineEdit* TimedInputDialog::lineEdit() const
{
    return d->lineEdit;
}
QSpinBox* TimedInputDialog::spinBox() const
{
    return d->spinBox;
}
QComboBox* TimedInputDialog::comboBox() const
{
    return d->comboBox;
}
QComboBox* TimedInputDialog::editableComboBox() const
{
    return d->editComboBox;
}
TimedInputDialog::Type TimedInputDialog::type() const
{
    return d->type;
}

// Brings the matching page to the front and gives it the focus. A value outside the four leaves
// the page as it was but is still stored as the type.
void TimedInputDialog::setType(Type type)
{
    QWidget* page = nullptr;
    switch (type) {
    case LineEdit:
        page = d->lineEdit;
        break;
    case SpinBox:
        page = d->spinBox;
        break;
    case ComboBox:
        page = d->comboBox;
        break;
    case EditableComboBox:
        page = d->editComboBox;
        break;
    }
    if (page != nullptr) {
        d->stack->setCurrentWidget(page);
        // A stack otherwise asks for the height of its tallest page, which would leave a gap
        // around a shorter one.
        d->stack->setFixedHeight(page->sizeHint().height());
        page->setFocus();
        // The label's mnemonic, if its text has one, has to move the focus to the page now shown.
        d->label->setBuddy(page);
        page->show();
    }
    d->type = type;
}

// Decides whether OK is enabled. A validator has the last word; without one, the line edit page
// keeps OK enabled even for empty text, and the other pages need a text that is not empty.
void TimedInputDialog::textChanged(const QString& text)
{
    bool enable;
    if (const QValidator* validator = d->lineEdit->validator()) {
        // validate() takes the text and the position by reference and may change them, so it works
        // on copies and the field stays untouched.
        QString copy = text;
        int position = d->lineEdit->cursorPosition();
        // Intermediate counts as not acceptable: an emptied number field disables OK until a
        // complete number is typed.
        enable = validator->validate(copy, position) == QValidator::Acceptable;
    } else {
        enable = d->type == LineEdit || !text.isEmpty();
    }
    d->ok->setEnabled(enable);
}

// Runs on Return in the line edit. Empty text leaves the dialog open, and the person can go on
// typing.
void TimedInputDialog::tryAccept()
{
    if (!d->lineEdit->text().isEmpty()) {
        accept();
    }
}

void TimedInputDialog::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The line edit has already emitted returnPressed by the time the key gets here, so swallowing
    // it loses nothing. Passed on, it would make QDialog click the default OK button.
    if (isReturn && event->modifiers() == Qt::NoModifier && focusWidget() == d->lineEdit) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int TimedInputDialog::exec(int timeoutMs)
{
    // The timer is armed first because the next call blocks. With this as its context, it is
    // dropped if the dialog is destroyed before it fires.
    QTimer::singleShot(timeoutMs, this, &QDialog::reject);
    return QDialog::exec();
}

QString TimedInputDialog::getText(const QString& caption, const QString& label, QLineEdit::EchoMode echoMode,
                                  const QString& text, bool* ok, QWidget* parent, const char* name, int timeoutMs)
{
    std::unique_ptr<TimedInputDialog> dialog(
        new TimedInputDialog(label, parent, name != nullptr ? name : "qt_inputdlg_gettext", true, LineEdit));
    // Without this, closing the dialog as the last visible window could make Qt quit the
    // application.
    dialog->setAttribute(Qt::WA_QuitOnClose, false);
    dialog->setWindowTitle(caption);
    dialog->lineEdit()->setText(text);
    dialog->lineEdit()->setEchoMode(echoMode);
    dialog->lineEdit()->setFocus();
    dialog->lineEdit()->selectAll();
    const bool accepted = dialog->exec(timeoutMs) == QDialog::Accepted;
    if (ok != nullptr) {
        *ok = accepted;
    }
    // The prefilled text is not returned after a time-out, so a caller can tell no answer from an
    // accepted one.
    return accepted ? dialog->lineEdit()->text() : QString();
}

int TimedInputDialog::getInteger(const QString& caption, const QString& label, int value, int minValue, int maxValue,
                                 int step, bool* ok, QWidget* parent, const char* name, int timeoutMs)
{
    std::unique_ptr<TimedInputDialog> dialog(
        new TimedInputDialog(label, parent, name != nullptr ? name : "qt_inputdlg_getint", true, SpinBox));
    dialog->setWindowTitle(caption);
    // The range must come before the value, because setValue() clamps to the range in force. A new
    // spin box ends at 99, so 500 with a maximum of 1000 would otherwise become 99.
    dialog->spinBox()->setRange(minValue, maxValue);
    dialog->spinBox()->setSingleStep(step);
    dialog->spinBox()->setValue(value);
    dialog->spinBox()->selectAll();
    const bool accepted = dialog->exec(timeoutMs) == QDialog::Accepted;
    if (ok != nullptr) {
        *ok = accepted;
    }
    return dialog->spinBox()->value();
}

double TimedInputDialog::getDouble(const QString& caption, const QString& label, double value, double minValue,
                                   double maxValue, int decimals, bool* ok, QWidget* parent, const char* name,
                                   int timeoutMs)
{
    TimedInputDialog dialog(label, parent, name != nullptr ? name : "qt_inputdlg_getdbl", true, LineEdit);
    dialog.setWindowTitle(caption);
    // The validator is set before the text, so the starting value is judged as well. The line edit
    // is its parent and deletes it.
    dialog.lineEdit()->setValidator(new QDoubleValidator(minValue, maxValue, decimals, dialog.lineEdit()));
    dialog.lineEdit()->setText(QString::number(value, 'f', decimals));
    dialog.lineEdit()->selectAll();
    const bool accepted = dialog.exec(timeoutMs) == QDialog::Accepted;
    if (ok != nullptr) {
        *ok = accepted;
    }
    // The number is read back from the text, so it carries the rounding to decimals: 2.567 with
    // two decimals comes back as 2.57 even when untouched. Text that does not parse gives 0.
    return dialog.lineEdit()->text().toDouble();
}

QString TimedInputDialog::getItem(const QString& caption, const QString& label, const QStringList& items, int current,
                                  bool editable, bool* ok, QWidget* parent, const char* name, int timeoutMs)
{
    std::unique_ptr<TimedInputDialog> dialog(new TimedInputDialog(
        label, parent, name != nullptr ? name : "qt_inputdlg_getitem", true, editable ? EditableComboBox : ComboBox));
    dialog->setWindowTitle(caption);
    QComboBox* box = editable ? dialog->editableComboBox() : dialog->comboBox();
    box->insertItems(0, items);
    // The index is set after the items are inserted, since it means nothing in an empty box.
    box->setCurrentIndex(current);
    const bool accepted = dialog->exec(timeoutMs) == QDialog::Accepted;
    if (ok != nullptr) {
        *ok = accepted;
    }
    return box->currentText();
}

} // namespace Utilities
