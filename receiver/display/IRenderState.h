#pragma once

#include "DisplayModelComponent.h"
#include "utilities/Rendering/Quad.h"
#include "utilities/Rendering/ScaleMode.h"

#include <QSize>

#include <cstdint>
#include <memory>
#include <string>

// The compositor contract is shared with the video extension, which names it without a namespace.
class ICompositor;

namespace Utilities {
namespace Rendering {
class IRenderer;
using ::ICompositor;
class Overlay;
} // namespace Rendering
} // namespace Utilities

namespace Receiver {

class LocalCursor;

// The rendering side of a display: the renderer, the compositor, the local cursor and the view's
// scaling. UI thread, except where the implementation says otherwise.
class IRenderState : public DisplayModelComponent<IRenderState> {
    Q_OBJECT

public:
    using DisplayModelComponent<IRenderState>::DisplayModelComponent;

    // May be empty.
    virtual std::shared_ptr<Utilities::Rendering::IRenderer> getRenderer() = 0;
    virtual std::shared_ptr<Utilities::Rendering::ICompositor> getCompositor() = 0;
    // Empty until initialize.
    virtual std::shared_ptr<LocalCursor> localCursor() = 0;
    // False when the overlay could not be installed.
    virtual bool installOverlay(const std::string& id, std::shared_ptr<Utilities::Rendering::Overlay> overlay) = 0;
    virtual void setGlobalImageUpdatesEnabled(bool enabled) = 0;
    virtual bool isGlobalImageUpdatesEnabled() = 0;
    virtual void setVSync(bool enabled) = 0;
    virtual void scheduleRender() = 0;
    virtual void setScaleMode(Utilities::Rendering::ScaleMode mode) = 0;
    virtual void setScaleFactor(double factor) = 0;
    virtual QSize calculateDesiredViewSize(const QSize& minimumSize, const QSize& windowSize) = 0;
    // Where the remote picture lies in the view, in view pixels.
    virtual Utilities::Rendering::Quad getViewportQuad() = 0;
    virtual std::uint32_t getRemoteDisplayWidth() = 0;
    virtual std::uint32_t getRemoteDisplayHeight() = 0;

    // View point -> sender point (int or float). Returns false and leaves the point unchanged
    // while the viewport or the remote display has no area (before the renderer is attached), so
    // such input can be dropped. Callers pass points inside the quad; for points left of or above
    // it the int results are not meaningful.
    template <typename T> bool transformInputCoords(T& x, T& y);
    // Sender point -> view point; false (point unchanged) as above.
    template <typename T> bool transformFromSenderCoords(T& x, T& y);

signals:
    void signalRender();
    void signalUpdateViewPort();

private:
    struct IntViewport {
        std::uint32_t left, top, width, height, remoteWidth, remoteHeight;
    };
    bool intViewport(IntViewport& viewport);
};

inline bool IRenderState::intViewport(IntViewport& viewport)
{
    const Utilities::Rendering::Quad quad = getViewportQuad();
    // The quad's corners are truncated and the size is taken from the float differences, as the
    // int and float forms must agree on whole-pixel quads.
    viewport.left = static_cast<std::uint32_t>(static_cast<int>(quad.x0));
    viewport.top = static_cast<std::uint32_t>(static_cast<int>(quad.y0));
    const int width = static_cast<int>(quad.x1 - quad.x0), height = static_cast<int>(quad.y1 - quad.y0);
    viewport.remoteWidth = getRemoteDisplayWidth();
    viewport.remoteHeight = getRemoteDisplayHeight();
    if (width <= 0 || height <= 0 || viewport.remoteWidth == 0 || viewport.remoteHeight == 0)
        return false;
    viewport.width = static_cast<std::uint32_t>(width);
    viewport.height = static_cast<std::uint32_t>(height);
    return true;
}

template <> inline bool IRenderState::transformInputCoords<float>(float& x, float& y)
{
    const Utilities::Rendering::Quad quad = getViewportQuad();
    const float width = quad.x1 - quad.x0, height = quad.y1 - quad.y0;
    const auto remoteWidth = static_cast<float>(getRemoteDisplayWidth()),
               remoteHeight = static_cast<float>(getRemoteDisplayHeight());
    if (!(width > 0.0f) || !(height > 0.0f) || remoteWidth == 0.0f || remoteHeight == 0.0f)
        return false;
    x = (x - quad.x0) * remoteWidth / width;
    y = (y - quad.y0) * remoteHeight / height;
    return true;
}

template <> inline bool IRenderState::transformInputCoords<int>(int& x, int& y)
{
    IntViewport v{};
    if (!intViewport(v))
        return false;
    x = static_cast<int>((static_cast<std::uint32_t>(x) - v.left) * v.remoteWidth / v.width);
    y = static_cast<int>((static_cast<std::uint32_t>(y) - v.top) * v.remoteHeight / v.height);
    return true;
}

template <> inline bool IRenderState::transformFromSenderCoords<int>(int& x, int& y)
{
    IntViewport v{};
    if (!intViewport(v))
        return false;
    x = static_cast<int>(static_cast<std::uint32_t>(x) * v.width / v.remoteWidth + v.left);
    y = static_cast<int>(static_cast<std::uint32_t>(y) * v.height / v.remoteHeight + v.top);
    return true;
}

template <> inline bool IRenderState::transformFromSenderCoords<float>(float& x, float& y)
{
    const Utilities::Rendering::Quad quad = getViewportQuad();
    const float width = quad.x1 - quad.x0, height = quad.y1 - quad.y0;
    const auto remoteWidth = static_cast<float>(getRemoteDisplayWidth()),
               remoteHeight = static_cast<float>(getRemoteDisplayHeight());
    if (!(width > 0.0f) || !(height > 0.0f) || remoteWidth == 0.0f || remoteHeight == 0.0f)
        return false;
    x = x * width / remoteWidth + quad.x0;
    y = y * height / remoteHeight + quad.y0;
    return true;
}

} // namespace Receiver
