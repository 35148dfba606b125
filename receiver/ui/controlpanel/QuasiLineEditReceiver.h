#pragma once

#include "AbstractQuasiLineEdit.h"

// The program's hotkey-sequence field: a mid-entry error shows its message box (without a parent,
// waited for), then the sequence of before comes back and is published again. Every end of a
// recording publishes through signalQuasiSequenceEntered. UI thread.
class QuasiLineEditReceiver : public AbstractQuasiLineEdit {
    Q_OBJECT
public:
    explicit QuasiLineEditReceiver(QWidget* parent = nullptr);

    // The error table's id for a recorder's mid-entry code (18 to 23 give 14 to 19); -1 for none.
    static int errorIdFor(int code);

public slots:
    void displayMidEntryErrorMessage(int code) override;

protected:
    void updateQuasiSequence() override;
    void performConnects() override;
};
