#pragma once

#include "receiver/windows/IMenuBar.h"

namespace Receiver {

// The menu bar of a program that shows none: nothing is built and nothing is ever emitted.
class NullMenuBar : public IMenuBar {
    Q_OBJECT
public:
    using IMenuBar::IMenuBar;
    void updateWindowModeMenuState(WindowMode) override {}
};

} // namespace Receiver
