#pragma once

#include <QString>

#include <vector>

// One hotkey sequence ("LShift Down, Space Down, Space Up") as the special-key codes of its steps,
// with its matching state. Parsing never fails: a step that does not parse adds no code, and a text
// that starts with Space or with a release gives no codes at all, so such a sequence never matches;
// validateSequence tells the two apart. A value type, used on the UI thread.
class QuasiSequence {
public:
    static const QString UP;
    static const QString DOWN;
    static const QString LCTRL;
    static const QString LALT;
    static const QString LSHIFT;
    static const QString RCTRL;
    static const QString RALT;
    static const QString RSHIFT;
    static const QString SHIFT;
    static const QString ALT;
    static const QString CTRL;
    static const QString SPACE;
    static const QString END;

    // Results of validateSequence.
    enum Validation : unsigned { Valid = 0, TooFewSteps = 1, TooManySteps = 2, StepDoesNotParse = 3 };

    QuasiSequence(const QString& text, const QString& separator, int id);

    bool getIsComposing() const { return m_isComposing; }
    bool getIsComposed() const { return m_isComposed; }
    void reset();
    void setStateIsComposing();
    void setStateIsComposed();
    int getId() const { return m_id; }
    const std::vector<int>& getKeys() const { return m_keys; }

    // Whether the code matches the step at index; an either-side step matches both sides.
    bool isKey(unsigned code, unsigned index) const;
    // The either-side half of isKey; index must be within the steps.
    bool isSideIndependentKeyMatch(unsigned code, unsigned index) const;
    bool isFinalIndex(unsigned index) const;

    static unsigned validateSequence(const QString& text, const QString& separator, unsigned minSteps,
                                     unsigned maxSteps);

private:
    // The step's code, or -1 when the two words are not a step.
    static int stepCode(const QString& keyWord, const QString& directionWord);

    std::vector<int> m_keys;
    bool m_isComposing = false;
    bool m_isComposed = false;
    int m_id;
};
