#include "QtOpenGLRenderer.h"

#include "DirectOutputWindow.h"
#include "GLErrors.h"
#include "QtGLSLShader.h"
#include "QtTexture.h"
#include "RenderingGeometry.h"
#include "Shaders.h"
#include "Surfaces/SurfaceFactory.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Statistics/StageTrace.h"
#include "video/Frames/RawHardwareDevice.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Utilities {
namespace Rendering {

namespace {

const GLuint kIndices[6] = {0, 1, 2, 2, 1, 3};

struct Program {
    InterpolationMode mode;
    const char* fragment;
};

const Program kPrograms[] = {
    {BasicNearest, g_BasicFragShader},
    {BasicLinear, g_BasicFragShader},
    {BiLinear, g_BiLinearFragShader},
    {Super, g_SuperFragShader},
    {BiCubicTriang, g_BiCubicTriangFragShader},
    {BiCubicBSpline, g_BiCubicBSplineFragShader},
    {BiCubicCatMull, g_BiCubicCatMullFragShader},
    {BiCubicBell, g_BiCubicBellFragShader},
    {Lanzcos, g_LanzcosFragShader},
};

SizeF sizeOf(unsigned int width, unsigned int height)
{
    return SizeF{static_cast<float>(width), static_cast<float>(height)};
}

} // namespace

QtOpenGLRenderer::QtOpenGLRenderer(std::shared_ptr<Utilities::Statistics> stats) : m_statsRoot(std::move(stats)) {}

QtOpenGLRenderer::~QtOpenGLRenderer()
{
    QObject::disconnect(m_contextWatch);
    auto* glWidget = qobject_cast<QOpenGLWidget*>(m_widget.data());
    if (glWidget && glWidget->isValid() && m_context) {
        glWidget->makeCurrent();
        releaseGL();
        glWidget->doneCurrent();
    }
    // The direct window calls back into this renderer: it never outlives it.
    stopDirectOutput();
}

void QtOpenGLRenderer::releaseGL()
{
    if (!m_context)
        return;
    // The direct window's context shares this one's objects: it goes first, and this context is
    // made current again after it.
    QOpenGLContext* current = QOpenGLContext::currentContext();
    QSurface* surface = current ? current->surface() : nullptr;
    stopDirectOutput();
    if (current && surface && QOpenGLContext::currentContext() != current)
        current->makeCurrent(surface);
    QOpenGLExtraFunctions* gl = m_context->extraFunctions();
    m_texture.reset();
    // The next context starts without the texture: its first paint uploads the whole picture.
    m_handOver.retakeWhole();
    m_shaders.clear();
    if (m_vertexArray)
        gl->glDeleteVertexArrays(1, &m_vertexArray);
    if (m_vertexBuffer)
        gl->glDeleteBuffers(1, &m_vertexBuffer);
    if (m_indexBuffer)
        gl->glDeleteBuffers(1, &m_indexBuffer);
    m_vertexArray = m_vertexBuffer = m_indexBuffer = 0;
    checkGLErrors(gl, "QtOpenGLRenderer::releaseGL");
    m_context = nullptr;
}

void QtOpenGLRenderer::attachToWindow(std::shared_ptr<IOutputView> view)
{
    QWidget* widget = view ? view->getWidget() : nullptr;
    if (widget == m_widget.data())
        return;
    m_widget = widget;
    // Queued to the UI thread when emitted elsewhere, as the widget is the context of the call.
    if (widget)
        connect(this, &QtOpenGLRenderer::signalScheduleRender, widget, [this] { scheduleRender(); });
    if (!qobject_cast<QOpenGLWidget*>(widget))
        throw Utilities::Exception("This Renderer is only supported with a GLWidget");
    applyVSync();
    m_statistics.setStatsRoot(m_statsRoot);
    m_statistics.setStatisticsName("QtOpenGLRender");
    for (Stats stage : Cxx::getParser<Stats>().getAllEnums()) {
        m_statistics.addExecutionTracker(Cxx::getParser<Stats>().toString(stage),
                                         std::make_shared<Utilities::Math::SampleWindowMovingAverage>(500.0), nullptr);
    }
}

void QtOpenGLRenderer::scheduleRender()
{
    // Until the direct window is on the screen the widget paints, and its paint passes on.
    if (m_directWindow && m_directWindow->isExposed())
        m_directWindow->schedulePaint();
    else if (m_widget)
        m_widget->update();
}

void QtOpenGLRenderer::startDirectOutput()
{
    auto* glWidget = qobject_cast<QOpenGLWidget*>(m_widget.data());
    // Only a window system that shows native child windows over the widget serves; a widget kept
    // off the screen (a hidden test view, a grab) has nothing to show directly.
    if (!glWidget || !m_context || m_directContainer || QGuiApplication::platformName() != "xcb" ||
        glWidget->testAttribute(Qt::WA_DontShowOnScreen) || !glWidget->isVisible() ||
        glWidget->window()->testAttribute(Qt::WA_DontShowOnScreen))
        return;
    auto* window = new DirectOutputWindow(*this, m_context, m_vSync ? 1 : 0);
    QWidget* container = QWidget::createWindowContainer(window, glWidget);
    container->setAttribute(Qt::WA_TransparentForMouseEvents);
    container->setFocusPolicy(Qt::NoFocus);
    container->setGeometry(glWidget->rect());
    container->lower();
    container->show();
    // Inside a scroll area the container has a native window of its own (as have the widget and
    // its parents): it too lets the pointer through, or the widget would miss the moves without a
    // button that the remote pointer follows.
    if (QWindow* handle = container->windowHandle())
        handle->setFlag(Qt::WindowTransparentForInput);
    m_directContainer = container;
    m_directWindow = window;
    glWidget->installEventFilter(this);
    window->schedulePaint();
}

void QtOpenGLRenderer::stopDirectOutput()
{
    if (m_widget)
        m_widget->removeEventFilter(this);
    // The container owns the window, whose destructor releases its vertex array.
    delete m_directContainer.data();
    m_directContainer = nullptr;
    m_directWindow = nullptr;
}

bool QtOpenGLRenderer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget.data() && event->type() == QEvent::Resize && m_directContainer)
        m_directContainer->setGeometry(m_widget->rect());
    return QObject::eventFilter(watched, event);
}

