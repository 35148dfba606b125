#include "DirectOutputWindow.h"

#include "QtOpenGLRenderer.h"

#include "utilities/Statistics/StageTrace.h"

#include <QCoreApplication>
#include <QEvent>

namespace Utilities {
namespace Rendering {

DirectOutputWindow::DirectOutputWindow(QtOpenGLRenderer& renderer, QOpenGLContext* share, int swapInterval)
    : QOpenGLWindow(share, QOpenGLWindow::NoPartialUpdate), m_renderer(renderer)
{
    QSurfaceFormat format = share ? share->format() : QSurfaceFormat::defaultFormat();
    format.setSwapInterval(swapInterval);
    setFormat(format);
    // The view under it takes every pointer and key event, as if this window were not there.
    setFlag(Qt::WindowTransparentForInput);
    if (StageTrace::enabled())
        connect(this, &QOpenGLWindow::frameSwapped, [] { StageTrace::mark(StageTrace::Stage::PaintEnd); });
}

DirectOutputWindow::~DirectOutputWindow()
{
    if (isValid()) {
        makeCurrent();
        m_renderer.releaseDirectGL();
        doneCurrent();
    }
}

void DirectOutputWindow::schedulePaint()
{
    if (m_paintPosted)
        return;
    m_paintPosted = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
}

bool DirectOutputWindow::event(QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest)
        m_paintPosted = false;
    return QOpenGLWindow::event(event);
}

void DirectOutputWindow::initializeGL()
{
    m_renderer.initializeDirectGL();
}

void DirectOutputWindow::paintGL()
{
    m_renderer.paintDirectGL();
    StageTrace::mark(StageTrace::Stage::PaintDrawn);
    ++m_frames;
}

} // namespace Rendering
} // namespace Utilities
