#pragma once

#include "receiver/session/IDisplayModel.h"
#include "receiver/session/IDisplayView.h"

#include <vector>

namespace Receiver::Testing {

// A display model with a fixed remote resolution and a view without a widget that records the
// sizes it is set up for. UI thread.
class FixedDisplayModel : public IDisplayModel {
public:
    LegacyProtocol::DisplaySize getResolution() const override { return size; }
    LegacyProtocol::DisplaySize size{1280, 720};
};

class RecordingDisplayView : public IDisplayView {
public:
    void setup(int width, int height) override { setups.push_back({width, height}); }
    QWidget* widget() override { return nullptr; }
    std::vector<LegacyProtocol::DisplaySize> setups;
};

} // namespace Receiver::Testing
