#pragma once

// An input dialog that gives up by itself: a single-shot timer rejects it after the time-out.
// One of four input pages (line edit, spin box, combo box, editable combo box) is shown; there
// is an OK button but no Cancel (Escape and the time-out reject). UI thread only.

#include <QDialog>
#include <QLineEdit>
#include <QStringList>

#include <memory>

class QComboBox;
class QPushButton;
class QSpinBox;

namespace Utilities {

class TimedInputDialog : public QDialog {
    Q_OBJECT
public:
    enum Type { LineEdit = 0, SpinBox = 1, ComboBox = 2, EditableComboBox = 3 };

    // name: the object name; modal is accepted for the callers' sake and not used.
    TimedInputDialog(const QString& label, QWidget* parent, const char* name, bool modal, Type type);
    ~TimedInputDialog() override;

    QLineEdit* lineEdit() const;
    QSpinBox* spinBox() const;
    QComboBox* comboBox() const;
    QComboBox* editableComboBox() const;
    Type type() const;
    void setType(Type type);

    using QDialog::exec;
    // Arms the time-out, then runs the dialog modally; returns its result.
    int exec(int timeoutMs);

    // Each returns after the dialog closed (accepted, rejected or timed out); ok, when given,
    // receives whether it was accepted. getText gives a null text unless accepted; the others
    // give what their widget holds in every case.
    static QString getText(const QString& caption, const QString& label, QLineEdit::EchoMode echoMode,
                           const QString& text, bool* ok, QWidget* parent, const char* name, int timeoutMs);
    static int getInteger(const QString& caption, const QString& label, int value, int minValue, int maxValue, int step,
                          bool* ok, QWidget* parent, const char* name, int timeoutMs);
    static double getDouble(const QString& caption, const QString& label, double value, double minValue,
                            double maxValue, int decimals, bool* ok, QWidget* parent, const char* name, int timeoutMs);
    static QString getItem(const QString& caption, const QString& label, const QStringList& items, int current,
                           bool editable, bool* ok, QWidget* parent, const char* name, int timeoutMs);

public Q_SLOTS:
    void textChanged(const QString& text);
    void tryAccept();

protected:
    // Return in the line edit goes to tryAccept() only, never to the default button, so that
    // an empty text is not accepted.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Utilities
