#pragma once

#include "receiver/inputsystem/UIDirector.h"

#include <string>
#include <vector>

namespace Receiver {
namespace Testing {

// A UI director that writes down what the input system asked of it.
class RecordingUIDirector : public UIDirector {
public:
    void slotQuasiKey(int keyCode) override { calls.push_back("slotQuasiKey " + std::to_string(keyCode)); }
    void slotQuasiMode(bool on) override { calls.push_back(std::string("slotQuasiMode ") + (on ? "1" : "0")); }
    void handleVirtualMouseActivated(bool on) override
    {
        calls.push_back(std::string("handleVirtualMouseActivated ") + (on ? "1" : "0"));
    }
    void showToolbar() override { calls.push_back("showToolbar"); }
    void hideToolbar() override { calls.push_back("hideToolbar"); }

    std::vector<std::string> calls;
};

} // namespace Testing
} // namespace Receiver
