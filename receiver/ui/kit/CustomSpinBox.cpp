#include "receiver/ui/kit/CustomSpinBox.h"

#include "receiver/ui/kit/CustomLineEdit.h"

#include <climits>

CustomSpinBox::CustomSpinBox(QWidget* parent)
    : QSpinBox(parent), m_increaseTimer(new QTimer(this)), m_decreaseTimer(new QTimer(this)),
      m_validator(QRegExp(QStringLiteral("[0-9]\\d{0,6}"))), m_textField(new CustomLineEdit(this))
{
    setKeyboardTracking(false);
    m_ui.setupUi(this);
    setButtonSymbols(QAbstractSpinBox::NoButtons);

    // The form's field gives way to the kit's own, which the style sheets know by its class.
    QLineEdit* designed = m_ui.currentValue;
    m_textField->setObjectName(designed->objectName());
    m_textField->setMinimumSize(designed->minimumSize());
    m_textField->setStyleSheet(designed->styleSheet());
    m_textField->setAlignment(designed->alignment());
    m_textField->setText(designed->text());
    delete m_ui.horizontalLayout->replaceWidget(designed, m_textField);
    designed->close();
    designed->deleteLater();
    m_ui.currentValue = m_textField;

    m_increaseTimer->setInterval(REPEAT_INTERVAL_MS);
    m_decreaseTimer->setInterval(REPEAT_INTERVAL_MS);

    connect(m_ui.increasePB, &QPushButton::clicked, this, &CustomSpinBox::slotIncreaseValue);
    connect(m_ui.increasePB, &QPushButton::pressed, this, &CustomSpinBox::slotIncreaseValueWithTimer);
    connect(m_ui.increasePB, &QPushButton::released, this, &CustomSpinBox::slotStopIncreaseTimer);
    connect(m_ui.decreasePB, &QPushButton::clicked, this, &CustomSpinBox::slotDecreaseValue);
    connect(m_ui.decreasePB, &QPushButton::pressed, this, &CustomSpinBox::slotDecreaseValueWithTimer);
    connect(m_ui.decreasePB, &QPushButton::released, this, &CustomSpinBox::slotStopDecreaseTimer);
    connect(m_textField, &QLineEdit::editingFinished, this, &CustomSpinBox::slotEditingFinished);
    connect(m_textField, &QLineEdit::textChanged, this, &CustomSpinBox::slotTextChanged);
    connect(m_increaseTimer, &QTimer::timeout, this, &CustomSpinBox::slotIncreaseValue);
    connect(m_decreaseTimer, &QTimer::timeout, this, &CustomSpinBox::slotDecreaseValue);

    m_ui.increasePB->setFocusPolicy(Qt::NoFocus);
    m_ui.decreasePB->setFocusPolicy(Qt::NoFocus);
}

void CustomSpinBox::showValue()
{
    m_textField->setText(QString::number(m_value));
}

void CustomSpinBox::setValue(int value)
{
    if (value < m_minimum || value > m_maximum) {
        showValue();
    } else {
        m_value = value;
        showValue();
        emit valueChanged(value);
    }
    updateButtons();
}

void CustomSpinBox::setMinimum(int minimum)
{
    m_minimum = minimum;
    updateButtons();
}

void CustomSpinBox::setMaximum(int maximum)
{
    m_maximum = maximum;
    updateButtons();
}

void CustomSpinBox::updateButtons()
{
    const bool canIncrease = m_value < m_maximum;
    m_ui.increasePB->setEnabled(canIncrease);
    if (!canIncrease)
        m_increaseTimer->stop();
    const bool canDecrease = m_minimum < m_value;
    m_ui.decreasePB->setEnabled(canDecrease);
    if (!canDecrease)
        m_decreaseTimer->stop();
}

void CustomSpinBox::stepTo(qint64 next)
{
    // A step past the int limit is refused like any value out of range.
    if (next > INT_MAX || next < INT_MIN) {
        showValue();
        updateButtons();
        return;
    }
    setValue(int(next));
}

void CustomSpinBox::slotIncreaseValue()
{
    stepTo(qint64(m_value) + m_step);
}

void CustomSpinBox::slotDecreaseValue()
{
    stepTo(qint64(m_value) - m_step);
}

void CustomSpinBox::stepBy(int steps)
{
    stepTo(qint64(m_value) + qint64(steps) * m_step);
}

void CustomSpinBox::slotIncreaseValueWithTimer()
{
    m_increaseTimer->start();
}

void CustomSpinBox::slotDecreaseValueWithTimer()
{
    m_decreaseTimer->start();
}

void CustomSpinBox::slotStopIncreaseTimer()
{
    m_increaseTimer->stop();
}

void CustomSpinBox::slotStopDecreaseTimer()
{
    m_decreaseTimer->stop();
}

bool CustomSpinBox::isInvalid(const QString& text) const
{
    QString copy = text;
    int position = 0;
    return m_validator.validate(copy, position) == QValidator::Invalid;
}

void CustomSpinBox::slotTextChanged(const QString& text)
{
    if (!isInvalid(text))
        return;
    const int position = m_textField->cursorPosition();
    showValue();
    m_textField->setCursorPosition(position - 1);
}

void CustomSpinBox::slotEditingFinished()
{
    const QString text = m_textField->text();
    // Seven digits at most, so the number always fits an int.
    setValue(isInvalid(text) ? m_value : text.toInt());
}
