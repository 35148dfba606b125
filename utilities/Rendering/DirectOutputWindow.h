#pragma once

#include "utilities/Geometry/Geometry.h"

#include <QWindow>

#include <memory>
#include <vector>

class QOpenGLContext;

namespace Utilities {
namespace Rendering {

class QtOpenGLRenderer;

// A native OpenGL window that shows the renderer's picture straight into its own framebuffer.
// A QOpenGLWidget draws into a framebuffer object that Qt then composes into the top-level
// window, a second full-window pass for every frame; this window, laid over the view as a child,
// is drawn once and presented. It lets all input through to the view under it (so the view's
// event handling, focus and cursor stay as they are) and shares the view's context, so the
// texture, buffers and programs serve both; only the vertex array is its own.
//
// It presents its frames itself: a software driver's swap copies the whole window to the X
// server, megabytes for one typed character. Where GLX offers GLX_MESA_copy_sub_buffer, a frame
// whose change is a few rectangles copies only those from the back buffer (which, never swapped,
// always holds the whole picture); the first frame, an expose, a resize and a frame the renderer
// cannot bound copy the whole window. Elsewhere (no such extension, an EGL context) every frame is
// swapped whole.
//
// UI thread. Made and owned by the renderer, which outlives it.
class DirectOutputWindow : public QWindow {
public:
    using Rectangle = Utilities::Geometry::Rectangle;

    // share: the view's context, current or not; swapInterval as the view's format asks.
    DirectOutputWindow(QtOpenGLRenderer& renderer, QOpenGLContext* share, int swapInterval);
    ~DirectOutputWindow() override;
    DirectOutputWindow(const DirectOutputWindow&) = delete;
    DirectOutputWindow& operator=(const DirectOutputWindow&) = delete;

    // Frames this window has drawn.
    unsigned long frames() const { return m_frames; }
    // Frames presented by copying only their changed rectangles.
    unsigned long partialFrames() const { return m_partialFrames; }
    // Asks for one paint as a posted event (delivered with the other posted events, at once, not
    // after the platform's update timer); requests before that paint add nothing.
    void schedulePaint();
    // Whether frames may be presented piecewise where the platform allows it (on by default); off,
    // every frame is swapped whole, the road taken where the extension is missing.
    void setPartialPresentAllowed(bool allowed);
    // Whether the next partial frame would be presented piecewise.
    bool presentsPartially() const;

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct CopySubBuffer;

    bool prepareContext();
    void paint();
    // Copies the rectangles (window pixels, top-left origin) from the back buffer to the window.
    void presentRectangles(const std::vector<Rectangle>& rectangles);

    QtOpenGLRenderer& m_renderer;
    QOpenGLContext* m_share;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<CopySubBuffer> m_copySubBuffer;
    bool m_initialized = false;
    bool m_partialAllowed = true;
    // The window's pixels may not match the back buffer: the next frame goes whole.
    bool m_wholeNext = true;
    bool m_resized = false;
    unsigned long m_frames = 0;
    unsigned long m_partialFrames = 0;
    bool m_paintPosted = false;
};

} // namespace Rendering
} // namespace Utilities
