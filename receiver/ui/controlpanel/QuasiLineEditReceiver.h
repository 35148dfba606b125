#pragma once

#include "receiver/ui/kit/CustomLineEdit.h"

#include <QString>
#include <QStringList>

class QKeyEvent;

// The field that records a setup-mode hotkey sequence. slotCreateQuasiSequence starts recording:
// from then on the presses and releases of Ctrl, Alt, Shift and Space are written as "LShift Down,
// Space Down, Space Up" (left and right keys told apart where the window system says which); the
// recording ends when the first key of the sequence is released, and the text is announced with
// signalQuasiSequenceEntered. A sequence that does not start with Ctrl, Alt or Shift is dropped and
// the field shows what it showed before. Other keys are ignored while recording; outside recording
// the field takes no typing. UI thread only.
class QuasiLineEditReceiver : public CustomLineEdit {
    Q_OBJECT
public:
    explicit QuasiLineEditReceiver(QWidget* parent = nullptr);

    bool isRecording() const { return m_recording; }

signals:
    void signalQuasiSequenceEntered(const QString& sequence);

public slots:
    void slotCreateQuasiSequence();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The sequence name of a key ("LCtrl", "RShift", "Space"), empty for keys a sequence may not hold.
    static QString keyName(const QKeyEvent* event);
    void finish(bool keep);

    bool m_recording = false;
    QString m_firstKey;
    QStringList m_steps;
    QString m_before;
};
