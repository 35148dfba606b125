#pragma once

#include "InputEventTranslator.h"

#include <memory>

// Makes the platform's translator. The display's input state, the display view and the hotkey
// editing field each make their own; any thread may call it.
class InputEventTranslatorFactory {
public:
    static std::shared_ptr<InputEventTranslator> create();
};
