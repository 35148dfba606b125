#include "DirectOutputWindow.h"

#include "QtOpenGLRenderer.h"

#include "utilities/Log/LogStream.h"
#include "utilities/Statistics/StageTrace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QResizeEvent>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cstring>

// Xlib's macros (None, Bool, Status...) would clash with Qt's names: after every Qt header.
#include <QtPlatformHeaders/QGLXNativeContext>

namespace Utilities {
namespace Rendering {

namespace {

constexpr std::size_t kMaximumCopies = 4;

using CopySubBufferFunction = void (*)(Display*, GLXDrawable, int, int, int, int);

bool hasExtension(const char* extensions, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (const char* at = extensions; at && (at = std::strstr(at, name)) != nullptr; at += length) {
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

} // namespace

struct DirectOutputWindow::CopySubBuffer {
    Display* display;
    GLXDrawable drawable;
    CopySubBufferFunction copy;
};

DirectOutputWindow::DirectOutputWindow(QtOpenGLRenderer& renderer, QOpenGLContext* share, int swapInterval)
    : m_renderer(renderer), m_share(share)
{
    setSurfaceType(QSurface::OpenGLSurface);
    QSurfaceFormat format = share ? share->format() : QSurfaceFormat::defaultFormat();
    format.setSwapInterval(swapInterval);
    setFormat(format);
    // The view under it takes every pointer and key event, as if this window were not there.
    setFlag(Qt::WindowTransparentForInput);
}

DirectOutputWindow::~DirectOutputWindow()
{
    if (m_context && m_initialized && handle() && m_context->makeCurrent(this)) {
        m_renderer.releaseDirectGL();
        m_context->doneCurrent();
    }
}

void DirectOutputWindow::schedulePaint()
{
    if (m_paintPosted)
        return;
    m_paintPosted = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
}

void DirectOutputWindow::setPartialPresentAllowed(bool allowed)
{
    m_partialAllowed = allowed;
    m_wholeNext = true;
}

bool DirectOutputWindow::presentsPartially() const
{
    return m_partialAllowed && m_copySubBuffer != nullptr;
}

bool DirectOutputWindow::event(QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest) {
        m_paintPosted = false;
        if (isExposed())
            paint();
        return true;
    }
    return QWindow::event(event);
}

void DirectOutputWindow::exposeEvent(QExposeEvent*)
{
    // What the server shows may have been lost: the whole picture again, at once.
    m_wholeNext = true;
    if (isExposed())
        paint();
}

void DirectOutputWindow::resizeEvent(QResizeEvent*)
{
    m_wholeNext = true;
    m_resized = true;
    schedulePaint();
}

bool DirectOutputWindow::prepareContext()
{
    if (!m_context) {
        auto context = std::make_unique<QOpenGLContext>();
        context->setFormat(format());
        context->setShareContext(m_share);
        if (!context->create()) {
            LOG_ERROR("The direct window's OpenGL context could not be made: nothing is drawn into it");
            return false;
        }
        m_context = std::move(context);
    }
    if (!m_context->makeCurrent(this))
        return false;
    if (!m_initialized) {
        m_initialized = true;
        m_renderer.initializeDirectGL();
        const QVariant native = m_context->nativeHandle();
        const char* why = "the context is not GLX";
        if (native.canConvert<QGLXNativeContext>()) {
            // Qt's handle names the context only; the display is the one it is current on.
            Display* display = glXGetCurrentDisplay();
            const char* extensions = display ? glXQueryExtensionsString(display, DefaultScreen(display)) : nullptr;
            auto copy = reinterpret_cast<CopySubBufferFunction>(m_context->getProcAddress("glXCopySubBufferMESA"));
            if (display && copy && hasExtension(extensions, "GLX_MESA_copy_sub_buffer"))
                m_copySubBuffer.reset(new CopySubBuffer{display, static_cast<GLXDrawable>(winId()), copy});
            else
                why = "GLX lacks GLX_MESA_copy_sub_buffer";
        }
        // Once per process: a session's every view takes the same road.
        static std::atomic<bool> told{false};
        if (!told.exchange(true)) {
            if (m_copySubBuffer)
                LOG_INFO("Direct output presents a frame's changed rectangles only (GLX_MESA_copy_sub_buffer)");
            else
                LOG_INFO("Direct output swaps every frame whole: " << why);
        }
    }
    return true;
}

void DirectOutputWindow::paint()
{
    if (!prepareContext())
        return;
    const qreal ratio = devicePixelRatio();
    const int width = static_cast<int>(this->width() * ratio), height = static_cast<int>(this->height() * ratio);
    m_context->functions()->glViewport(0, 0, width, height);
    // A software driver sizes its buffers anew only when a swap invalidates them: the first frame
    // of a new size, drawn in the buffers of the old one, is swapped, and the one after it too.
    const bool resized = m_resized;
    m_resized = false;
    const bool mayCopyRectangles = presentsPartially() && !resized && !m_wholeNext && ratio == 1.0;
    std::vector<Rectangle> changed;
    const bool bounded = m_renderer.paintDirectGL(changed, mayCopyRectangles);
    StageTrace::mark(StageTrace::Stage::PaintDrawn);
    ++m_frames;
    if (mayCopyRectangles && bounded) {
        // Each copy is a round of X requests (with shared memory, a round trip): past a few
        // rectangles, their bounding box goes as one.
        if (changed.size() > kMaximumCopies)
            changed.assign(1, Utilities::Geometry::boundingBox(changed));
        presentRectangles(changed);
        ++m_partialFrames;
    } else {
        // A frame drawn whole is swapped: the copies above only ever take pixels that their own
        // frame drew, so what a swap leaves in the back buffer never reaches the screen.
        m_context->swapBuffers(this);
    }
    m_wholeNext = resized;
    StageTrace::mark(StageTrace::Stage::PaintEnd);
}

void DirectOutputWindow::presentRectangles(const std::vector<Rectangle>& rectangles)
{
    const int height = static_cast<int>(this->height() * devicePixelRatio());
    m_context->functions()->glFlush();
    for (const Rectangle& r : rectangles) {
        if (r.width() > 0 && r.height() > 0)
            m_copySubBuffer->copy(m_copySubBuffer->display, m_copySubBuffer->drawable, r.left, height - r.bottom,
                                  r.width(), r.height());
    }
    // The copies are X requests on the context's display: out at once, as a swap's would go.
    XFlush(m_copySubBuffer->display);
}

} // namespace Rendering
} // namespace Utilities
