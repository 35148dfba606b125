#pragma once

#include "DirectOutputWindow.h"
#include "OverlayRenderer.h"
#include "RenderingGeometry.h"
#include "SurfaceHandOver.h"
#include "utilities/EnumParser.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

#include <QObject>
#include <QPointer>
#include <QtGui/qopengl.h>

#include <memory>
#include <mutex>
#include <vector>

class QOpenGLContext;
class QWidget;

namespace Utilities {
class Statistics;
namespace Rendering {

class QtGLSLShader;
class QtTexture;

// The renderer of a session's view on OpenGL 3.3 core through Qt's context classes. A producer
// thread hands the newest primary surface over with updateWithSurface: its changed rectangles
// are copied into the renderer's own picture and a paint is requested, and the producer goes on
// without waiting for it. paintGL on the UI thread takes the newest picture with every rectangle
// changed since the last paint, uploads only those into the texture (the whole picture when its
// size or attributes change), draws it with the view's scaling and an interpolation program, then
// the active overlays. All GL work happens on the UI thread in the widget's context, or in that of
// the direct window that shares it: where the platform shows native child windows (X11) and the
// view is on the screen, the picture is drawn straight into a window laid over the view
// (DirectOutputWindow) instead of into the widget's framebuffer object, which Qt would compose
// into the top-level window in a second full-window pass every frame. The widget still paints
// when Qt asks it (a grab of its framebuffer, a repaint of the window) and then has the direct
// window repaint too.
class QtOpenGLRenderer : public QObject, public OverlayRenderer {
    Q_OBJECT

public:
    CXX_MEMBER_ENUM(Stats, DROP_OFF, THREAD_TRANSFER, TRANSFER_SURFACE, RENDER, CLEAR, RENDER_PRIMARY_SURFACE,
                    RENDER_OVERLAYS)

    // stats: the statistics node the renderer's own node goes under (the global root when empty).
    explicit QtOpenGLRenderer(std::shared_ptr<Utilities::Statistics> stats = nullptr);
    ~QtOpenGLRenderer() override;

    // Throws Utilities::Exception "This Renderer is only supported with a GLWidget" for a widget
    // that is not a QOpenGLWidget.
    void attachToWindow(std::shared_ptr<IOutputView> view) override;
    // Takes the surface's whole picture.
    void updateWithSurface(IRenderResourcePtr& surface, bool flag1, bool flag2) override;
    // Takes only the rectangles the surface's change tracker names.
    void updateWithChangedSurface(IRenderResourcePtr& surface) override;
    void updateWithCurrentSurface() override;
    void repaint() override;
    void setScaleFactor(float factor) override;
    void setScaleMode(ScaleMode mode) override;
    float getScaleFactor() override;
    ScaleMode getScaleMode() override;
    void setInterpolationMode(InterpolationMode mode) override;
    void setViewOffset(int x, int y) override;
    void addViewportOffset(int x, int y) override;
    ISurfaceFactoryPtr getSurfaceFactory() override;
    // Asks the widget's surface format for a swap interval of 1 (on) or 0 (off); a context made
    // already keeps its interval until the widget makes a new one.
    void setVSync(bool enabled) override;
    bool isVSync() const { return m_vSync; }
    Quad getViewportQuad() override;
    bool supportsOnDemandRender() override;
    IRenderResourcePtr getLastFrame() override;
    IHardwareDevicePtr getHardwareDevice() override;
    // System-memory BGRA at 8 bits: the only kind the frame layer makes for the renderer's
    // surfaces.
    std::vector<MediaInfo> getSupportedMediaFormats() override;

    void renderSurface(const IRenderResourcePtr& surface) override;

    // Widget hooks, called by the view with its context current.
    void initializeGL();
    void paintGL();
    void resizeGL(int width, int height);
    // Deletes the GL objects, the direct window first; the widget's context must be current (and
    // is again on return). The destructor calls it itself (making the context current) while the
    // widget is alive.
    void releaseGL();
    // The direct window's hooks, with its own context current.
    void initializeDirectGL();
    // Draws the whole picture. Returns true with the window rectangles (view pixels, top-left
    // origin) outside which nothing can differ from the previous direct paint, or false when the
    // whole window may (a new picture size, a new scaling or offset, an overlay, a paint without
    // a new picture). clip: the caller presents only those rectangles when there are such, so the
    // drawing may be confined to the box around them.
    bool paintDirectGL(std::vector<Utilities::Geometry::Rectangle>& changed, bool clip);
    void releaseDirectGL();
    // The window that shows the picture without Qt's composition; null while there is none.
    DirectOutputWindow* directWindow() const { return m_directWindow.data(); }

