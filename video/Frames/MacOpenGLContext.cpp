/*
 * Wraps a platform OpenGL context and keeps count of which thread has bound it and how deeply.
 * Both constructors go through an initContext overload to createPlatformContext, and either end
 * with a live context or throw, so the other methods use the context without checking it for null.
 * bind and release maintain the thread id and depth that hasContext reads; the remaining calls
 * mostly pass straight through to the platform context.
 */
#include "MacOpenGLContext.h"

#include "platform/GLContext/GLContext.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <array>

namespace {

// The entry points the function table takes from the context. Other names are not given out, so
// that the table cannot come to rely on anything outside this list.
const std::array<const char*, 33> kEntryPoints = {"glBindBufferARB",
                                                  "glBufferDataARB",
                                                  "glMapBufferARB",
                                                  "glUnmapBufferARB",
                                                  "glGenBuffersARB",
                                                  "glDeleteBuffersARB",
                                                  "glGenFramebuffers",
                                                  "glDeleteFramebuffers",
                                                  "glBindFramebuffer",
                                                  "glFramebufferTexture2D",
                                                  "glCheckFramebufferStatus",
                                                  "glBindVertexArray",
                                                  "glGenVertexArrays",
                                                  "glDeleteVertexArrays",
                                                  "glVertexAttribPointer",
                                                  "glEnableVertexAttribArray",
                                                  "glDrawElements",
                                                  "glCreateShader",
                                                  "glShaderSource",
                                                  "glCompileShader",
                                                  "glGetShaderiv",
                                                  "glGetShaderInfoLog",
                                                  "glCreateProgram",
                                                  "glAttachShader",
                                                  "glLinkProgram",
                                                  "glGetProgramiv",
                                                  "glGetProgramInfoLog",
                                                  "glDeleteShader",
                                                  "glUseProgram",
                                                  "glActiveTexture",
                                                  "glUniform1i",
                                                  "glUniform1f",
                                                  "glGetUniformLocation"};

// Compares the characters, not the pointers, and needs an exact match including case and any ARB
// suffix.
bool isListed(const std::string& name)
{
    return std::any_of(kEntryPoints.begin(), kEntryPoints.end(), [&](const char* listed) { return name == listed; });
}

} // namespace

MacOpenGLContext::MacOpenGLContext(unsigned long long window)
{
    initContext(window);
}

// Only the window and the shared objects come from the source. The bound thread and depth start at
// their defaults, so the new context is unbound even while the source is bound.
MacOpenGLContext::MacOpenGLContext(const MacOpenGLContext& source) : IGLContext()
{
    initContext(source);
}

MacOpenGLContext::~MacOpenGLContext() = default;

// Both initialisations log their failure under their own name, the platform's reason apart.
void MacOpenGLContext::initContext(unsigned long long window)
{
    // make_shared fixes how the record is destroyed here, where Platform::GL::Context is a
    // complete type; the header only declares it.
    m_privateData = std::make_shared<MacGLContextPrivate>();
    // Must be set before createPlatformContext, which reads the window from the member.
    m_window = window;
    bool surfaceFailed = false;
    if (createPlatformContext(nullptr, surfaceFailed))
        return;
    if (surfaceFailed)
        LOG_ERROR("unable to create pixelFormat ");
    else
        LOG_ERROR("unable to create context");
    // Both kinds of failure throw the same text; only the log line tells them apart.
    throw Utilities::Exception("NO WORK");
}

void MacOpenGLContext::initContext(const MacOpenGLContext& source)
{
    m_privateData = std::make_shared<MacGLContextPrivate>();
    m_window = source.windowHandle();
    // This second owner keeps the source's record alive while the new context is created from it.
    const std::shared_ptr<MacGLContextPrivate> sourceData = source.m_privateData;
    bool surfaceFailed = false;
    if (createPlatformContext(sourceData->context.get(), surfaceFailed))
        return;
    if (surfaceFailed)
        LOG_ERROR("unable to create pixelFormat ");
    else
        LOG_ERROR("unable to create context");
    throw Utilities::Exception("NO WORK");
}

