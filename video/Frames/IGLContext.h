#pragma once

#include <memory>
#include <string>

// One OpenGL rendering context as the frame layer uses it. Held by shared pointer; the device, its
// clones, their frames and the function table share one.
//
// Threads: the context is current on one thread at a time. The thread that makes OpenGL calls
// brackets them with bind and release; hasContext may be asked on any thread.
class IGLContext {
public:
    virtual ~IGLContext() = default;
    // Makes the context current on the calling thread.
    virtual void bind() = 0;
    // Lets the calling thread's binding go, so that another thread may bind.
    virtual void release() = 0;
    // Whether the calling thread holds the binding.
    virtual bool hasContext() const = 0;
    virtual bool isExtensionSupported(const std::string& name) = 0;
    // The entry point of the OpenGL function of that name, or null.
    virtual void* loadFunction(const std::string& name) = 0;
    virtual void setSwapInterval(unsigned int interval) = 0;
    virtual void swapBuffers(unsigned int) = 0;
    // The window the context draws into; 0 for none.
    virtual unsigned long long windowHandle() const = 0;
    // A new context that shares this one's OpenGL objects and draws into the same window.
    virtual std::shared_ptr<IGLContext> createSharedContext() const = 0;
};

using IGLContextPtr = std::shared_ptr<IGLContext>;