void QtOpenGLRenderer::initializeDirectGL()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !m_indexBuffer)
        return;
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl->glGenVertexArrays(1, &m_directVertexArray);
    gl->glBindVertexArray(m_directVertexArray);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    gl->glBindVertexArray(0);
    checkGLErrors(gl, "QtOpenGLRenderer::initializeDirectGL");
}

bool QtOpenGLRenderer::paintDirectGL(std::vector<Utilities::Geometry::Rectangle>& changed, bool clip)
{
    changed.clear();
    if (!m_context || !m_directVertexArray)
        return false;
    Utilities::StageTrace::mark(Utilities::StageTrace::Stage::PaintStart);
    m_drawVertexArray = m_directVertexArray;
    const bool taken = transferSurface();
    // Where it is placed as the picture before it was, a texture's unchanged texels draw the very
    // same pixels again: only the box around the changes needs drawing.
    const Placement placement =
        m_texture && m_texture->width() == m_surfaceWidth && m_texture->height() == m_surfaceHeight
            ? placementOf(*m_texture)
            : Placement{};
    bool bounded = taken && !m_directBehind && placement.mode >= 0 && placement == m_directDrawn &&
                   numOfActiveOverlays() == 0 && changedInView(placement, changed);
    QOpenGLExtraFunctions* gl = m_context->extraFunctions();
    const Utilities::Geometry::Rectangle box = Utilities::Geometry::boundingBox(changed);
    // A change over half the window is drawn and shown whole: the driver's swap moves the whole
    // window faster than its copies of most of it.
    if (2.0f * static_cast<float>(box.width()) * static_cast<float>(box.height()) >
        placement.view.width * placement.view.height)
        bounded = false;
    const bool clipped = clip && bounded;
    if (clipped) {
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(box.left, static_cast<int>(placement.view.height) - box.bottom, box.width(), box.height());
    }
    m_drawn = Placement{};
    renderScene(m_texture, !getLastFrame());
    if (clipped) {
        gl->glDisable(GL_SCISSOR_TEST);
        // Drawn elsewhere than foreseen: the whole picture again, shown whole.
        if (!(m_drawn == placement)) {
            bounded = false;
            renderScene(m_texture, !getLastFrame());
        }
    }
    m_drawVertexArray = m_vertexArray;
    if (!(m_drawn == placement))
        bounded = false;
    m_directDrawn = m_drawn;
    m_directBehind = false;
    return bounded;
}

