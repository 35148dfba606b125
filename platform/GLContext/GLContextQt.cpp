/*
 * Implements the OpenGL context on top of Qt's QOpenGLContext, drawing into a caller's QWindow or
 * an off-screen surface it owns. create builds and checks the context, then leaves it without an
 * owning thread. makeCurrent adopts it for the calling thread and doneCurrent gives it up again,
 * which is how it travels between threads. A swap interval set while the context is not current
 * waits in the shared State until the next makeCurrent.
 */
#include "GLContext.h"

// Keeps the X11 headers, and their macros such as None, out of this file.
#define EGL_NO_X11
#include <EGL/egl.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>
#include <QWindow>
#include <QtPlatformHeaders/QEGLNativeContext>

namespace Platform {
namespace GL {

// Members are destroyed in reverse order, so the context goes before the off-screen surface it may
// draw to. The window is borrowed and must outlive the context's use of it.
struct Context::State {
    std::unique_ptr<QOffscreenSurface> offscreen;
    QWindow* window = nullptr;
    std::unique_ptr<QOpenGLContext> context;
    int swapInterval = 1;
    // False means an interval is waiting to be handed over; it starts true, so nothing is sent
    // until setSwapInterval is called.
    bool swapIntervalApplied = true;

    QSurface* surface() const { return window != nullptr ? static_cast<QSurface*>(window) : offscreen.get(); }
};

namespace {

// This is only a request: the platform may give another version or profile, so create checks the
// version it got and isCoreProfile reads the actual format.
QSurfaceFormat requestedFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

void fail(Context::Failure kind, const char* text, Context::Failure* failure, std::string* reason)
{
    if (failure != nullptr)
        *failure = kind;
    if (reason != nullptr)
        *reason = text;
}

// Qt ties a context to the thread that made it and refuses to make it current elsewhere. A
// context that no thread holds is therefore left without a thread, and the thread that takes it
// adopts it (the one move Qt allows from outside the owning thread).
void adoptOnCallingThread(QOpenGLContext& context)
{
    if (context.thread() == nullptr)
        context.moveToThread(QThread::currentThread());
}

void detachFromCallingThread(QOpenGLContext& context)
{
    // Qt lets only the owning thread move an object away, so a context held by another thread is
    // left alone.
    if (context.thread() == QThread::currentThread())
        context.moveToThread(nullptr);
}

} // namespace

std::unique_ptr<Context> Context::create(std::uint64_t window, const Context* share, Failure* failure,
                                         std::string* reason)
{
    // Resets both outputs first, so a caller's old failure or reason does not survive a success.
    fail(Failure::None, "", failure, reason);
    if (qGuiApp == nullptr) {
        fail(Failure::Surface, "no GUI application object", failure, reason);
        return nullptr;
    }
    auto state = std::make_unique<State>();
    const QSurfaceFormat format = requestedFormat();
    if (window != 0) {
        // The number is taken as a QWindow address without any means to check it, so the caller
        // must pass a live window.
        state->window = reinterpret_cast<QWindow*>(static_cast<std::uintptr_t>(window));
        // handle() is null until the window has been created on the platform, so a window that was
        // only constructed is refused.
        if (!state->window->supportsOpenGL() || state->window->handle() == nullptr) {
            fail(Failure::Surface, "the window is not a created OpenGL surface", failure, reason);
            return nullptr;
        }
    } else {
        state->offscreen = std::make_unique<QOffscreenSurface>();
        state->offscreen->setFormat(format);
        state->offscreen->create();
        if (!state->offscreen->isValid()) {
            fail(Failure::Surface, "the platform made no off-screen surface", failure, reason);
            return nullptr;
        }
    }

    state->context = std::make_unique<QOpenGLContext>();
    state->context->setFormat(format);
    // Sharing takes effect only in the context's create, so it must be set before that call.
    if (share != nullptr)
        state->context->setShareContext(share->m_state->context.get());
    if (!state->context->create()) {
        fail(Failure::Context, "the platform made no OpenGL context", failure, reason);
        return nullptr;
    }
    const QSurfaceFormat made = state->context->format();
    // Pairs compare major first, then minor: 3.1 is refused, while 3.2 and 4.0 pass.
    if (made.version() < qMakePair(3, 2)) {
        fail(Failure::Context, "the platform's OpenGL is older than 3.2", failure, reason);
        return nullptr;
    }
    // Qt can create a context successfully yet drop the sharing, so the result is asked for
    // explicitly.
    if (share != nullptr && !QOpenGLContext::areSharing(state->context.get(), share->m_state->context.get())) {
        fail(Failure::Context, "the platform refused to share the context", failure, reason);
        return nullptr;
    }
    // Without this the context would stay with the creating thread, and makeCurrent on any other
    // would return false.
    detachFromCallingThread(*state->context);
    return std::unique_ptr<Context>(new Context(std::move(state)));
}

Context::Context(std::unique_ptr<State> state) : m_state(std::move(state)) {}

Context::~Context()
{
    doneCurrent();
}

bool Context::makeCurrent()
{
    QOpenGLContext& context = *m_state->context;
    adoptOnCallingThread(context);
    // After the adoption attempt, a different thread here means another one still holds the
    // context. Returning now matters because Qt aborts the program when a context is made current
    // outside its own thread.
    if (context.thread() != QThread::currentThread())
        return false;
    if (!context.makeCurrent(m_state->surface()))
        return false;
    // Setting the interval acts on the current context, so a waiting one can be applied only after
    // the switch succeeded.
    if (!m_state->swapIntervalApplied)
        applySwapInterval();
    return true;
}

void Context::doneCurrent()
{
    QOpenGLContext& context = *m_state->context;
    if (QOpenGLContext::currentContext() == &context)
        context.doneCurrent();
    // Runs even when the context is not current here, for example after another context replaced
    // it on this thread, so that it can still be taken elsewhere.
    detachFromCallingThread(context);
}

bool Context::isCurrent() const
{
    return QOpenGLContext::currentContext() == m_state->context.get();
}

bool Context::hasExtension(const std::string& name) const
{
    // Qt reads the list from the context that is current, so the answer needs this one current.
    if (!isCurrent())
        return false;
    return m_state->context->hasExtension(QByteArray::fromStdString(name));
}

void* Context::procAddress(const std::string& name) const
{
    return reinterpret_cast<void*>(m_state->context->getProcAddress(name.c_str()));
}

bool Context::isCoreProfile() const
{
    return m_state->context->format().profile() == QSurfaceFormat::CoreProfile;
}

int Context::majorVersion() const
{
    return m_state->context->format().majorVersion();
}

int Context::minorVersion() const
{
    return m_state->context->format().minorVersion();
}

void Context::swapBuffers()
{
    // A window context that is not current on the calling thread is skipped as well.
    if (m_state->window == nullptr || !isCurrent())
        return;
    m_state->context->swapBuffers(m_state->window);
}

void Context::setSwapInterval(int interval)
{
    m_state->swapInterval = interval;
    m_state->swapIntervalApplied = false;
    if (isCurrent())
        applySwapInterval();
}

int Context::swapInterval() const
{
    return m_state->swapInterval;
}

// Expects the context to be current on the calling thread, as both callers ensure. An off-screen
// context is marked as applied too, so makeCurrent does not try again.
void Context::applySwapInterval()
{
    m_state->swapIntervalApplied = true;
    if (m_state->window == nullptr)
        return;
    const QVariant native = m_state->context->nativeHandle();
    // The type of the native handle tells EGL from GLX, which need different calls.
    if (native.userType() == qMetaTypeId<QEGLNativeContext>()) {
        eglSwapInterval(native.value<QEGLNativeContext>().display(), m_state->swapInterval);
    } else {
        // Under GLX; Mesa's entry needs no display or drawable of ours.
        using SwapIntervalMesa = int (*)(unsigned int);
        const auto swap = reinterpret_cast<SwapIntervalMesa>(m_state->context->getProcAddress("glXSwapIntervalMESA"));
        // Where the driver lacks this entry, the interval stays a record only.
        if (swap != nullptr)
            swap(static_cast<unsigned int>(m_state->swapInterval));
    }
}

bool Context::sharesWith(const Context& other) const
{
    return QOpenGLContext::areSharing(m_state->context.get(), other.m_state->context.get());
}

std::uint64_t Context::window() const
{
    // The pointer is null for an off-screen context, which gives 0, the same value create takes
    // for one.
    return reinterpret_cast<std::uintptr_t>(m_state->window);
}

} // namespace GL
} // namespace Platform
