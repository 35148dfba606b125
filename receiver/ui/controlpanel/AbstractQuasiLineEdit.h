#pragma once

#include "receiver/ui/kit/CustomLineEdit.h"

#include <QAbstractNativeEventFilter>
#include <QString>

#include <memory>

class InputEventTranslator;
class SpecialKeyHandle;

// The field that records the setup-mode hotkey sequence. "Set" (slotCreateQuasiSequence) arms it:
// from then on it reads the keyboard's native events before the toolkit turns them into key
// events, hands them to the input system's recorder (SpecialKeyHandle), which turns Ctrl, Alt,
// Shift and Space presses and releases into "LShift Down, Space Down, Space Up", shows the steps
// as they come and, when the recorder has a complete sequence, publishes it (updateQuasiSequence).
// Key events of the toolkit reach the recorder too where the platform delivers no native ones.
// Losing the focus in the middle disables the field with the partial text and publishes nothing.
// What a mid-entry error does is the concrete field's (displayMidEntryErrorMessage). UI thread.
class AbstractQuasiLineEdit : public CustomLineEdit, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit AbstractQuasiLineEdit(QWidget* parent = nullptr);
    ~AbstractQuasiLineEdit() override;

    bool isRecording() const;
    QString enteredSequence() const { return m_enteredSequence; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

signals:
    void signalQuasiSequenceEntered(const QString& sequence);

public slots:
    virtual void setQuasiSequenceText(const QString& text);
    virtual void slotCreateQuasiSequence();
    virtual void slotBeginQuasiSequence();
    virtual void slotEndQuasiSequence();
    virtual void slotAddTextToSequence();
    virtual void displayMidEntryErrorMessage(int code) = 0;

protected:
    // Copies the recorder's sequence into the entered sequence.
    virtual void updateQuasiSequence();
    // Connects the recorder's begin, end and progress signals; the concrete field calls it once it
    // is complete.
    virtual void performConnects();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // The previous sequence back, recording off.
    void recoverQuasiSequence();
    // After an error: the previous sequence back and published, the field left.
    void cleanQuasiSequence();
    void installNativeFilter();
    void removeNativeFilter();

    SpecialKeyHandle& recorder() const { return *m_recorder; }

private:
    bool recordKeyEvent(QKeyEvent* event);

    std::shared_ptr<InputEventTranslator> m_translator;
    QString m_enteredSequence;
    std::shared_ptr<SpecialKeyHandle> m_recorder;
    bool m_filterInstalled = false;
};