QtOpenGLRenderer::Placement QtOpenGLRenderer::placementOf(const QtTexture& texture) const
{
    Placement placement;
    placement.view = viewSize();
    const SizeF surface = sizeOf(m_surfaceWidth, m_surfaceHeight);
    const SurfaceAttributes attributes = texture.getAttributes();
    placement.quad = moveQuad(getSurfaceQuad(m_scaleMode, m_scaleFactor, attributes, surface, placement.view),
                              PointF{static_cast<float>(-m_viewOffsetX), static_cast<float>(-m_viewOffsetY)});
    const InterpolationMode mode =
        selectShaderMode(attributes, texture.width(), texture.height(), surface, placement.view);
    if (static_cast<std::size_t>(mode) < m_shaders.size())
        placement.mode = static_cast<int>(mode);
    return placement;
}

bool QtOpenGLRenderer::changedInView(const Placement& drawn, std::vector<Utilities::Geometry::Rectangle>& changed) const
{
    if (m_uploadedWhole || !m_texture || m_texture->width() == 0 || m_texture->height() == 0)
        return false;
    const Quad& quad = drawn.quad;
    const float scaleX = quad.width() / static_cast<float>(m_texture->width());
    const float scaleY = quad.height() / static_cast<float>(m_texture->height());
    const bool exact = drawn.mode == BasicNearest && scaleX == 1.0f && scaleY == 1.0f &&
                       quad.x0 == std::floor(quad.x0) && quad.y0 == std::floor(quad.y0);
    // A filtering program reads up to two texels either side of the one it draws: each rectangle
    // grows by that much in view pixels, and a pixel more for rounding.
    const int margin = exact ? 0 : static_cast<int>(std::ceil(2.0f * std::max({scaleX, scaleY, 1.0f}))) + 1;
    const int viewWidth = static_cast<int>(drawn.view.width), viewHeight = static_cast<int>(drawn.view.height);
    for (const auto& r : m_uploaded) {
        const int left = std::max(0, static_cast<int>(std::floor(quad.x0 + r.left * scaleX)) - margin);
        const int top = std::max(0, static_cast<int>(std::floor(quad.y0 + r.top * scaleY)) - margin);
        const int right = std::min(viewWidth, static_cast<int>(std::ceil(quad.x0 + r.right * scaleX)) + margin);
        const int bottom = std::min(viewHeight, static_cast<int>(std::ceil(quad.y0 + r.bottom * scaleY)) + margin);
        if (right > left && bottom > top)
            changed.push_back(Utilities::Geometry::Rectangle{left, top, right, bottom});
    }
    return true;
}

void QtOpenGLRenderer::releaseDirectGL()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context && m_directVertexArray)
        context->extraFunctions()->glDeleteVertexArrays(1, &m_directVertexArray);
    m_directVertexArray = 0;
}

void QtOpenGLRenderer::startTimer(Stats stage)
{
    m_statistics[stage]->startTimer();
}

void QtOpenGLRenderer::stopTimer(Stats stage)
{
    m_statistics[stage]->markTime();
}

void QtOpenGLRenderer::updateWithSurface(IRenderResourcePtr& surface, bool, bool)
{
    // The legacy road's primary surface and the composed scene's buffer keep trackers that other
    // threads write or that start on a fresh buffer: their whole picture is taken.
    handOver(surface, false);
}

void QtOpenGLRenderer::updateWithChangedSurface(IRenderResourcePtr& surface)
{
    handOver(surface, true);
}

void QtOpenGLRenderer::handOver(const IRenderResourcePtr& surface, bool trackChanges)
{
    if (!surface)
        return;
    startTimer(DROP_OFF);
    {
        std::lock_guard<std::mutex> lock(m_handOverMutex);
        m_currentSurface = surface;
    }
    m_handOver.put(surface, trackChanges);
    stopTimer(DROP_OFF);
    StageTrace::mark(StageTrace::Stage::HandOver);
    // The producer never waits for the paint: the next paint shows the newest picture with every
    // change since the last one, so no picture queues behind a paint.
    startTimer(THREAD_TRANSFER);
    emit signalScheduleRender();
    stopTimer(THREAD_TRANSFER);
}

void QtOpenGLRenderer::updateWithCurrentSurface()
{
    emit signalScheduleRender();
}

void QtOpenGLRenderer::repaint()
{
    emit signalScheduleRender();
}

