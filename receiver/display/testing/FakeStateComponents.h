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

#include <QMouseEvent>
#include <QRect>
#include <QWheelEvent>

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

    // The renderer handed out (none unless the test sets one).
    std::shared_ptr<Utilities::Rendering::IRenderer> renderer;
    std::shared_ptr<Utilities::Rendering::IRenderer> getRenderer() override { return renderer; }
    std::shared_ptr<Utilities::Rendering::ICompositor> getCompositor() override { return nullptr; }
    std::shared_ptr<LocalCursor> localCursor() override { return nullptr; }
    bool installOverlay(const std::string&, std::shared_ptr<Utilities::Rendering::Overlay>) override { return false; }
    void setGlobalImageUpdatesEnabled(bool enabled) override { globalImageUpdates = enabled; }
    bool isGlobalImageUpdatesEnabled() override { return globalImageUpdates; }
    void setVSync(bool) override {}
    void scheduleRender() override { emit signalRender(); }
    // The last scale mode and factor set, and the sizes the last viewport request passed; the
    // desired size answered is the window size unless the test sets one.
    Utilities::Rendering::ScaleMode scaleMode = Utilities::Rendering::ScaleMode::ScaleFactor;
    double scaleFactor = 1.0;
    int scaleModeCalls = 0;
    QSize lastMinimumSize, lastWindowSize, desiredSize;
    void setScaleMode(Utilities::Rendering::ScaleMode mode) override
    {
        scaleMode = mode;
        ++scaleModeCalls;
        emit signalUpdateViewPort();
    }
    void setScaleFactor(double factor) override { scaleFactor = factor; }
    QSize calculateDesiredViewSize(const QSize& minimumSize, const QSize& windowSize) override
    {
        lastMinimumSize = minimumSize;
        lastWindowSize = windowSize;
        return desiredSize.isValid() ? desiredSize : windowSize;
    }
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
    bool colorizerEnabled = false;
    void setColorizerOverlayEnabled(bool enabled) override { colorizerEnabled = enabled; }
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
    // The area that counts as the remote display (everything unless the test sets one).
    QRect displayArea;
    // "press 3,4", "release 3,4", "move 3,4", "wheel 3,4 120" in the order received.
    std::vector<std::string> events;
    bool inDisplayArea(int x, int y) override { return displayArea.isNull() || displayArea.contains(x, y); }
    bool mousePressEvent(QMouseEvent* e) override { return record("press", e), false; }
    bool mouseReleaseEvent(QMouseEvent* e) override { return record("release", e), false; }
    bool mouseMoveEvent(QMouseEvent* e) override { return record("move", e), false; }
    void mouseWheelEvent(QWheelEvent* e) override
    {
        events.push_back("wheel " + std::to_string(qRound(e->position().x())) + "," +
                         std::to_string(qRound(e->position().y())) + " " + std::to_string(e->angleDelta().y()));
    }
    bool tabletEvent(QTabletEvent*) override { return false; }
    std::shared_ptr<InputRouter> getInputRouter() override { return nullptr; }
    bool mouseMoveMatchFound(QPoint, QPoint) override { return false; }
    bool findMousePosition(QPoint&) override { return false; }
    bool needToSyncMouseMoves(QPoint&, QPoint) override { return false; }
    QPoint getMouseCurrentPos() override { return current; }
    void setMouseCurrentPos(QPoint position) override { current = position; }
    bool isMouseSyncEnabled() override { return mouseSync; }
    void setMouseSyncEnabled(bool enabled) override { mouseSync = enabled; }

private:
    void record(const char* kind, QMouseEvent* e)
    {
        events.push_back(std::string(kind) + " " + QString::number(e->localPos().x()).toStdString() + "," +
                         QString::number(e->localPos().y()).toStdString());
    }
};

class FakeTabletState : public Recording<ITabletState> {
public:
    using Recording::Recording;
    bool tabletMode = false;
    int tabletEvents = 0;
    bool inTabletMode() override { return tabletMode; }
    void tabletEvent(QTabletEvent*) override { ++tabletEvents; }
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
