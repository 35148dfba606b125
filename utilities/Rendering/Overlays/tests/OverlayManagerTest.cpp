/*
 * Tests the overlay manager's error texts and drawing order, and how an overlay prepares, replaces
 * and protects its surface list. OneSurfaceOverlay supplies one real surface per initialisation,
 * and RecordingRenderer notes what is drawn instead of using OpenGL. Tests that need surfaces
 * initialise the overlay with a factory first, because surface creation throws without one.
 */
#include "utilities/Rendering/Overlays/OverlayManager.h"
#include "utilities/Exception.h"
#include "utilities/Rendering/Surfaces/SurfaceFactory.h"
#include "video/Frames/IVideoFrame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

using namespace Utilities::Rendering;

namespace {

ISurfaceFactoryPtr factoryOf(unsigned int width, unsigned int height)
{
    return std::make_shared<SurfaceFactory>(
        std::make_shared<VideoFrameResourceCreationParams>(RawSurface, width, height, nullptr));
}

// An overlay with one surface of the factory's size, made at every initialisation.
class OneSurfaceOverlay : public Overlay {
public:
    // Shows whether the manager reached this overlay, active or not.
    int initialisations = 0;
    void initializeOverlay() override
    {
        ++initialisations;
        auto surface = createSurface();
        surface->setAttributes(surface->getAttributes());
        enqueueSurface(surface);
    }
};

// Records which overlay each drawn surface belongs to.
class RecordingRenderer : public ISurfaceRenderer {
public:
    // Filled by the test before drawing; a surface missing here would be recorded under an empty
    // name.
    std::map<IRenderResource*, std::string> owners;
    std::vector<std::string> drawn;
    // Optional hook run inside each renderSurface call, letting a test act in the middle of an
    // overlay's drawing.
    std::function<void()> whileDrawing;
    void renderSurface(const IRenderResourcePtr& surface) override
    {
        drawn.push_back(owners[surface.get()]);
        if (whileDrawing)
            whileDrawing();
    }
};

// Turns the outcome into text, so a call that doesn't throw fails the comparison with a readable
// marker instead of ending the test.
std::string messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Utilities::Exception& e) {
        return e.what();
    }
    return "(no exception)";
}

} // namespace

