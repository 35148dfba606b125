// The function table over a real context: every error of a call is thrown with the operation's
// name and the code, and the fixed-function calls the core profile lacks fail the same way.
#include "video/Frames/OpenGLFunctions.h"
#include "video/Frames/MacOpenGLContext.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using FramesTesting::messageOf;

namespace {

// Gives each test a windowless context of its own, with a loaded function table bound to the
// test's thread. OpenGL state set by one test therefore does not reach the next.
class OpenGLFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_shared<MacOpenGLContext>(0);
        functions = std::make_shared<OpenGLFunctions>(context);
        // Constructing the table leaves the context released, so it has to be bound here before a
        // test can make OpenGL calls.
        functions->bindContext();
    }
    void TearDown() override
    {
        // An error a case left queued must not leak into the next one.
        while (glGetError() != GL_NO_ERROR) {
        }
        // Comes after the loop above, since reading the error queue needs a current context.
        functions->releaseContext();
    }

    std::shared_ptr<MacOpenGLContext> context;
    std::shared_ptr<OpenGLFunctions> functions;
};

// A call on the table and the full text of the error it must throw.
struct ErrorCase {
    const char* name;
    std::function<void(OpenGLFunctions&)> call;
    const char* expected;
};

// Lets GoogleTest print the case's name; the stored function has no readable form.
void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds the parameter to the existing fixture. TestWithParam would not do here, because it would
// bring in a second Test base class.
class OpenGLErrors : public OpenGLFunctionsTest, public ::testing::WithParamInterface<ErrorCase> {};

// Passed where OpenGL expects one of its own constants, to provoke an invalid enum error.
constexpr GLenum kBogusEnum = 0x1234;

} // namespace

TEST_F(OpenGLFunctionsTest, LoadingLeavesTheContextReleased)
{
    // A second context is used because the fixture has already bound its own again after loading.
    auto fresh = std::make_shared<MacOpenGLContext>(0);
    OpenGLFunctions table(fresh);
    EXPECT_FALSE(fresh->hasContext());
}

