#pragma once

#include "receiver/ui/controlpanel/ControlForm.h"

#include <vector>

// A control panel window for tests: the real ControlForm with interactionEnabled written down.
class ControlFormDouble : public ControlForm {
public:
    using ControlForm::ControlForm;

    void interactionEnabled(bool enabled) override { interactions.push_back(enabled); }

    std::vector<bool> interactions;
};
