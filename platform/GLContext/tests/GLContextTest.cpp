/*
 * Exercises the context wrapper against the machine's real OpenGL: ownership by threads, object
 * sharing, extension lookup, window drawing and refusal of an unsuitable window. Contexts come
 * from makeContext, and work on a second thread runs through onOtherThread, which waits for it to
 * end. The GL calls act on whatever context is current, so the tests pair makeCurrent with
 * doneCurrent around them.
 */
#include "platform/GLContext/GLContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QWindow>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

using Platform::GL::Context;

namespace {

std::unique_ptr<Context> makeContext(std::uint64_t window = 0, const Context* share = nullptr)
{
    Context::Failure failure = Context::Failure::None;
    std::string reason;
    auto context = Context::create(window, share, &failure, &reason);
    // This check does not stop the test, so each caller asserts the pointer before using it.
    EXPECT_TRUE(context) << reason;
    return context;
}

// Runs the call on a thread of its own and waits for it.
template <typename Call> void onOtherThread(Call call)
{
    std::thread thread(call);
    // Joining makes what the call wrote to captured variables visible to the checks that follow.
    thread.join();
}

std::string versionText()
{
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // glGetString gives null on failure, which becomes an empty text here, so a non-empty version
    // shows that a context was really current.
    return text != nullptr ? text : "";
}

} // namespace

TEST(GLContext, OffscreenContextIsCurrentOnlyOnTheThreadThatMadeItSo)
{
    auto context = makeContext();
    ASSERT_TRUE(context);
    EXPECT_FALSE(context->isCurrent());
    // Version 3.2 gives 3 * 10 + 2 = 32, the lowest accepted value.
    EXPECT_GE(context->majorVersion() * 10 + context->minorVersion(), 32);
    EXPECT_EQ(context->window(), 0u);

    ASSERT_TRUE(context->makeCurrent());
    EXPECT_TRUE(context->isCurrent());
    EXPECT_FALSE(versionText().empty());
    // Both start as true, the wrong answer, so the checks fail if the thread never sets them.
    bool currentElsewhere = true;
    bool takenWhileHeld = true;
    onOtherThread([&] {
        currentElsewhere = context->isCurrent();
        // GLX and EGL refuse a context that another thread holds.
        takenWhileHeld = context->makeCurrent();
    });
    EXPECT_FALSE(currentElsewhere);
    EXPECT_FALSE(takenWhileHeld);
    // The refused attempt must not have taken the context away from this thread.
    EXPECT_TRUE(context->isCurrent());

    context->doneCurrent();
    EXPECT_FALSE(context->isCurrent());
}

TEST(GLContext, ReleasedContextMovesToAnotherThreadAndBack)
{
    auto context = makeContext();
    ASSERT_TRUE(context);
    ASSERT_TRUE(context->makeCurrent());
    // Leaves the context without a thread, which is what lets the next one adopt it.
    context->doneCurrent();

    bool taken = false;
    std::string version;
    onOtherThread([&] {
        taken = context->makeCurrent();
        version = versionText();
        // The second thread must release it before it ends, or the makeCurrent below would find it
        // still owned elsewhere and return false.
        context->doneCurrent();
    });
    EXPECT_TRUE(taken);
    EXPECT_FALSE(version.empty());

    ASSERT_TRUE(context->makeCurrent());
    EXPECT_FALSE(versionText().empty());
    context->doneCurrent();
}

TEST(GLContext, SharedContextSeesTheTexturesOfItsSource)
{
    auto source = makeContext();
    ASSERT_TRUE(source);
    auto shared = makeContext(0, source.get());
    ASSERT_TRUE(shared);
    // A third, unrelated context is the control: it shows that the texture is visible through
    // sharing and not by accident.
    auto stranger = makeContext();
    ASSERT_TRUE(stranger);
    EXPECT_TRUE(shared->sharesWith(*source));
    EXPECT_FALSE(stranger->sharesWith(*source));

    ASSERT_TRUE(source->makeCurrent());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves a name; it counts as a texture for glIsTexture once it has been
    // bound.
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Completes the commands in the source context before another context looks at their result.
    glFinish();
    source->doneCurrent();

    ASSERT_TRUE(shared->makeCurrent());
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    shared->doneCurrent();
    ASSERT_TRUE(stranger->makeCurrent());
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);
    stranger->doneCurrent();
}

TEST(GLContext, ExtensionsAndEntryPointsComeFromTheContext)
{
    auto context = makeContext();
    ASSERT_TRUE(context);
    // The list belongs to a current context; asked from outside there is no answer.
    EXPECT_FALSE(context->hasExtension("GL_ARB_vertex_array_object"));
    ASSERT_TRUE(context->makeCurrent());
    EXPECT_TRUE(context->hasExtension("GL_ARB_vertex_array_object"));
    EXPECT_FALSE(context->hasExtension(""));
    EXPECT_FALSE(context->hasExtension("GL_TELVANE_no_such_extension"));
    EXPECT_NE(context->procAddress("glBindBufferARB"), nullptr);
    context->doneCurrent();
}

TEST(GLContext, WindowContextDrawsIntoTheWindowAndKeepsTheSwapInterval)
{
    // Declared before the context, so it is destroyed after it and the borrowed pointer stays
    // valid.
    QWindow window;
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.resize(64, 48);
    // Gives the window its platform handle, without which Context::create refuses it.
    window.create();
    const auto handle = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&window));
    auto context = makeContext(handle);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->window(), handle);

    // Not current yet, so this value is only recorded and reaches the window system in
    // makeCurrent; the later call with 1 takes effect at once.
    context->setSwapInterval(0);
    ASSERT_TRUE(context->makeCurrent());
    EXPECT_EQ(context->swapInterval(), 0);
    glClearColor(0.f, 0.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    context->swapBuffers();
    context->setSwapInterval(1);
    EXPECT_EQ(context->swapInterval(), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    context->doneCurrent();
}

TEST(GLContext, WindowWithoutOpenGLSurfaceIsRefusedAsSurface)
{
    QWindow window;
    window.setSurfaceType(QSurface::RasterSurface);
    // The window is created so that its surface type, not a missing handle, is the reason for the
    // refusal.
    window.create();
    Context::Failure failure = Context::Failure::None;
    std::string reason;
    const auto handle = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&window));
    EXPECT_FALSE(Context::create(handle, nullptr, &failure, &reason));
    EXPECT_EQ(failure, Context::Failure::Surface);
    EXPECT_FALSE(reason.empty());
}
