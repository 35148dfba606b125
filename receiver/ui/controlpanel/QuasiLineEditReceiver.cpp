/*
 * Extends the base hotkey field with an error box for recordings the recorder breaks off and with
 * a signal that publishes the sequence after each update.
 */
#include "QuasiLineEditReceiver.h"

#include "receiver/input/HotkeySequenceRecorder.h"
#include "receiver/shell/Error.h"
#include "utilities/Log/LogStream.h"

#include <map>

QuasiLineEditReceiver::QuasiLineEditReceiver(QWidget* parent) : AbstractQuasiLineEdit(parent)
{
    // During construction the virtual call resolves to this class's version, so an override in a
    // further subclass is not reached from here.
    performConnects();
}

int QuasiLineEditReceiver::errorIdFor(int code)
{
    static const std::map<int, int> table = {{18, 14}, {19, 15}, {20, 16}, {21, 17}, {22, 18}, {23, 19}};
    const auto entry = table.find(code);
    return entry != table.end() ? entry->second : -1;
}

void QuasiLineEditReceiver::performConnects()
{
    AbstractQuasiLineEdit::performConnects();
    // Direct, so the slot runs inside the recorder's emit and sees the recording state of that
    // moment.
    connect(&recorder(), &SpecialKeyHandle::signalDisplayErrorMessage, this,
            &QuasiLineEditReceiver::displayMidEntryErrorMessage, Qt::DirectConnection);
}

void QuasiLineEditReceiver::updateQuasiSequence()
{
    AbstractQuasiLineEdit::updateQuasiSequence();
    emit signalQuasiSequenceEntered(enteredSequence());
}

void QuasiLineEditReceiver::displayMidEntryErrorMessage(int code)
{
    LOG_INFO("QuasiLineEditReceiver: recording ended by error " << code << " (recording " << isRecording() << ")");
    if (isRecording()) {
        const int id = errorIdFor(code);
        if (id >= 0) {
            // The keys that answer the box must reach it, not the recorder.
            removeNativeFilter();
            Receiver::Error::error(static_cast<Receiver::Error::ErrorId>(id), nullptr, false);
        }
    }
    // Runs for unmapped codes too: 30 gives -1, so no box appears, but the sequence is still
    // cleaned.
    cleanQuasiSequence();
}