void QtOpenGLRenderer::setScaleFactor(float factor)
{
    m_scaleFactor = factor;
}

void QtOpenGLRenderer::setScaleMode(ScaleMode mode)
{
    if (mode != m_scaleMode)
        m_scaleMode = mode;
}

float QtOpenGLRenderer::getScaleFactor()
{
    return m_scaleFactor;
}

ScaleMode QtOpenGLRenderer::getScaleMode()
{
    return m_scaleMode;
}

void QtOpenGLRenderer::setInterpolationMode(InterpolationMode mode)
{
    m_interpolationMode = mode;
}

void QtOpenGLRenderer::setViewOffset(int x, int y)
{
    m_viewOffsetX = x;
    m_viewOffsetY = y;
}

void QtOpenGLRenderer::addViewportOffset(int, int) {}

ISurfaceFactoryPtr QtOpenGLRenderer::getSurfaceFactory()
{
    return std::make_shared<SurfaceFactory>(
        std::make_shared<VideoFrameResourceCreationParams>(RawSurface, m_surfaceWidth, m_surfaceHeight, nullptr));
}

void QtOpenGLRenderer::setVSync(bool enabled)
{
    if (enabled == m_vSync)
        return;
    m_vSync = enabled;
    m_vSyncChanged = true;
    applyVSync();
}

void QtOpenGLRenderer::applyVSync()
{
    auto* glWidget = qobject_cast<QOpenGLWidget*>(m_widget.data());
    if (!glWidget)
        return;
    QSurfaceFormat format = glWidget->format();
    format.setSwapInterval(m_vSync ? 1 : 0);
    // A widget that made its context already ignores a new format (and warns); its interval
    // then changes with its next context.
    if (!glWidget->isValid()) {
        glWidget->setFormat(format);
        m_vSyncChanged = false;
    } else if (m_vSyncChanged) {
        LOG_INFO("Swap interval " << format.swapInterval() << " applies to the view's next OpenGL context");
    }
}

SizeF QtOpenGLRenderer::viewSize() const
{
    return m_widget
               ? sizeOf(static_cast<unsigned int>(m_widget->width()), static_cast<unsigned int>(m_widget->height()))
               : SizeF{};
}

Quad QtOpenGLRenderer::getViewportQuad()
{
    if (!m_widget)
        return Quad{};
    SurfaceAttributes primary;
    primary.width = m_surfaceWidth;
    primary.height = m_surfaceHeight;
    return getSurfaceQuad(m_scaleMode, m_scaleFactor, primary, sizeOf(m_surfaceWidth, m_surfaceHeight), viewSize());
}

bool QtOpenGLRenderer::supportsOnDemandRender()
{
    return false;
}

IRenderResourcePtr QtOpenGLRenderer::getLastFrame()
{
    std::lock_guard<std::mutex> lock(m_handOverMutex);
    return m_currentSurface;
}

IHardwareDevicePtr QtOpenGLRenderer::getHardwareDevice()
{
    return std::make_shared<RawHardwareDevice>();
}

std::vector<MediaInfo> QtOpenGLRenderer::getSupportedMediaFormats()
{
    return {MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia)};
}

void QtOpenGLRenderer::renderSurface(const IRenderResourcePtr& surface)
{
    if (!surface || !m_context)
        return;
    QtTexture texture(m_context->extraFunctions(), surface, false);
    render(texture);
}

void QtOpenGLRenderer::addShader(InterpolationMode mode, const char* vertex, const char* fragment)
{
    auto shader = std::make_unique<QtGLSLShader>(mode);
    try {
        shader->load(vertex, fragment, m_context);
    } catch (const Utilities::Exception& e) {
        LOG_ERROR("Failed to load shader for : " << static_cast<int>(mode) << " reason: " << e.what());
        LOG_ERROR("Loading a basic shader in its place");
        shader = std::make_unique<QtGLSLShader>(mode);
        try {
            shader->load(g_BasicVertexShader, g_BasicFragShader, m_context);
        } catch (const Utilities::Exception& basic) {
            LOG_ERROR("Failed to load the basic shader for : " << static_cast<int>(mode)
                                                               << " reason: " << basic.what());
        }
    }
    m_shaders.push_back(std::move(shader));
}

