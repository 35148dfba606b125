#pragma once

#include "receiver/ui/kit/Ui_CustomSpinbox.h"

#include <QRegExpValidator>
#include <QSpinBox>
#include <QTimer>

class CustomLineEdit;

// The number field of the option pages: a value between two bounds between "-" and "+" buttons,
// changed by clicking, by holding a button (a step every 200 ms) or by typing digits. Its own
// fields are the truth, not those of the QSpinBox base; out-of-range values are refused silently
// (the field shows the current value again), invalid typing is undone at once. valueChanged(int)
// is emitted for every accepted value, also an unchanged one. UI thread only.
class CustomSpinBox : public QSpinBox {
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix)
    Q_PROPERTY(int value READ value WRITE setValue)
public:
    // How often a held button steps.
    static constexpr int REPEAT_INTERVAL_MS = 200;

    explicit CustomSpinBox(QWidget* parent = nullptr);

    void setValue(int value);
    // Store the bound and update the buttons; the value is not clamped and nothing is emitted.
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    // Stored and returned, never shown.
    void setSuffix(const QString& suffix) { m_suffix = suffix; }
    QString suffix() const { return m_suffix; }
    int value() const { return m_value; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

    // The wheel and the arrow keys step the spin box's own value, never the unused base value.
    void stepBy(int steps) override;

    CustomLineEdit* textField() const { return m_textField; }
    QPushButton* increaseButton() const { return m_ui.increasePB; }
    QPushButton* decreaseButton() const { return m_ui.decreasePB; }

public slots:
    void slotDecreaseValue();
    void slotIncreaseValue();
    void slotEditingFinished();
    void slotTextChanged(const QString& text);
    void slotDecreaseValueWithTimer();
    void slotIncreaseValueWithTimer();
    void slotStopIncreaseTimer();
    void slotStopDecreaseTimer();

private:
    void updateButtons();
    void stepTo(qint64 next);
    void showValue();
    bool isInvalid(const QString& text) const;

    Ui_CustomSpinbox m_ui;
    int m_value = 0;
    int m_minimum = 0;
    int m_maximum = 240;
    const int m_step = 1;
    QString m_suffix;
    QTimer* m_increaseTimer;
    QTimer* m_decreaseTimer;
    QRegExpValidator m_validator;
    CustomLineEdit* m_textField;
};