TEST_P(OpenGLErrors, CallReportsTheErrorWithItsName)
{
    // An error left from earlier would be picked up by the tested call's check and reported under
    // the wrong name, so the case stops here if one is queued.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(messageOf([&] { GetParam().call(*functions); }), GetParam().expected);
    // The check read the error: none stays queued behind it.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The code at the end of a text is the OpenGL error in hexadecimal: 500 is GL_INVALID_ENUM, 501 is
// GL_INVALID_VALUE and 502 is GL_INVALID_OPERATION.
INSTANTIATE_TEST_SUITE_P(
    Calls, OpenGLErrors,
    ::testing::Values(ErrorCase{"EnableBogusCap", [](OpenGLFunctions& f) { f.enable(kBogusEnum); },
                                "OpenGLFunctions::enable - 500"},
                      ErrorCase{"BindTextureBogusTarget", [](OpenGLFunctions& f) { f.bindTexture(kBogusEnum, 0); },
                                "OpenGLFunctions::bindTexture - 500"},
                      ErrorCase{"PixelStoreBogusName", [](OpenGLFunctions& f) { f.pixelStorei(kBogusEnum, 0); },
                                "OpenGLFunctions::pixelStorei - 500"},
                      ErrorCase{"GetIntegervBogusName", [](OpenGLFunctions& f) { f.getIntegerv(kBogusEnum); },
                                "OpenGLFunctions::getIntegerv - 500"},
                      ErrorCase{"BindBufferBogusTarget", [](OpenGLFunctions& f) { f.bindBuffer(kBogusEnum, 0); },
                                "OpenGLFunctions::bindBuffer - 500"},
                      ErrorCase{"GenTexturesNegativeCount",
                                [](OpenGLFunctions& f) {
                                    GLuint name = 0;
                                    // The negative count is an invalid value, not an invalid enum,
                                    // hence 501.
                                    f.genTextures(-1, &name);
                                },
                                "OpenGLFunctions::genTextures - 501"},
                      ErrorCase{"UnmapUnmappedBuffer",
                                [](OpenGLFunctions& f) {
                                    GLuint buffer = 0;
                                    f.genBuffer(1, &buffer);
                                    f.bindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
                                    f.bufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_DYNAMIC_DRAW);
                                    // The buffer exists, is bound and has 16 bytes of storage, so
                                    // the missing mapping is the only fault. Had an earlier step
                                    // failed, the text would carry that step's name.
                                    f.unmapBuffer(GL_PIXEL_UNPACK_BUFFER);
                                },
                                "OpenGLFunctions::unmapBuffer - 502"},
                      ErrorCase{"MatrixModeInCoreProfile", [](OpenGLFunctions& f) { f.matrixMode(0x1700); },
                                "OpenGLFunctions::matrixMode - 502"},
                      ErrorCase{"OrthoInCoreProfile", [](OpenGLFunctions& f) { f.ortho(0, 1, 0, 1, -1, 1); },
                                "OpenGLFunctions::ortho - 502"},
                      ErrorCase{"ImmediateDrawingReportsAtEnd",
                                [](OpenGLFunctions& f) {
                                    f.begin(GL_TRIANGLES);
                                    f.texCoord2f(0, 0);
                                    f.vertex3f(0, 0, 0);
                                    // OpenGL does not allow glGetError between glBegin and glEnd,
                                    // so the three calls before this one cannot report anything.
                                    // The error they leave is thrown here, under the name of end.
                                    f.end();
                                },
                                "OpenGLFunctions::end - 502"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenGLFunctionsTest, QueriesReturnWhatOpenGLWrote)
{
    // OpenGL starts with an alignment of 4, so reading back 2 proves that the value was set and
    // then queried.
    functions->pixelStorei(GL_UNPACK_ALIGNMENT, 2);
    EXPECT_EQ(functions->getIntegerv(GL_UNPACK_ALIGNMENT), 2);
    functions->pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Four different numbers, so that swapped arguments or results would show.
    functions->setViewPort(1, 2, 30, 40);
    GLint viewport[4] = {};
    functions->getViewPort(viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[1], 2);
    EXPECT_EQ(viewport[2], 30);
    EXPECT_EQ(viewport[3], 40);
    // No framebuffer object is bound, so this asks about the context's default framebuffer, which
    // must be complete even without a window.
    EXPECT_EQ(functions->checkFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

TEST_F(OpenGLFunctionsTest, DrawElementsNeedsTheBindingOfTheCallingThread)
{
    functions->releaseContext();
    EXPECT_EQ(messageOf([&] { functions->drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr); }),
              "Context is not bound");
    // Bound again for TearDown, which reads the error queue and then releases once.
    functions->bindContext();
}

TEST_F(OpenGLFunctionsTest, ShaderProgramRunsThroughTheTable)
{
    // The shader uses level for its output. A uniform without effect may be dropped by the linker,
    // and its location would then be -1.
    const GLchar* source = "#version 150 core\nout vec4 colour;\nuniform float level;\n"
                           "void main() { colour = vec4(level); }\n";
    const GLuint shader = functions->createShader(GL_FRAGMENT_SHADER);
    // A null length array tells OpenGL that the source text ends at its terminating zero.
    functions->shaderSource(shader, 1, &source, nullptr);
    functions->compileShader(shader);
    GLint compiled = 0;
    // A source that does not compile raises no OpenGL error, so the table's error check cannot
    // notice it. The status has to be asked for, and the same goes for linking below.
    functions->getShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_TRUE);
    const GLuint program = functions->createProgram();
    functions->attachShader(program, shader);
    functions->linkProgram(program);
    GLint linked = 0;
    functions->getProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // Uniforms are set on the program in use, so this has to come before uniform1f.
    functions->useProgram(program);
    const GLint level = functions->getUniformLocation(program, "level");
    EXPECT_GE(level, 0);
    functions->uniform1f(level, 0.5f);
    // level is a float, and setting it as an integer is an invalid operation, hence 502. The
    // location and the program are the ones that just worked for uniform1f.
    EXPECT_EQ(messageOf([&] { functions->uniform1i(level, 1); }), "OpenGLFunctions::uniform1i - 502");
    functions->useProgram(0);
    // The shader is still attached to the program, so OpenGL only marks it for deletion and frees
    // it when the program lets go of it.
    functions->deleteShader(shader);
}