    // The program a texture of that size and attributes is drawn with in a view of that size,
    // with the renderer's scale mode, factor and interpolation mode.
    InterpolationMode selectShaderMode(const SurfaceAttributes& attributes, unsigned int textureWidth,
                                       unsigned int textureHeight, const SizeF& surface, const SizeF& view) const;

    const Utilities::ExecutionDataTrackerHelper& statistics() const { return m_statistics; }

signals:
    void signalScheduleRender();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void addShader(InterpolationMode mode, const char* vertex, const char* fragment);
    // Asks for a paint of the direct window while there is one, else of the widget.
    void scheduleRender();
    // Lays the direct window over the widget where the platform and the widget allow it.
    void startDirectOutput();
    void stopDirectOutput();
    void handOver(const IRenderResourcePtr& surface, bool trackChanges);
    // Moves the newest picture's changes into the texture; whether a picture was taken.
    bool transferSurface();
    void renderScene(const std::shared_ptr<QtTexture>& texture, bool noSurface);
    void render(const QtTexture& texture);
    void drawTexture(const QtTexture& texture);
    SizeF viewSize() const;
    void applyVSync();
    void startTimer(Stats stage);
    void stopTimer(Stats stage);

    QPointer<QWidget> m_widget;
    std::shared_ptr<Utilities::Statistics> m_statsRoot;
    QOpenGLContext* m_context = nullptr;
    QMetaObject::Connection m_contextWatch;
    GLuint m_vertexArray = 0;
    // A vertex array is not shared between contexts: the direct window has its own, and the draw
    // uses the one of the context that paints.
    GLuint m_directVertexArray = 0;
    GLuint m_drawVertexArray = 0;
    QPointer<QWidget> m_directContainer;
    QPointer<DirectOutputWindow> m_directWindow;
    GLuint m_vertexBuffer = 0;
    GLuint m_indexBuffer = 0;
    bool m_vSync = true;
    bool m_vSyncChanged = false;
    unsigned int m_surfaceWidth = 0;
    unsigned int m_surfaceHeight = 0;
    int m_viewOffsetX = 0;
    int m_viewOffsetY = 0;
    IRenderResourcePtr m_currentSurface;
    std::shared_ptr<QtTexture> m_texture;
    mutable std::mutex m_handOverMutex;
    SurfaceHandOver m_handOver;
    // What the last transfer uploaded (the whole texture when m_uploadedWhole), and how the last
    // draw placed the texture: a direct paint can bound its change only when the placement is
    // the one of the paint before.
    std::vector<Utilities::Geometry::Rectangle> m_uploaded;
    bool m_uploadedWhole = true;
    struct Placement {
        Quad quad;
        SizeF view;
        int mode = -1;
        bool operator==(const Placement& other) const
        {
            return quad == other.quad && view.width == other.view.width && view.height == other.view.height &&
                   mode == other.mode;
        }
    };
    // Where and with which program the texture would be drawn now.
    Placement placementOf(const QtTexture& texture) const;
    // Maps the texture rectangles the last transfer uploaded to the window as drawn; false when
    // they cannot bound the change.
    bool changedInView(const Placement& drawn, std::vector<Utilities::Geometry::Rectangle>& changed) const;
    Placement m_drawn;
    Placement m_directDrawn;
    // The widget's paint took changes the direct window has not drawn.
    bool m_directBehind = true;
    float m_scaleFactor = 1.0f;
    ScaleMode m_scaleMode = ScaleFactor;
    InterpolationMode m_interpolationMode = Auto;
    std::vector<std::unique_ptr<QtGLSLShader>> m_shaders;
    Utilities::ExecutionDataTrackerHelper m_statistics;
};

} // namespace Rendering
} // namespace Utilities
