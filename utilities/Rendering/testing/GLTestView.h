#pragma once

// A view for renderer tests and benchmarks: a QOpenGLWidget that hands its GL hooks to a
// renderer, and the output view over it. UI thread.

#include "utilities/Rendering/IOutputView.h"
#include "utilities/Rendering/QtOpenGLRenderer.h"

#include <QMouseEvent>
#include <QOpenGLWidget>

#include <memory>

namespace Utilities {
namespace Rendering {
namespace Testing {

class GLTestWidget : public QOpenGLWidget {
public:
    explicit GLTestWidget(QtOpenGLRenderer& renderer) : m_renderer(renderer) {}
    // Paints of the widget's own framebuffer (each one composed into the window by Qt).
    int paints = 0;
    // Mouse moves the widget received (with mouse tracking on, moves without a button too).
    int mouseMoves = 0;

protected:
    void initializeGL() override { m_renderer.initializeGL(); }
    void paintGL() override
    {
        ++paints;
        m_renderer.paintGL();
    }
    void resizeGL(int width, int height) override { m_renderer.resizeGL(width, height); }
    void mouseMoveEvent(QMouseEvent*) override { ++mouseMoves; }

private:
    QtOpenGLRenderer& m_renderer;
};

class WidgetOutputView : public IOutputView {
public:
    explicit WidgetOutputView(QWidget* widget) : m_widget(widget) {}
    QWidget* getWidget() const override { return m_widget; }

private:
    QWidget* m_widget;
};

// A renderer attached to a hidden widget of the given size; the widget is destroyed after the
// renderer has released its GL objects.
struct GLTestView {
    GLTestView(int width, int height, bool shown = false)
        : renderer(std::make_unique<QtOpenGLRenderer>()), widget(std::make_unique<GLTestWidget>(*renderer))
    {
        widget->resize(width, height);
        if (!shown)
            widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
        renderer->attachToWindow(std::make_shared<WidgetOutputView>(widget.get()));
    }
    ~GLTestView() { renderer.reset(); }

    // Paints once and returns the view's pixels as 32-bit ARGB.
    QImage grab() { return widget->grabFramebuffer().convertToFormat(QImage::Format_ARGB32); }

    std::unique_ptr<QtOpenGLRenderer> renderer;
    std::unique_ptr<GLTestWidget> widget;
};

} // namespace Testing
} // namespace Rendering
} // namespace Utilities
