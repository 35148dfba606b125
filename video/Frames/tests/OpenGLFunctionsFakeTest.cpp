// The function table's loading paths and the operations that need no OpenGL, over a context
// without OpenGL behind it.
#include "utilities/Log/testing/LogCapture.h"
#include "video/Frames/OpenGLFunctions.h"
#include "video/Frames/testing/ExceptionMessage.h"
#include "video/Frames/testing/FakeGLContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

using FramesTesting::FakeGLContext;
using FramesTesting::messageOf;

namespace {

// One way for loading to go. An empty refusedExtension or missingEntry means no such fault is set
// up, and an empty expected means loading succeeds.
struct LoadCase {
    const char* name;
    const char* refusedExtension;
    const char* missingEntry;
    const char* expected;
    // How many entries were asked for when loading stopped.
    size_t loadedCount;
};

// GoogleTest finds this printer through the argument's namespace, so it has to stay beside
// LoadCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class FunctionLoading : public ::testing::TestWithParam<LoadCase> {};

// Put before each expected loading error in the table, so the rows hold just the part that
// differs.
const char* kPrefix = "OpenGLFunctions::initializeFunctions - ";

} // namespace

TEST(OpenGLFunctionsFake, NullContextIsRefusedBeforeAnything)
{
    // The text has no initializeFunctions prefix, unlike the loading errors: the null pointer is
    // caught before loading begins.
    EXPECT_EQ(messageOf([] { OpenGLFunctions functions(nullptr); }), "Invalid backend");
}

TEST_P(FunctionLoading, FailsWithItsTextAndReleasesTheContextOnce)
{
    // The faults are put into the fake before the table is constructed, because loading takes
    // place in the constructor.
    auto context = std::make_shared<FakeGLContext>();
    if (GetParam().refusedExtension[0] != '\0')
        context->refusedExtensions.insert(GetParam().refusedExtension);
    if (GetParam().missingEntry[0] != '\0')
        context->missingEntries.insert(GetParam().missingEntry);

    const std::string expected =
        GetParam().expected[0] == '\0' ? "(no exception)" : std::string(kPrefix) + GetParam().expected;
    // The table lives only inside the lambda, so the counts below cover its construction and its
    // destruction.
    EXPECT_EQ(messageOf([&] { OpenGLFunctions functions(context); }), expected);
    EXPECT_EQ(context->binds, 1);
    // One bind and one release hold for the failing rows too: an exception during loading must not
    // leave the context bound to this thread.
    EXPECT_EQ(context->releases, 1);
    EXPECT_EQ(context->depth, 0);
    EXPECT_EQ(context->loaded.size(), GetParam().loadedCount);
    // This counter is static and shared by the tests of the process, so it is compared with 0 and
    // not with an earlier reading.
    EXPECT_EQ(FakeGLContext::unexpectedCalls, 0);
}

// The counts show where loading stops. Without the pixel buffer extension nothing is asked for,
// and the missing buffer entry stops it after 6. The vertex entries are the 12th to the 17th: 11
// are asked for when their extension is refused, 17 when one of them is missing. The shader
// entries are all asked for before they are judged, so a missing glUseProgram and a missing
// glGetUniformLocation both give 33, as complete loading does. A missing frame-buffer entry is no
// error.
INSTANTIATE_TEST_SUITE_P(
    Paths, FunctionLoading,
    ::testing::Values(
        LoadCase{"Complete", "", "", "", 33},
        LoadCase{"NoPixelBufferExtension", "GL_ARB_pixel_buffer_object", "", "Pixel Buffer Objects are not supported",
                 0},
        LoadCase{"MissingBufferEntry", "", "glMapBufferARB", "Pixel Buffer Objects are not fully supported", 6},
        LoadCase{"NoFramebufferExtension", "GL_ARB_framebuffer_object", "", "Frame Buffer Objects are not supported",
                 11},
        LoadCase{"MissingFramebufferEntryIsOptional", "", "glGenFramebuffers", "", 33},
        LoadCase{"NoVertexArrayExtension", "GL_ARB_vertex_array_object", "", "Vertex Buffer Objects are not supported",
                 11},
        LoadCase{"MissingVertexEntry", "", "glDrawElements", "Vertex Buffer Objects are not fully supported", 17},
        LoadCase{"MissingShaderEntry", "", "glUseProgram", "Shading Programs are not fully supported", 33},
        LoadCase{"MissingLastShaderEntry", "", "glGetUniformLocation", "Shading Programs are not fully supported", 33}),
    [](const auto& info) { return std::string(info.param.name); });

