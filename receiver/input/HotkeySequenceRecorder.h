#pragma once

#include "InputEventFwd.h"

#include <QObject>
#include <QString>

class QFocusEvent;
class QMouseEvent;

// One key step handed to the recorder. keyType: 0 LShift, 1 RShift, 2 Space, 4 LCtrl, 5 RCtrl,
// 6 LAlt, 7 RAlt, -1 any other key.
struct SpecialKeyEvent {
    int keyType = -1;
    bool isDown = false;
    // The key is not Ctrl, Alt, Shift or Space.
    bool isInvalidKey = false;
    bool isRepeat = false;
};

// The recorder behind a hotkey-sequence editor: while the user holds a modifier it turns the
// modifier and space presses and releases into sequence text ("LCtrl Down, LAlt Down, LAlt Up"),
// ends the recording when the first key is released and checks the result (2 to 5 steps).
// Problems are only reported, through signalDisplayErrorMessage: 18 too few steps, 19 too many,
// 20 a key that cannot be in a sequence, 21 Space before any modifier, 23 text that does not parse.
// The partial text is kept; the editor decides whether to restore the original.
//
// One per editor; UI thread.
class SpecialKeyHandle : public QObject {
    Q_OBJECT
public:
    explicit SpecialKeyHandle(const char* name);
    ~SpecialKeyHandle() override;

    void handleSpecialKeyEvent(SpecialKeyEvent& event);
    // Key down and key up only (false for anything else): the event as a key step.
    bool handleInputEvent(InputEventPtr event);

    void beginQuasiSequence(int firstKey);
    void endQuasiSequence();
    bool validateSequence();
    void addTextToSequence(const QString& name, bool isDown);

    void setKeySequence(const QString& sequence);
    QString getKeySequence() const { return m_keySequence; }
    void setKeySequenceToOriginal() { m_keySequence = m_originalSequence; }
    bool getIsQuasiComposing() const { return m_isQuasiComposing; }
    void setIsQuasiComposing(bool composing) { m_isQuasiComposing = composing; }
    bool getDisableOnFocusOutEvent() const { return m_disableOnFocusOut; }
    void setDisableOnFocusOutEvent(bool disable) { m_disableOnFocusOut = disable; }
    bool anyQuasiKeysDown() const;

    void focusOutEvent(QFocusEvent* event);
    void mouseReleaseEvent(QMouseEvent*) {}
    void releaseKeybd() {}
    bool isRightModifierKey(InputEventPtr) const { return false; }
    bool isTouchCapable() const { return false; }

    static constexpr unsigned MIN_STEPS = 2;
    static constexpr unsigned MAX_STEPS = 5;

signals:
    void signalBeginQuasiSequence();
    void signalEndQuasiSequence();
    void signalAddTextToSequence();
    void signalDisplayErrorMessage(int code);

public slots:
    // The editor's "Set": the next modifier starts a recording.
    void createQuasiSequence();

private:
    // The step's key name, after counting the press or release; null for none.
    QString countKey(const SpecialKeyEvent& event);
    // 0 when the text is a valid sequence, else the error code, which is also signalled.
    int checkSequence();

    QString m_originalSequence;
    QString m_keySequence;
    QString m_separator = QStringLiteral(", ");
    QString m_downSuffix = QStringLiteral(" Down");
    QString m_upSuffix = QStringLiteral(" Up");
    bool m_disableOnFocusOut = false;
    bool m_isQuasiComposing = false;
    int m_ctrlDownCount = 0;
    int m_altDownCount = 0;
    int m_shiftDownCount = 0;
    int m_firstKey = 0;
    int m_lastKeyType = 0;
};