TEST(OverlayManager, ErrorsCarryTheirWholeText)
{
    OverlayManager manager;
    // Taken in advance so that the first row below collides with it, while the null overlay in the
    // second row uses a free id and fails for its own reason.
    manager.installOverlay("Warning", std::make_shared<Overlay>());
    struct Row {
        std::function<void()> call;
        std::string message;
    };
    const std::vector<Row> rows = {
        {[&] { manager.installOverlay("Warning", std::make_shared<Overlay>()); },
         "OverlayManager::installOverlay - Invalid overlayId, there is already an overlay with the id: Warning"},
        {[&] { manager.installOverlay("Other", nullptr); },
         "OverlayManager::installOverlay - Invalid overlay, it was not initialzied"},
        {[&] { manager.activateOverlay("Nope"); },
         "OverlayManager::activateOverlay - Invalid overlayId, no overlay installed for id: Nope"},
        {[&] { manager.deactivateOverlay("Nope"); },
         "OverlayManager::deactivateOverlay - Invalid overlayId, no overlay installed for id: Nope"},
        {[&] { manager.getOverlay("Nope"); }, "OverlayManager::getOverlay - Invalid decorator asked for: Nope"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(messageOf(row.call), row.message);
}

TEST(OverlayManager, ActiveOverlaysAreDrawnInIdOrderWhateverTheInstallOrder)
{
    OverlayManager manager;
    RecordingRenderer renderer;
    std::map<std::string, std::shared_ptr<OneSurfaceOverlay>> overlays;
    // Deliberately not in alphabetical order, so drawing in install order would give a different
    // result.
    for (const char* id : {"Warning", "Colorizer", "VirtualCursor", "Connecting", "SetupMode", "CursorView"}) {
        overlays[id] = std::make_shared<OneSurfaceOverlay>();
        manager.installOverlay(id, overlays[id]);
    }
    auto factory = factoryOf(8, 8);
    manager.initializeOverlays(factory);
    for (const auto& entry : overlays) {
        // Inactive overlays are initialised too.
        EXPECT_EQ(entry.second->initialisations, 1) << entry.first;
        // Surfaces exist only after initializeOverlays, so their owners can't be recorded earlier.
        renderer.owners[entry.second->getSurfaces().at(0).get()] = entry.first;
    }
    // Four of the six are activated, again out of order; Connecting and CursorView stay inactive
    // and must not appear among the drawn names.
    for (const char* id : {"Warning", "SetupMode", "Colorizer", "VirtualCursor"})
        manager.activateOverlay(id);
    EXPECT_EQ(manager.getNumActive(), 4u);
    manager.renderOverlays(renderer, false);
    EXPECT_EQ(renderer.drawn, (std::vector<std::string>{"Colorizer", "SetupMode", "VirtualCursor", "Warning"}));

    // Removing one from the middle must leave the order of the remaining three as it was.
    manager.deactivateOverlay("SetupMode");
    renderer.drawn.clear();
    manager.renderOverlays(renderer, false);
    EXPECT_EQ(renderer.drawn, (std::vector<std::string>{"Colorizer", "VirtualCursor", "Warning"}));

    manager.disableAllOverlays();
    EXPECT_EQ(manager.getNumActive(), 0u);
    renderer.drawn.clear();
    manager.renderOverlays(renderer, false);
    EXPECT_TRUE(renderer.drawn.empty());
}

TEST(Overlay, EnqueuedSurfacesAreWhollyChangedAndStayMapped)
{
    auto overlay = std::make_shared<OneSurfaceOverlay>();
    auto factory = factoryOf(40, 24);
    overlay->initialize(factory);
    // Holding this pointer keeps the first surface alive, so its address can't be reused and the
    // inequality check at the end compares two distinct objects.
    auto surface = overlay->getSurfaces().at(0);
    const auto& tracker = surface->getFrame()->changeTracker();
    ASSERT_TRUE(tracker);
    // An ordinary clear would be expected to leave no changes; here one dirty area covering all 40
    // by 24 pixels must remain.
    tracker->clear();
    EXPECT_TRUE(tracker->hasChanges());
    ASSERT_EQ(tracker->getDirtyAreas().size(), 1u);
    EXPECT_EQ(tracker->getChangedExtents(), (IChangeTracker::Rectangle{0, 0, 40, 24}));
    EXPECT_TRUE(surface->getFrame()->isMapped());
    // A second initialisation starts the list again.
    overlay->initialize(factory);
    // One surface, not two: initialize empties the list before the overlay adds its new one.
    EXPECT_EQ(overlay->getSurfaces().size(), 1u);
    EXPECT_NE(overlay->getSurfaces().at(0), surface);
}

TEST(Overlay, WithoutAFactoryItMakesNoSurfaces)
{
    Overlay overlay;
    EXPECT_EQ(messageOf([&] { overlay.createSurface(); }), "Overlay has no surface factory");
    EXPECT_FALSE(overlay.isActive());
}

// Drawing runs on a copy of the list, so another thread may change the list meanwhile without
// waiting for the drawing to end.
TEST(Overlay, ItsListIsNotLockedWhileItIsDrawn)
{
    auto overlay = std::make_shared<OneSurfaceOverlay>();
    auto factory = factoryOf(4, 4);
    overlay->initialize(factory);
    RecordingRenderer renderer;
    bool cleared = false;
    renderer.whileDrawing = [&] {
        // A second thread is needed because the mutex is recursive: clearing from the drawing
        // thread would succeed even if render still held it.
        auto done = std::async(std::launch::async, [&] { overlay->clearSurfaces(); });
        // Were the mutex held during drawing, the wait would time out rather than report ready.
        cleared = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    };
    overlay->render(renderer, false);
    EXPECT_TRUE(cleared);
    // The surface is drawn although the list was emptied meanwhile, since render's copy holds its
    // own reference.
    EXPECT_EQ(renderer.drawn.size(), 1u);
    EXPECT_TRUE(overlay->getSurfaces().empty());
}
