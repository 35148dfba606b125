#pragma once

#include <QOpenGLWindow>

namespace Utilities {
namespace Rendering {

class QtOpenGLRenderer;

// A native OpenGL window that shows the renderer's picture straight into its own framebuffer.
// A QOpenGLWidget draws into a framebuffer object that Qt then composes into the top-level
// window, a second full-window pass for every frame; this window, laid over the view as a child,
// is drawn once and swapped. It lets all input through to the view under it (so the view's event
// handling, focus and cursor stay as they are) and shares the view's context, so the texture,
// buffers and programs serve both; only the vertex array is its own.
//
// UI thread. Made and owned by the renderer, which outlives it.
class DirectOutputWindow : public QOpenGLWindow {
public:
    // share: the view's context, current or not; swapInterval as the view's format asks.
    DirectOutputWindow(QtOpenGLRenderer& renderer, QOpenGLContext* share, int swapInterval);
    ~DirectOutputWindow() override;
    DirectOutputWindow(const DirectOutputWindow&) = delete;
    DirectOutputWindow& operator=(const DirectOutputWindow&) = delete;

    // Frames this window has drawn.
    unsigned long frames() const { return m_frames; }
    // Asks for one paint as a posted event (delivered with the other posted events, at once, not
    // after the platform's update timer); requests before that paint add nothing.
    void schedulePaint();

protected:
    bool event(QEvent* event) override;
    void initializeGL() override;
    void paintGL() override;

private:
    QtOpenGLRenderer& m_renderer;
    unsigned long m_frames = 0;
    bool m_paintPosted = false;
};

} // namespace Rendering
} // namespace Utilities
