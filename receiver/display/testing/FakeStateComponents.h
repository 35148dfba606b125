#pragma once

// Stand-ins for the six display state components, for tests of code that reaches them through a
// display model. Each records the life-cycle calls it receives in a shared journal (its name and
// the call), and answers queries from public fields. fakeComponentMakers builds all six in the
// session's install order.

#include "receiver/display/DisplayModel.h"
#include "receiver/display/IDecoderState.h"
#include "receiver/display/IFloorControlState.h"
#include "receiver/display/IInputState.h"
#include "receiver/display/IRenderState.h"
#include "receiver/display/IResolutionState.h"
#include "receiver/display/ITabletState.h"

#include <mutex>
#include <string>
#include <vector>

namespace Receiver {
namespace Testing {

// "render.initialize", "tablet.destroy", ... in the order they happened.
class ComponentJournal {
public:
    void add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(entry);
    }
    std::vector<std::string> entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    // The entries that end in the call, in order ("initialize" -> {"render", "floor", ...}).
    std::vector<std::string> namesFor(const std::string& call) const
    {
        std::vector<std::string> names;
        for (const auto& entry : entries()) {
            const auto dot = entry.find('.');
            if (entry.compare(dot + 1, std::string::npos, call) == 0)
                names.push_back(entry.substr(0, dot));
        }
        return names;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// The recording part every fake shares.
template <typename Interface> class Recording : public Interface {
public:
    Recording(IDisplayModel* model, ComponentJournal* journal, std::string name)
        : Interface(model), m_journal(journal), m_name(std::move(name))
    {
    }
    ~Recording() override { record("destroy"); }
    void reset() override { record("reset"); }
    void onConnect() override { record("onConnect"); }
    void onDisconnect() override { record("onDisconnect"); }
    void initialize() override { record("initialize"); }

private:
    void record(const char* call)
    {
        if (m_journal)
            m_journal->add(m_name + "." + call);
    }
    ComponentJournal* m_journal;
    std::string m_name;
};

class FakeRenderState : public Recording<IRenderState> {
public:
    using Recording::Recording;
    Utilities::Rendering::Quad quad{};
    std::uint32_t remoteWidth = 0;
    std::uint32_t remoteHeight = 0;

    std::shared_ptr<Utilities::Rendering::IRenderer> getRenderer() override { return nullptr; }
    std::shared_ptr<Utilities::Rendering::ICompositor> getCompositor() override { return nullptr; }
    std::shared_ptr<LocalCursor> localCursor() override { return nullptr; }
    bool installOverlay(const std::string&, std::shared_ptr<Utilities::Rendering::Overlay>) override { return false; }
    void setGlobalImageUpdatesEnabled(bool enabled) override { globalImageUpdates = enabled; }
    bool isGlobalImageUpdatesEnabled() override { return globalImageUpdates; }
    void setVSync(bool) override {}
    void scheduleRender() override { emit signalRender(); }
    void setScaleMode(Utilities::Rendering::ScaleMode) override {}
    void setScaleFactor(double) override {}
    QSize calculateDesiredViewSize(const QSize&, const QSize& windowSize) override { return windowSize; }
    Utilities::Rendering::Quad getViewportQuad() override { return quad; }
    std::uint32_t getRemoteDisplayWidth() override { return remoteWidth; }
    std::uint32_t getRemoteDisplayHeight() override { return remoteHeight; }

    bool globalImageUpdates = true;
};

class FakeFloorControlState : public Recording<IFloorControlState> {
public:
    using Recording::Recording;
    bool owner = true;
    bool isOwner() const override { return owner; }
    void updateFloorOwner(bool isOwner) override
    {
        owner = isOwner;
        emit signalFloorOwnerChanged();
    }
};

class FakeDecoderState : public Recording<IDecoderState> {
public:
    using Recording::Recording;
    void decodeUpdate(LegacyProtocol::ImageCodec, int, int, int, int, const unsigned char*, int) override {}
    void performCopy(short, short, short, short, short, short) override {}
    void endImageUpdate(int) override { emit signalImageUpdated(); }
    void intermediateEnd() override {}
    bool isDecoding() override { return false; }
    int getCopyUpdates() override { return 0; }
    int getModifyUpdates() override { return 0; }
    void resizePrimarySurface(int, int) override {}
    std::shared_ptr<Utilities::Bitmap> getPrimarySurfaceAsBitmap(int, int, int, int) override { return nullptr; }
    void updatePrimarySurface(const unsigned char*, int) override {}
    std::shared_ptr<Utilities::Rendering::IRenderResource> getPrimarySurface() override { return nullptr; }
    void setColorizerOverlayEnabled(bool) override {}
    void setConnectingOverlayEnabled(bool) override {}
};

class FakeResolutionState : public Recording<IResolutionState> {
public:
    using Recording::Recording;
    QSize resolution{1920, 1080};
    QSize getResolution() const override { return resolution; }
    void setResolution(int width, int height, bool) override
    {
        resolution = QSize(width, height);
        emit signalResolutionModified(width, height);
    }
};

class FakeInputState : public Recording<IInputState> {
public:
    using Recording::Recording;
    bool mouseSync = false;
    QPoint current;
    bool inDisplayArea(int, int) override { return true; }
    bool mousePressEvent(QMouseEvent*) override { return false; }
    bool mouseReleaseEvent(QMouseEvent*) override { return false; }
    bool mouseMoveEvent(QMouseEvent*) override { return false; }
    void mouseWheelEvent(QWheelEvent*) override {}
    bool tabletEvent(QTabletEvent*) override { return false; }
    std::shared_ptr<InputRouter> getInputRouter() override { return nullptr; }
    bool mouseMoveMatchFound(QPoint, QPoint) override { return false; }
    bool findMousePosition(QPoint&) override { return false; }
    bool needToSyncMouseMoves(QPoint&, QPoint) override { return false; }
    QPoint getMouseCurrentPos() override { return current; }
    void setMouseCurrentPos(QPoint position) override { current = position; }
    bool isMouseSyncEnabled() override { return mouseSync; }
    void setMouseSyncEnabled(bool enabled) override { mouseSync = enabled; }
};

class FakeTabletState : public Recording<ITabletState> {
public:
    using Recording::Recording;
    bool tabletMode = false;
    bool inTabletMode() override { return tabletMode; }
    void tabletEvent(QTabletEvent*) override {}
};

// The six fakes in install order: render, floor control, decoder, resolution, input, tablet.
inline std::vector<DisplayModel::ComponentMaker> fakeComponentMakers(ComponentJournal* journal)
{
    return {
        [journal](IDisplaySession&, IDisplayModel* m) { return new FakeRenderState(m, journal, "render"); },
        [journal](IDisplaySession&, IDisplayModel* m) { return new FakeFloorControlState(m, journal, "floor"); },
        [journal](IDisplaySession&, IDisplayModel* m) { return new FakeDecoderState(m, journal, "decoder"); },
        [journal](IDisplaySession&, IDisplayModel* m) { return new FakeResolutionState(m, journal, "resolution"); },
        [journal](IDisplaySession&, IDisplayModel* m) { return new FakeInputState(m, journal, "input"); },
        [journal](IDisplaySession&, IDisplayModel* m) { return new FakeTabletState(m, journal, "tablet"); },
    };
}

} // namespace Testing
} // namespace Receiver
