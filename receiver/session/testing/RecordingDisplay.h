#pragma once

#include "receiver/display/IDisplayModel.h"
#include "receiver/display/testing/FakeStateComponents.h"
#include "receiver/session/IDisplayView.h"
#include "utilities/Exception.h"

#include <vector>

namespace Receiver::Testing {

// A display model with a fixed remote resolution and a view without a widget that records the
// sizes it is set up for. UI thread.
class FixedDisplayModel : public IDisplayModel {
public:
    FixedDisplayModel() : resolution(this, nullptr, "resolution") { resolution.resolution = QSize(1280, 720); }
    int getComponentCount() override { return 1; }
    DisplayView* getView() override { throw Utilities::Exception("DisplayModel::getView - View not set yet"); }
    IDisplayModelComponent* getInternalComponent(int id) override
    {
        if (id != componentId<IResolutionState>())
            throw Utilities::Exception("DisplayModel::getComponent - Unknown component request.");
        return &resolution;
    }
    void onConnect() override {}
    void onDisconnect() override {}
    void initialize(DisplayView*) override {}

    FakeResolutionState resolution;
};

class RecordingDisplayView : public IDisplayView {
public:
    void setup(int width, int height) override { setups.push_back({width, height}); }
    QWidget* widget() override { return nullptr; }
    std::vector<LegacyProtocol::DisplaySize> setups;
};

} // namespace Receiver::Testing
