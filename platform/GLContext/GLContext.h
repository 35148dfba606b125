#pragma once

// One OpenGL rendering context of at least version 3.2 (core profile asked for, double-buffered),
// drawing into a window or, without one, into an off-screen surface of its own.
//
// Threads: a context is current on at most one thread. makeCurrent and doneCurrent belong to the
// thread that uses it; a context released with doneCurrent may be made current on any other
// thread afterwards. isCurrent may be asked on any thread. Creation needs the GUI application
// object to exist (it is not made here) and a display with OpenGL.

#include <cstdint>
#include <memory>
#include <string>

class QOpenGLContext;

namespace Platform {
namespace GL {

class Context {
public:
    // Why create gave no context.
    enum class Failure {
        None,
        // No surface of a suitable format: no GUI application, a window that is not an OpenGL
        // surface, or an off-screen surface the platform refused.
        Surface,
        // The platform made no context, or one older than 3.2.
        Context,
    };

    // window: the address of a QWindow whose surface type is OpenGL, or 0 for an off-screen
    // surface. share: a context whose objects the new one shares, or null. Returns null and sets
    // failure (when given) on failure; reason (when given) gets a short text for the log.
    static std::unique_ptr<Context> create(std::uint64_t window, const Context* share, Failure* failure = nullptr,
                                           std::string* reason = nullptr);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Makes the context current on the calling thread. False when the platform refused, for
    // example because another thread still holds it.
    bool makeCurrent();
    // Makes no context current on the calling thread when this one is current there, so that
    // another thread may take it; does nothing otherwise.
    void doneCurrent();
    // Whether the context is the calling thread's current context.
    bool isCurrent() const;

    // Whether the context's extension list names the extension.
    bool hasExtension(const std::string& name) const;
    // The entry point of the named OpenGL function as the platform resolves it, or null.
    void* procAddress(const std::string& name) const;
    // Whether the context runs the core profile (without the fixed-function calls).
    bool isCoreProfile() const;
    int majorVersion() const;
    int minorVersion() const;

    // Shows the back buffer; does nothing on an off-screen surface.
    void swapBuffers();
    // Records the interval and hands it to the window system at once when the context is current
    // on the calling thread, else at its next makeCurrent. Off-screen surfaces keep the record
    // only.
    void setSwapInterval(int interval);
    int swapInterval() const;

    // Whether the two contexts share their objects.
    bool sharesWith(const Context& other) const;
    std::uint64_t window() const;

private:
    struct State;
    explicit Context(std::unique_ptr<State> state);
    void applySwapInterval();

    std::unique_ptr<State> m_state;
};

} // namespace GL
} // namespace Platform
