#pragma once

#include "IGLContext.h"

#include <atomic>
#include <memory>
#include <thread>

namespace Platform {
namespace GL {
class Context;
}
} // namespace Platform

struct MacGLContextPrivate {
    std::unique_ptr<Platform::GL::Context> context;
};

// The OpenGL context of the frame layer on the platform's context (3.2 or later, double-buffered),
// drawing into a window or, with handle 0, into an off-screen surface. Needs the GUI application
// object and a display with OpenGL.
//
// Threads: as IGLContext. Throws Utilities::Exception "NO WORK" when no context can be made (the
// reason is logged at ERROR).
class MacOpenGLContext : public IGLContext {
public:
    // window: the address of a created QWindow whose surface type is OpenGL, or 0.
    explicit MacOpenGLContext(unsigned long long window);
    // A second context sharing source's objects and drawing into its window; not a copy.
    MacOpenGLContext(const MacOpenGLContext& source);
    MacOpenGLContext& operator=(const MacOpenGLContext&) = delete;
    ~MacOpenGLContext() override;

    // Bindings nest on one thread: the frame operations bind around the steps they share. Throws
    // Utilities::Exception when the platform refuses, as when another thread holds the binding.
    void bind() override;
    // Ends one binding of the calling thread; the last makes the context no longer current there,
    // so that another thread may bind it. Does nothing on a thread without a binding.
    void release() override;
    bool hasContext() const override;
    // Asks the context's extension list; answers only while the context is bound on the calling
    // thread (false otherwise).
    bool isExtensionSupported(const std::string& name) override;
    // Only the entry points the function table loads are given out; null for every other name.
    void* loadFunction(const std::string& name) override;
    void setSwapInterval(unsigned int interval) override;
    void swapBuffers(unsigned int) override;
    unsigned long long windowHandle() const override { return m_window; }
    std::shared_ptr<IGLContext> createSharedContext() const override;

    void bindContext() { bind(); }
    void releaseContext() { release(); }

    // The interval last set; what the window system was given.
    int swapInterval() const;
    // Whether the two contexts share their OpenGL objects.
    bool sharesWith(const MacOpenGLContext& other) const;
    // Whether the context runs the core profile.
    bool isCoreProfile() const;

private:
    void initContext(unsigned long long window);
    void initContext(const MacOpenGLContext& source);
    // The context made, or false with the record dropped and the kind of failure set.
    bool createPlatformContext(const Platform::GL::Context* share, bool& surfaceFailed);

    std::shared_ptr<MacGLContextPrivate> m_privateData;
    unsigned long long m_window = 0;
    std::atomic<std::thread::id> m_boundThread{};
    // Only the bound thread touches it.
    int m_bindDepth = 0;
};
