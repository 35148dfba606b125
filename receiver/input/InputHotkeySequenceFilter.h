#pragma once

#include "HotkeySequenceFilter.h"
#include "InputEventFwd.h"

#include <memory>

class SpecialKeyTranslator;

// The hotkey-sequence filter as the accepting keyboard controller uses it: it classifies whole
// input events. Pointer and tablet activity only break a sequence, key events become special-key
// codes, and in setup mode a release of any other key is a setup-mode key (its native key code).
// UI thread.
class InputSpecialKeySequenceFilter : public SpecialKeySequenceFilter {
    Q_OBJECT
public:
    explicit InputSpecialKeySequenceFilter(QObject* parent = nullptr);
    ~InputSpecialKeySequenceFilter() override;

    SpecialKeyVerdict filterInputEvent(InputEventPtr event);

private:
    SpecialKeyVerdict filterKeyEvent(const InputEvent& event);

    std::shared_ptr<SpecialKeyTranslator> m_specialKeyTranslator;
};
