/*
 * Checks an OpenGL context's binding rules, sharing, lookups and window handling against a real
 * OpenGL implementation. Binding is counted and belongs to one thread: hasContext answers for the
 * calling thread, and the last release makes the context no longer current. To prove more than the
 * bookkeeping, the tests also ask OpenGL itself, whose glGetString gives null when no context is
 * current. OpenGL calls and the extension and function lookups come after a bind, and a context
 * handed to another thread or replaced by a second one is released first.
 */
#include "utilities/Log/testing/LogCapture.h"
#include "video/Frames/MacOpenGLContext.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QWindow>

#include <memory>
#include <thread>

using FramesTesting::messageOf;

namespace {

// Runs the call on a fresh thread and waits for it, so the caller may read variables the call
// wrote by reference without a lock. An exception leaving the call would end the process, so calls
// expected to throw are wrapped in messageOf.
template <typename Call> void onOtherThread(Call call)
{
    std::thread thread(call);
    thread.join();
}

} // namespace

TEST(MacOpenGLContext, OffscreenContextHasNoWindowAndBinds)
{
    // Handle 0 asks for a context without a window.
    MacOpenGLContext context(0);
    EXPECT_EQ(context.windowHandle(), 0u);
    EXPECT_FALSE(context.hasContext());
    context.bind();
    EXPECT_TRUE(context.hasContext());
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    context.release();
    EXPECT_FALSE(context.hasContext());
}

TEST(MacOpenGLContext, BindingBelongsToOneThreadAtATime)
{
    MacOpenGLContext context(0);
    context.bind();
    // Starts as true, so the check below passes only if the other thread really wrote false.
    bool seenElsewhere = true;
    std::string takeover;
    onOtherThread([&] {
        seenElsewhere = context.hasContext();
        takeover = messageOf([&] { context.bind(); });
        // A release from a thread without a binding leaves the holder's binding alone.
        context.release();
    });
    EXPECT_FALSE(seenElsewhere);
    // The exception's text is checked for the operation's name alone, and is printed in full on
    // failure.
    EXPECT_NE(takeover.find("MacOpenGLContext::bind - "), std::string::npos) << takeover;
    EXPECT_TRUE(context.hasContext());
    context.release();

    // Released, the context is no longer current here and another thread may take it.
    bool boundThere = false;
    bool versionThere = false;
    onOtherThread([&] {
        context.bind();
        boundThere = context.hasContext();
        versionThere = glGetString(GL_VERSION) != nullptr;
        context.release();
    });
    EXPECT_TRUE(boundThere);
    EXPECT_TRUE(versionThere);
    EXPECT_FALSE(context.hasContext());
}

TEST(MacOpenGLContext, NestedBindingsReleaseOnTheLast)
{
    MacOpenGLContext context(0);
    context.bind();
    context.bind();
    // Two bindings need two releases: this one lowers the count from 2 to 1, and the context stays
    // current.
    context.release();
    EXPECT_TRUE(context.hasContext());
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    context.release();
    EXPECT_FALSE(context.hasContext());
    // Nothing is current on this thread any more.
    EXPECT_EQ(glGetString(GL_VERSION), nullptr);
}

TEST(MacOpenGLContext, SharedContextIsASecondContextOverTheSameObjects)
{
    auto source = std::make_shared<MacOpenGLContext>(0);
    std::shared_ptr<IGLContext> shared = source->createSharedContext();
    // Sharing is asked through the concrete class, so the interface pointer has to be converted
    // first.
    auto* sharedMac = dynamic_cast<MacOpenGLContext*>(shared.get());
    ASSERT_NE(sharedMac, nullptr);
    EXPECT_NE(sharedMac, source.get());
    EXPECT_EQ(shared->windowHandle(), source->windowHandle());
    EXPECT_TRUE(sharedMac->sharesWith(*source));
    // An unrelated context is the counter-check: sharesWith must not be true for just any pair.
    MacOpenGLContext stranger(0);
    EXPECT_FALSE(stranger.sharesWith(*source));

    source->bind();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves a name. The texture object comes into being at its first bind,
    // and glIsTexture is false before that.
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The commands must be complete before the other context looks for the texture.
    glFinish();
    source->release();
    shared->bind();
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    shared->release();
}

TEST(MacOpenGLContext, ExtensionsAreAskedOfTheContext)
{
    MacOpenGLContext context(0);
    context.bind();
    EXPECT_TRUE(context.isExtensionSupported("GL_ARB_framebuffer_object"));
    EXPECT_TRUE(context.isExtensionSupported("GL_ARB_pixel_buffer_object"));
    EXPECT_FALSE(context.isExtensionSupported(""));
    EXPECT_FALSE(context.isExtensionSupported("GL_TELVANE_no_such_extension"));
    context.release();
}

TEST(MacOpenGLContext, OnlyTheTablesEntryPointsAreGivenOut)
{
    MacOpenGLContext context(0);
    context.bind();
    EXPECT_NE(context.loadFunction("glGetUniformLocation"), nullptr);
    EXPECT_NE(context.loadFunction("glBindBufferARB"), nullptr);
    // glTexImage2D is a genuine OpenGL function, and null is still the answer: the lookup serves a
    // fixed set of names, not whatever the library exports.
    EXPECT_EQ(context.loadFunction("glTexImage2D"), nullptr);
    EXPECT_EQ(context.loadFunction("glXSwapIntervalMESA"), nullptr);
    EXPECT_EQ(context.loadFunction(""), nullptr);
    context.release();
}

TEST(MacOpenGLContext, WindowContextSwapsAndKeepsItsInterval)
{
    QWindow window;
    // The surface type has to be set before create(), which makes the native window from it.
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.resize(32, 32);
    window.create();
    // The handle is the address of the QWindow object. The window is declared before the context,
    // so it is destroyed after it and the address stays valid for the context's life.
    const auto handle = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&window));
    auto context = std::make_shared<MacOpenGLContext>(handle);
    EXPECT_EQ(context->windowHandle(), handle);
    EXPECT_EQ(context->createSharedContext()->windowHandle(), handle);
    context->bind();
    context->setSwapInterval(1);
    EXPECT_EQ(context->swapInterval(), 1);
    context->setSwapInterval(0);
    EXPECT_EQ(context->swapInterval(), 0);
    context->swapBuffers(0);
    // Both 0 and 7 are accepted as the argument, and the check below shows that neither leaves an
    // OpenGL error.
    context->swapBuffers(7);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    context->release();
}

TEST(MacOpenGLContext, UnusableWindowGivesNoWork)
{
    QWindow window;
    window.setSurfaceType(QSurface::RasterSurface);
    window.create();
    const auto handle = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&window));
    // The capture has to exist before the constructor runs, since the line is written during
    // construction.
    Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
    // The exception says no more than this; the reason goes to the log.
    EXPECT_EQ(messageOf([&] { MacOpenGLContext context(handle); }), "NO WORK");
    // One line, under the initialisation's name, with the text as searched for (its trailing blank
    // included).
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string expected = "ERROR - MacOpenGLContext::initContext - unable to create pixelFormat \n";
    // Without this check a shorter line would make the unsigned subtraction below wrap around.
    // Only the line's end is compared, so whatever precedes the level is left open.
    ASSERT_GE(lines[0].size(), expected.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - expected.size()), expected) << lines[0];
}
