#pragma once

#include "QuasiSequence.h"

#include <QObject>

#include <vector>

// The answer of the hotkey-sequence filter to one event, which the accepting keyboard controller
// acts on.
enum SpecialKeyVerdict : int {
    Process = 0,         // send the event now
    Ignore = 1,          // drop it (not used)
    Hold = 2,            // keep it back
    FlushAndProcess = 3, // send the held events, then this one
    ClearHeld = 4,       // discard the held events and consume this one
    FlushAndIgnore = 5,  // send the held events, then drop this one
    Consumed = 6,        // used as a setup-mode key
};

// The state machine that matches the special keys of a key stream (shift, control, alt, space,
// end by side and direction, plus pointer and tablet activity) against every hotkey sequence at
// once and answers each event with a verdict. A completed sequence is announced by
// signalQuasiSequenceActivated, its end (the release of its first key) by
// signalQuasiSequenceDeactivated; in setup mode (quasi state 1) plain keys become
// signalQuasiKey. The signals are emitted inside the call that caused them, and a slot may reset
// the filter from there.
//
// UI thread only.
class SpecialKeySequenceFilter : public QObject {
    Q_OBJECT
public:
    explicit SpecialKeySequenceFilter(QObject* parent = nullptr);
    ~SpecialKeySequenceFilter() override;

    SpecialKeyVerdict handleSpecialKey(int code);
    SpecialKeyVerdict handleRegularKey();
    SpecialKeyVerdict handleQuasiKey(unsigned short keyCode);

    // Replaces any sequence with the same id.
    void addQuasiSequence(const QuasiSequence& sequence);
    void removeQuasiSequence(int id);
    const std::vector<QuasiSequence>& getQuasiSequences() const { return m_sequences; }

    void enableQuasiMode();
    void disableQuasiMode();
    int getQuasiState() const { return m_quasiState; }
    // Ends every completed sequence (signalQuasiSequenceDeactivated for each), then resets.
    void backoutQuasiState();

    void enableProcessingOfFirstKeyInASequence() { m_processFirstKey = true; }
    void disableProcessingOfFirstKeyInASequence() { m_processFirstKey = false; }
    bool isProcessingFirstKey() const { return m_processFirstKey; }
    void enableKeyRepeatAcknowledgement() { m_acknowledgeKeyRepeat = true; }
    void disableKeyRepeatAcknowledgement() { m_acknowledgeKeyRepeat = false; }
    bool isAcknowledgingKeyRepeat() const { return m_acknowledgeKeyRepeat; }

    bool isAnyQuasiComposing() const;
    bool isAnyQuasiComposed() const;
    void setQuasiReleaseKey(int code);
    // Step index, sequence states and remembered keys back to the start, without signals.
    void resetQuasiSequences();

signals:
    void signalQuasiSequenceActivated(int id);
    void signalQuasiSequenceDeactivated(int id);
    void signalQuasiKey(unsigned short keyCode);

private:
    void advanceSequences(int code, bool wasComposed, bool wasComposing);
    SpecialKeyVerdict verdictAfterMatch(int code, bool wasComposed, bool wasComposing);
    void emitDeactivatedForComposed();

    int m_quasiState = 0;
    int m_releaseKey = 0;
    int m_lastKey = -1;
    int m_repeatGuardKey = -1;
    bool m_processFirstKey = true;
    bool m_acknowledgeKeyRepeat = false;
    std::vector<QuasiSequence> m_sequences;
    int m_stepIndex = 0;
};
