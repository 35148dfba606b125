#pragma once

#include "receiver/display/IDisplayModel.h"
#include "receiver/display/testing/FakeStateComponents.h"
#include "receiver/session/IDisplayView.h"
#include "utilities/Exception.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Receiver::Testing {

// A display model with a fixed remote resolution, a floor-control state and a decoder state whose
// primary surface the test may set, and a view without a widget that records the sizes it is set
// up for and the layouts it is told of. Resets of the components go to the journal ("floor.reset"). UI thread.
class SurfaceDecoderState : public FakeDecoderState {
public:
    SurfaceDecoderState(IDisplayModel* model, ComponentJournal* journal, std::string name)
        : FakeDecoderState(model, journal, std::move(name))
    {
    }
    std::shared_ptr<Utilities::Rendering::IRenderResource> getPrimarySurface() override { return surface; }
    std::shared_ptr<Utilities::Rendering::IRenderResource> surface;
};

class FixedDisplayModel : public IDisplayModel {
public:
    FixedDisplayModel()
        : resolution(this, &journal, "resolution"), floor(this, &journal, "floor"), decoder(this, &journal, "decoder")
    {
        resolution.resolution = QSize(1280, 720);
    }
    int getComponentCount() override { return 3; }
    DisplayView* getView() override { throw Utilities::Exception("DisplayModel::getView - View not set yet"); }
    IDisplayModelComponent* getInternalComponent(int id) override
    {
        if (id == componentId<IResolutionState>())
            return &resolution;
        if (id == componentId<IFloorControlState>())
            return &floor;
        if (id == componentId<IDecoderState>())
            return &decoder;
        throw Utilities::Exception("DisplayModel::getComponent - Unknown component request.");
    }
    void onConnect() override {}
    void onDisconnect() override {}
    void initialize(DisplayView*) override {}

    ComponentJournal journal;
    FakeResolutionState resolution;
    FakeFloorControlState floor;
    SurfaceDecoderState decoder;
};

class RecordingDisplayView : public IDisplayView {
public:
    // Set up at once, as a view that asks the sender nothing; with holdSetUps, the set-up ends
    // when the test runs or drops what held keeps, as a view that waits for the sender.
    void setup(int width, int height, std::function<void()> done) override
    {
        setups.push_back({width, height});
        if (holdSetUps) {
            held.push_back(std::move(done));
            return;
        }
        if (done)
            done();
    }
    bool holdSetUps = false;
    std::vector<std::function<void()>> held;
    QWidget* widget() override { return nullptr; }
    void setLastCursorPosition(QPoint) override { ++cursorPositions; }
    void updateMinXY(const OrvDisplayInt::Displays& displays) override { layouts.push_back(displays); }
    void setupReceiverPenSystem() override { ++penSetups; }
    std::vector<LegacyProtocol::DisplaySize> setups;
    std::atomic<int> penSetups{0};
    std::vector<OrvDisplayInt::Displays> layouts;
    std::atomic<int> cursorPositions{0};
};

} // namespace Receiver::Testing