void QtOpenGLRenderer::initializeGL()
{
    auto* glWidget = qobject_cast<QOpenGLWidget*>(m_widget.data());
    m_context = glWidget ? glWidget->context() : QOpenGLContext::currentContext();
    if (!m_context)
        return;
    // The window may close while its session, and so this renderer, lives on: the textures,
    // buffers and shaders go while their context still exists, not later through its freed
    // function table.
    QObject::disconnect(m_contextWatch);
    m_contextWatch = connect(
        m_context, &QOpenGLContext::aboutToBeDestroyed, this,
        [this] {
            auto* widget = qobject_cast<QOpenGLWidget*>(m_widget.data());
            if (widget)
                widget->makeCurrent();
            releaseGL();
            if (widget)
                widget->doneCurrent();
        },
        Qt::DirectConnection);
    QOpenGLExtraFunctions* gl = m_context->extraFunctions();
    gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl->glGenVertexArrays(1, &m_vertexArray);
    gl->glGenBuffers(1, &m_vertexBuffer);
    gl->glGenBuffers(1, &m_indexBuffer);
    gl->glBindVertexArray(m_vertexArray);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
    gl->glBindVertexArray(0);
    m_drawVertexArray = m_vertexArray;
    checkGLErrors(gl, "QtOpenGLRenderer::initializeGL");
    m_shaders.clear();
    for (const Program& program : kPrograms)
        addShader(program.mode, g_BasicVertexShader, program.fragment);
    // After the widget's own set-up has finished and it is on the screen, on the UI thread, and
    // only while this renderer lives.
    QPointer<QtOpenGLRenderer> self(this);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self] {
            if (self)
                self->startDirectOutput();
        },
        Qt::QueuedConnection);
}

void QtOpenGLRenderer::resizeGL(int, int) {}

void QtOpenGLRenderer::paintGL()
{
    if (!m_context)
        return;
    if (!m_directWindow)
        StageTrace::mark(StageTrace::Stage::PaintStart);
    if (transferSurface())
        m_directBehind = true;
    renderScene(m_texture, !getLastFrame());
    if (!m_directWindow)
        StageTrace::mark(StageTrace::Stage::PaintEnd);
    // Whatever made the widget paint (a repaint of the window, an overlay's change) shows on the
    // screen only through the direct window.
    if (m_directWindow)
        m_directWindow->schedulePaint();
}

bool QtOpenGLRenderer::transferSurface()
{
    std::vector<SurfaceHandOver::Rectangle> areas;
    startTimer(TRANSFER_SURFACE);
    // Under the hand-over's lock only the changed rectangles are copied into the texture's mapped
    // buffer; the upload itself runs after it, so a producer is never held by GL work.
    const bool taken = m_handOver.take([&](const SurfaceHandOver::Picture& picture) {
        if (picture.width == 0 || picture.height == 0)
            return;
        const bool sameTexture =
            m_texture && m_texture->width() == picture.width && m_texture->height() == picture.height;
        if (sameTexture) {
            m_texture->setDrawingAttributes(picture.attributes);
        } else {
            m_texture.reset();
            m_texture = std::make_shared<QtTexture>(m_context->extraFunctions(), picture.attributes);
        }
        m_uploadedWhole = picture.whole || !sameTexture;
        if (m_uploadedWhole)
            areas.assign(
                1, SurfaceHandOver::Rectangle{0, 0, static_cast<int>(picture.width), static_cast<int>(picture.height)});
        else
            areas = picture.changed;
        m_texture->updatePBO(picture.pixels, picture.pitch, areas);
    });
    if (taken && m_texture)
        m_texture->transferPBOToTexture(areas);
    m_uploaded = areas;
    stopTimer(TRANSFER_SURFACE);
    return taken;
}

