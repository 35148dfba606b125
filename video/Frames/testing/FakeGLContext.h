#pragma once

#include "video/Frames/IGLContext.h"

#include <set>
#include <string>
#include <vector>

namespace FramesTesting {

// A context without OpenGL behind it: counts bindings, answers extensions from a refusal list and
// hands out a stand-in entry point for every name not listed as missing. The stand-in for
// glDrawElements counts its calls; calling any other stand-in is a test fault.
class FakeGLContext : public IGLContext {
public:
    void bind() override
    {
        ++binds;
        ++depth;
    }
    void release() override
    {
        ++releases;
        if (depth > 0)
            --depth;
    }
    bool hasContext() const override { return depth > 0; }
    bool isExtensionSupported(const std::string& name) override
    {
        extensionsAsked.push_back(name);
        return refusedExtensions.count(name) == 0;
    }
    void* loadFunction(const std::string& name) override
    {
        loaded.push_back(name);
        if (missingEntries.count(name) != 0)
            return nullptr;
        if (name == "glDrawElements")
            return reinterpret_cast<void*>(&drawElementsStandIn);
        return reinterpret_cast<void*>(&unexpectedCall);
    }
    void setSwapInterval(unsigned int interval) override { swapInterval = static_cast<int>(interval); }
    void swapBuffers(unsigned int n) override { swaps.push_back(n); }
    unsigned long long windowHandle() const override { return window; }
    std::shared_ptr<IGLContext> createSharedContext() const override { return std::make_shared<FakeGLContext>(); }

    static void drawElementsStandIn(unsigned int, int, unsigned int, const void*) { ++drawCalls; }
    static void unexpectedCall() { ++unexpectedCalls; }

    std::set<std::string> refusedExtensions;
    std::set<std::string> missingEntries;
    std::vector<std::string> extensionsAsked;
    std::vector<std::string> loaded;
    std::vector<unsigned int> swaps;
    int binds = 0;
    int releases = 0;
    int depth = 0;
    int swapInterval = -1;
    unsigned long long window = 0;
    static inline int drawCalls = 0;
    static inline int unexpectedCalls = 0;
};

} // namespace FramesTesting