// Creates the context for m_window, sharing objects with share unless that is null. On failure the
// record is reset, so the caller must not touch m_privateData afterwards and has to throw.
bool MacOpenGLContext::createPlatformContext(const Platform::GL::Context* share, bool& surfaceFailed)
{
    Platform::GL::Context::Failure failure = Platform::GL::Context::Failure::None;
    std::string reason;
    m_privateData->context = Platform::GL::Context::create(m_window, share, &failure, &reason);
    if (m_privateData->context)
        return true;
    m_privateData.reset();
    // True only when the platform names the surface as the cause; any other failure counts as a
    // context failure and picks the other log line.
    surfaceFailed = failure == Platform::GL::Context::Failure::Surface;
    // The window system's own words, for whoever reads the failure line that follows.
    LOG_DEBUG("the window system refused the context: " << reason);
    return false;
}

// Each successful bind needs its own release: bind, bind, release, release takes the depth through
// 1, 2, 1, 0, and only the last step gives the context up.
void MacOpenGLContext::bind()
{
    const std::thread::id self = std::this_thread::get_id();
    // The thread is compared first, so the depth is read only by the thread that holds the
    // binding.
    const bool nested = m_boundThread.load() == self && m_bindDepth > 0;
    // Made current again on a nested bind too: another context may have been bound in between.
    if (!m_privateData->context->makeCurrent()) {
        throw Utilities::Exception("MacOpenGLContext::bind - the context could not be made current on this thread"
                                   " (another thread may hold it)");
    }
    // Updated only after makeCurrent has succeeded, so a refused bind leaves the depth and the
    // thread as they were.
    m_bindDepth = nested ? m_bindDepth + 1 : 1;
    m_boundThread.store(self);
}

void MacOpenGLContext::release()
{
    if (m_boundThread.load() != std::this_thread::get_id() || m_bindDepth == 0)
        return;
    // An outer binding on this thread still needs the context, so it stays current.
    if (--m_bindDepth > 0)
        return;
    m_privateData->context->doneCurrent();
    m_boundThread.store(std::thread::id{});
}

bool MacOpenGLContext::hasContext() const
{
    // Compares the recorded id and does not ask the platform, so it reflects bind and release on
    // this object only. The default id of an unbound context matches no running thread.
    return m_boundThread.load() == std::this_thread::get_id();
}

bool MacOpenGLContext::isExtensionSupported(const std::string& name)
{
    return m_privateData->context->hasExtension(name);
}

void* MacOpenGLContext::loadFunction(const std::string& name)
{
    // Refused even if the driver offers the function, so a new entry in the function table has to
    // be added to kEntryPoints as well.
    if (!isListed(name))
        return nullptr;
    return m_privateData->context->procAddress(name);
}

void MacOpenGLContext::setSwapInterval(unsigned int interval)
{
    m_privateData->context->setSwapInterval(static_cast<int>(interval));
}

void MacOpenGLContext::swapBuffers(unsigned int)
{
    // The argument is ignored; the interval comes from setSwapInterval.
    m_privateData->context->swapBuffers();
}

std::shared_ptr<IGLContext> MacOpenGLContext::createSharedContext() const
{
    // Runs the sharing constructor above, so a failure arrives as an exception and not as a null
    // pointer.
    return std::make_shared<MacOpenGLContext>(*this);
}

int MacOpenGLContext::swapInterval() const
{
    return m_privateData->context->swapInterval();
}

bool MacOpenGLContext::sharesWith(const MacOpenGLContext& other) const
{
    return m_privateData->context->sharesWith(*other.m_privateData->context);
}

bool MacOpenGLContext::isCoreProfile() const
{
    return m_privateData->context->isCoreProfile();
}