void QtOpenGLRenderer::renderScene(const std::shared_ptr<QtTexture>& texture, bool noSurface)
{
    QOpenGLExtraFunctions* gl = m_context->extraFunctions();
    startTimer(RENDER);
    const auto start = std::chrono::steady_clock::now();
    startTimer(CLEAR);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    stopTimer(CLEAR);
    if (texture) {
        if (texture->width() != m_surfaceWidth || texture->height() != m_surfaceHeight) {
            m_surfaceWidth = texture->width();
            m_surfaceHeight = texture->height();
            updateOverlays(getSurfaceFactory());
        }
        startTimer(RENDER_PRIMARY_SURFACE);
        render(*texture);
        stopTimer(RENDER_PRIMARY_SURFACE);
        startTimer(RENDER_OVERLAYS);
        renderOverlays(noSurface);
        stopTimer(RENDER_OVERLAYS);
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    notifyObserversFrameRendered(static_cast<int>(elapsed.count()));
    stopTimer(RENDER);
}

void QtOpenGLRenderer::render(const QtTexture& texture)
{
    QOpenGLExtraFunctions* gl = m_context->extraFunctions();
    if (texture.getAttributes().blended != 0) {
        gl->glEnable(GL_BLEND);
        gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl->glDisable(GL_BLEND);
    }
    drawTexture(texture);
}

InterpolationMode QtOpenGLRenderer::selectShaderMode(const SurfaceAttributes& attributes, unsigned int textureWidth,
                                                     unsigned int textureHeight, const SizeF& surface,
                                                     const SizeF& view) const
{
    if (!isScalerNeeded(attributes, m_scaleMode, m_scaleFactor, surface, view))
        return BasicNearest;
    if (m_interpolationMode != Auto)
        return m_interpolationMode;
    if (textureWidth == 0 || textureHeight == 0)
        return BasicNearest;
    const SizeF drawn = getSurfaceSize(m_scaleMode, m_scaleFactor, attributes, surface, view);
    const auto width = static_cast<float>(textureWidth), height = static_cast<float>(textureHeight);
    if (drawn.width > width || drawn.height > height)
        return BasicLinear;
    const float ratio = (drawn.width / width + drawn.height / height) / 2.0f;
    return ratio < 0.3f ? BiCubicBSpline : BiCubicCatMull;
}

void QtOpenGLRenderer::drawTexture(const QtTexture& texture)
{
    QOpenGLExtraFunctions* gl = m_context->extraFunctions();
    const SizeF view = viewSize();
    const SizeF surface = sizeOf(m_surfaceWidth, m_surfaceHeight);
    const SizeF half{view.width / 2.0f, view.height / 2.0f};
    const SurfaceAttributes attributes = texture.getAttributes();
    Quad quad = getSurfaceQuad(m_scaleMode, m_scaleFactor, attributes, surface, view);
    quad = moveQuad(quad, PointF{static_cast<float>(-m_viewOffsetX), static_cast<float>(-m_viewOffsetY)});
    m_drawn.quad = quad;
    m_drawn.view = view;
    quad = normalize(quad, half, half);
    // View y grows downwards, OpenGL's upwards; the texture's first row is the picture's top.
    const GLfloat vertices[20] = {
        quad.x0, -quad.y1, 0.0f, 0.0f, 1.0f, // bottom-left
        quad.x0, -quad.y0, 0.0f, 0.0f, 0.0f, // top-left
        quad.x1, -quad.y1, 0.0f, 1.0f, 1.0f, // bottom-right
        quad.x1, -quad.y0, 0.0f, 1.0f, 0.0f, // top-right
    };
    gl->glBindVertexArray(m_drawVertexArray);
    gl->glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_DYNAMIC_DRAW);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(GLfloat), nullptr);
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(GLfloat),
                              reinterpret_cast<const void*>(3 * sizeof(GLfloat)));
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    gl->glBindVertexArray(0);
    checkGLErrors(gl, "QtOpenGLRenderer::drawTexture vertices");

    const InterpolationMode mode = selectShaderMode(attributes, texture.width(), texture.height(), surface, view);
    if (static_cast<std::size_t>(mode) >= m_shaders.size())
        return;
    m_drawn.mode = static_cast<int>(mode);
    QtGLSLShader& shader = *m_shaders[static_cast<std::size_t>(mode)];
    const GLint filter = mode == BasicNearest ? GL_NEAREST : GL_LINEAR;
    gl->glBindTexture(GL_TEXTURE_2D, texture.getTextureId());
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl->glBindTexture(GL_TEXTURE_2D, 0);

    shader.setParameter("texture1", static_cast<unsigned int>(texture.getTextureId()), m_context);
    shader.setParameter("fWidth", static_cast<float>(texture.width()), m_context);
    shader.setParameter("fHeight", static_cast<float>(texture.height()), m_context);
    shader.activate(m_context);
    gl->glBindVertexArray(m_drawVertexArray);
    gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    shader.deactivate(m_context);
    gl->glBindVertexArray(0);
    gl->glFlush();
    checkGLErrors(gl, "QtOpenGLRenderer::drawTexture");
}

} // namespace Rendering
} // namespace Utilities