// The line for an incomplete frame-buffer group is searched for by its own fixed name, which
// stands where other lines carry the logging function's name.
TEST(OpenGLFunctionsFake, AnIncompleteFramebufferGroupIsOneDebugLineUnderItsOwnName)
{
    // Captures from debug level, as the line is a debug line and not an error, and starts before
    // the table's constructor writes it.
    Utilities::Testing::LogCapture log(Utilities::Log::DEBUG);
    auto context = std::make_shared<FakeGLContext>();
    // One missing entry is enough to make the group incomplete, and it must give a single line.
    context->missingEntries = {"glBindFramebuffer"};
    OpenGLFunctions functions(context);
    const auto lines = log.linesWith("Frame Buffer Objects");
    ASSERT_EQ(lines.size(), 1u);
    const std::string expected = "DEBUG - WindowsOpenGLFunctions::WindowsOpenGLContext::initExtensions: Frame Buffer "
                                 "Objects are not fully supported\n";
    ASSERT_GE(lines[0].size(), expected.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - expected.size()), expected) << lines[0];
}

TEST(OpenGLFunctionsFake, MissingFramebufferEntriesMakeTheirOperationsDoNothing)
{
    auto context = std::make_shared<FakeGLContext>();
    context->missingEntries = {"glGenFramebuffers", "glBindFramebuffer", "glDeleteFramebuffers",
                               "glFramebufferTexture2D", "glCheckFramebufferStatus"};
    OpenGLFunctions functions(context);
    // 77 is a marker: genFrameBuffers must leave it alone, which the check after the four calls
    // confirms.
    GLuint framebuffer = 77;
    functions.genFrameBuffers(1, &framebuffer);
    functions.bindFrameBuffer(GL_FRAMEBUFFER, framebuffer);
    functions.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 1, 0);
    functions.deleteFrameBuffers(1, &framebuffer);
    EXPECT_EQ(framebuffer, 77u);
    EXPECT_EQ(FakeGLContext::unexpectedCalls, 0);
    // The status query differs from the other four: it has a result to return, so it throws
    // instead of silently doing nothing.
    EXPECT_EQ(messageOf([&] { functions.checkFramebufferStatus(GL_FRAMEBUFFER); }),
              "Framebuffer extensions not loaded");
}

TEST(OpenGLFunctionsFake, DrawingWithoutABindingCallsNothing)
{
    auto context = std::make_shared<FakeGLContext>();
    OpenGLFunctions functions(context);
    // The draw counter is static and may already have counted other tests' calls, so the test
    // compares it with its value just before.
    const int before = FakeGLContext::drawCalls;
    // Loading released the context again, so nothing is bound here. The null index pointer does no
    // harm, because the call is refused before anything is drawn.
    EXPECT_EQ(messageOf([&] { functions.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr); }),
              "Context is not bound");
    EXPECT_EQ(FakeGLContext::drawCalls, before);
}

TEST(OpenGLFunctionsFake, ContextOperationsPassThrough)
{
    auto context = std::make_shared<FakeGLContext>();
    context->window = 0x1234;
    OpenGLFunctions functions(context);
    // The second argument is the interval that reaches the context; the 7 does not show up in it.
    functions.swapInterval(7, 1);
    EXPECT_EQ(context->swapInterval, 1);
    functions.swapBuffers(0);
    functions.swapBuffers(7);
    // Both arguments arrive unchanged and in the order of the calls.
    EXPECT_EQ(context->swaps, (std::vector<unsigned int>{0, 7}));
    EXPECT_EQ(functions.windowHandle(), 0x1234u);
    functions.bindContext();
    EXPECT_TRUE(context->hasContext());
    functions.releaseContext();
    EXPECT_FALSE(context->hasContext());
}
