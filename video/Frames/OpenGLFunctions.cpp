/*
 * Turns OpenGL calls into methods that throw when the driver reports an error. The constructor
 * binds the context, looks up the extension entry points by name in four groups and releases the
 * context again; a gap in a group ends construction, except that missing framebuffer entry points
 * are just logged. Afterwards a typical method makes one GL call and hands its own name to check,
 * which turns a pending error into an exception. The profile found while loading decides whether
 * fixed-function methods run. Callers bind the context before using the GL methods; window and
 * swap requests go to the context object.
 */
#include "OpenGLFunctions.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <cstdio>

namespace {

// Releases the context when the loading ends, also by an exception.
class ReleaseGuard {
public:
    explicit ReleaseGuard(OpenGLFunctions& functions) : m_functions(functions) {}
    ~ReleaseGuard() { m_functions.releaseContext(); }
    // A copy would release the context a second time, so copying is ruled out.
    ReleaseGuard(const ReleaseGuard&) = delete;
    ReleaseGuard& operator=(const ReleaseGuard&) = delete;

private:
    OpenGLFunctions& m_functions;
};

template <typename Entry> bool load(IGLContext& context, Entry& entry, const char* name)
{
    // A name that isn't found leaves the entry null, and some framebuffer methods later test for
    // exactly that.
    entry = reinterpret_cast<Entry>(context.loadFunction(name));
    return entry != nullptr;
}

[[noreturn]] void refuse(const char* text)
{
    throw Utilities::Exception(std::string("OpenGLFunctions::initializeFunctions - ") + text);
}

std::string errorText(const char* operation, GLenum error)
{
    // Sixteen characters are ample: a 32-bit value prints as at most eight hex digits plus the
    // terminator.
    char code[16];
    std::snprintf(code, sizeof code, "%x", static_cast<unsigned int>(error));
    // The code is bare lower-case hex: GL_INVALID_OPERATION from bindBuffer reads
    // "OpenGLFunctions::bindBuffer - 502".
    return std::string("OpenGLFunctions::") + operation + " - " + code;
}

} // namespace

OpenGLFunctions::OpenGLFunctions(std::shared_ptr<IGLContext> context) : m_context(std::move(context))
{
    if (!m_context)
        throw Utilities::Exception("Invalid backend");
    // An exception from here leaves no object behind and the destructor doesn't run, which is why
    // the loading releases the context through its own guard.
    initializeFunctions();
}

OpenGLFunctions::~OpenGLFunctions() = default;

void OpenGLFunctions::initializeFunctions()
{
    bindContext();
    // Created after the bind, so a bind that throws is not followed by a release.
    ReleaseGuard guard(*this);
    IGLContext& context = *m_context;

    // Core contexts drop the fixed-function calls; knowing it here lets those operations fail
    // plainly instead of depending on how a driver treats a call it lacks.
    GLint profile = 0;
    // A context older than OpenGL 3.2 doesn't know this query and raises an error, leaving profile
    // at 0, which counts as not core. The glGetError after it discards that error, so the first
    // checked call isn't blamed for it.
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    glGetError();
    m_coreProfile = (profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0;

    if (!context.isExtensionSupported("GL_ARB_pixel_buffer_object"))
        refuse("Pixel Buffer Objects are not supported");
    bool complete = load(context, m_bindBuffer, "glBindBufferARB");
    // load stands left of && so that it runs even after an earlier miss; the other way round, the
    // first missing name would leave the later entries of the group unassigned.
    complete = load(context, m_bufferData, "glBufferDataARB") && complete;
    complete = load(context, m_mapBuffer, "glMapBufferARB") && complete;
    complete = load(context, m_unmapBuffer, "glUnmapBufferARB") && complete;
    complete = load(context, m_genBuffers, "glGenBuffersARB") && complete;
    complete = load(context, m_deleteBuffers, "glDeleteBuffersARB") && complete;
    if (!complete)
        refuse("Pixel Buffer Objects are not fully supported");

    // Starts a fresh result for this group, as an incomplete previous group has already thrown.
    // The entries are looked up before the extension test, and the ones not found stay null.
    complete = load(context, m_genFramebuffers, "glGenFramebuffers");
    complete = load(context, m_deleteFramebuffers, "glDeleteFramebuffers") && complete;
    complete = load(context, m_bindFramebuffer, "glBindFramebuffer") && complete;
    complete = load(context, m_framebufferTexture2D, "glFramebufferTexture2D") && complete;
    complete = load(context, m_checkFramebufferStatus, "glCheckFramebufferStatus") && complete;
    if (!context.isExtensionSupported("GL_ARB_framebuffer_object"))
        refuse("Frame Buffer Objects are not supported");
    // The line is searched for by its own fixed name, which stands in place of this function's.
    if (!complete)
        TELVANE_LOG_BARE(Utilities::Log::DEBUG,
                         "WindowsOpenGLFunctions::WindowsOpenGLContext::initExtensions: Frame Buffer Objects are not "
                         "fully supported");

    if (!context.isExtensionSupported("GL_ARB_vertex_array_object"))
        refuse("Vertex Buffer Objects are not supported");
    // Assigned anew rather than combined with the old value, so a gap in the framebuffer group,
    // which was just logged, doesn't make this group fail.
    complete = load(context, m_bindVertexArray, "glBindVertexArray");
    complete = load(context, m_genVertexArrays, "glGenVertexArrays") && complete;
    complete = load(context, m_deleteVertexArrays, "glDeleteVertexArrays") && complete;
    complete = load(context, m_vertexAttribPointer, "glVertexAttribPointer") && complete;
    complete = load(context, m_enableVertexAttribArray, "glEnableVertexAttribArray") && complete;
    complete = load(context, m_drawElements, "glDrawElements") && complete;
    if (!complete)
        refuse("Vertex Buffer Objects are not fully supported");

    // These entry points are judged by lookup alone, without an extension test before them.
    complete = load(context, m_createShader, "glCreateShader");
    complete = load(context, m_shaderSource, "glShaderSource") && complete;
    complete = load(context, m_compileShader, "glCompileShader") && complete;
    complete = load(context, m_getShaderiv, "glGetShaderiv") && complete;
    complete = load(context, m_getShaderInfoLog, "glGetShaderInfoLog") && complete;
    complete = load(context, m_createProgram, "glCreateProgram") && complete;
    complete = load(context, m_attachShader, "glAttachShader") && complete;
    complete = load(context, m_linkProgram, "glLinkProgram") && complete;
    complete = load(context, m_getProgramiv, "glGetProgramiv") && complete;
    complete = load(context, m_getProgramInfoLog, "glGetProgramInfoLog") && complete;
    complete = load(context, m_deleteShader, "glDeleteShader") && complete;
    complete = load(context, m_useProgram, "glUseProgram") && complete;
    complete = load(context, m_activeTexture, "glActiveTexture") && complete;
    complete = load(context, m_uniform1i, "glUniform1i") && complete;
    complete = load(context, m_uniform1f, "glUniform1f") && complete;
    complete = load(context, m_getUniformLocation, "glGetUniformLocation") && complete;
    if (!complete)
        refuse("Shading Programs are not fully supported");
}

void OpenGLFunctions::check(const char* operation)
{
    // Reading the error also clears it. An error left pending by an unchecked GL call made earlier
    // is reported under this operation's name, so follow raw GL calls with their own glGetError.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        throw Utilities::Exception(errorText(operation, error));
}

void OpenGLFunctions::refuseWithoutFixedFunction(const char* operation) const
{
    // Throws the same text that check would give for GL_INVALID_OPERATION, so callers see one form
    // of failure whether the driver or this test refuses.
    if (m_coreProfile)
        throw Utilities::Exception(errorText(operation, GL_INVALID_OPERATION));
}

void OpenGLFunctions::genFrameBuffers(GLsizei n, GLuint* framebuffers)
{
    // Returns without writing to the array when the entry point is missing, so callers should set
    // the names to 0 beforehand to recognise this case.
    if (m_genFramebuffers == nullptr)
        return;
    m_genFramebuffers(n, framebuffers);
    check("genFrameBuffers");
}

void OpenGLFunctions::bindFrameBuffer(GLenum target, GLuint framebuffer)
{
    if (m_bindFramebuffer == nullptr)
        return;
    m_bindFramebuffer(target, framebuffer);
    check("bindFrameBuffer");
}

void OpenGLFunctions::framebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                           GLint level)
{
    if (m_framebufferTexture2D == nullptr)
        return;
    m_framebufferTexture2D(target, attachment, textarget, texture, level);
    check("framebufferTexture2D");
}

GLenum OpenGLFunctions::checkFramebufferStatus(GLenum target)
{
    // Unlike the other framebuffer methods this one throws when its entry point is missing,
    // because a quiet return would have to invent a status.
    if (m_checkFramebufferStatus == nullptr)
        throw Utilities::Exception("Framebuffer extensions not loaded");
    const GLenum status = m_checkFramebufferStatus(target);
    check("checkFramebufferStatus");
    // An incomplete framebuffer is a status and not a GL error, so it passes check; the caller has
    // to compare the result with GL_FRAMEBUFFER_COMPLETE.
    return status;
}

void OpenGLFunctions::deleteFrameBuffers(GLsizei n, GLuint* framebuffers)
{
    if (m_deleteFramebuffers == nullptr)
        return;
    m_deleteFramebuffers(n, framebuffers);
    check("deleteFrameBuffers");
}

void OpenGLFunctions::bindBuffer(GLenum target, GLuint buffer)
{
    // No null test is needed for the buffer, vertex array and shader entry points: construction
    // throws if one of them is missing.
    m_bindBuffer(target, buffer);
    check("bindBuffer");
}

void OpenGLFunctions::bufferData(GLenum target, GLsizei size, const GLvoid* data, GLenum usage)
{
    // Null data reserves the storage without filling it. The size is a GLsizei, which limits one
    // buffer to 2147483647 bytes.
    m_bufferData(target, size, data, usage);
    check("bufferData");
}

unsigned char* OpenGLFunctions::mapBuffer(GLenum target, GLenum access)
{
    auto* mapped = static_cast<unsigned char*>(m_mapBuffer(target, access));
    check("mapBuffer");
    // The memory belongs to the buffer object and may be used until unmapBuffer is called for the
    // same target.
    return mapped;
}

void OpenGLFunctions::unmapBuffer(GLenum target)
{
    m_unmapBuffer(target);
    check("unmapBuffer");
}

void OpenGLFunctions::genBuffer(GLsizei n, GLuint* buffers)
{
    m_genBuffers(n, buffers);
    check("genBuffer");
}

void OpenGLFunctions::deleteBuffers(GLsizei n, const GLuint* buffers)
{
    m_deleteBuffers(n, buffers);
    check("deleteBuffers");
}

void OpenGLFunctions::genVertexArrays(GLsizei n, GLuint* arrays)
{
    m_genVertexArrays(n, arrays);
    check("genVertexArrays");
}

void OpenGLFunctions::deleteVertexArrays(GLsizei n, GLuint* arrays)
{
    m_deleteVertexArrays(n, arrays);
    check("deleteVertexArrays");
}

void OpenGLFunctions::bindVertexArray(GLuint array)
{
    m_bindVertexArray(array);
    check("bindVertexArray");
}

void OpenGLFunctions::enableVertexAttribArray(GLuint index)
{
    m_enableVertexAttribArray(index);
    check("enableVertexAttribArray");
}

void OpenGLFunctions::vertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                          const GLvoid* pointer)
{
    // While a buffer is bound to GL_ARRAY_BUFFER, the pointer is read as a byte offset into that
    // buffer and not as an address.
    m_vertexAttribPointer(index, size, type, normalized, stride, pointer);
    check("vertexAttribPointer");
}

void OpenGLFunctions::drawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices)
{
    // Asked up front because without a current context neither the draw nor the error query after
    // it has a defined result. The other GL methods here leave this to the caller.
    if (!m_context->hasContext())
        throw Utilities::Exception("Context is not bound");
    m_drawElements(mode, count, type, indices);
    check("drawElements");
}

void OpenGLFunctions::genTextures(GLsizei n, GLuint* textures)
{
    // Texture calls of this age are exported by the OpenGL library itself, so they are called
    // directly instead of through a loaded pointer.
    glGenTextures(n, textures);
    check("genTextures");
}

void OpenGLFunctions::bindTexture(GLenum target, GLuint texture)
{
    glBindTexture(target, texture);
    check("bindTexture");
}

void OpenGLFunctions::texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                                 GLint border, GLenum format, GLenum type, const GLvoid* pixels)
{
    // With a buffer bound to GL_PIXEL_UNPACK_BUFFER, pixels is an offset into it; with none bound,
    // null reserves the texture without filling it.
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
    check("texImage2D");
}

void OpenGLFunctions::texSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                    GLsizei height, GLenum format, GLenum type, const GLvoid* pixels)
{
    glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
    check("texSubImage2D");
}

void OpenGLFunctions::getTexImage(GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels)
{
    // Writes the whole level, so the target must have room for every row including the padding set
    // by the pack alignment. With a buffer bound to GL_PIXEL_PACK_BUFFER, pixels is an offset into
    // that buffer.
    glGetTexImage(target, level, format, type, pixels);
    check("getTexImage");
}

void OpenGLFunctions::readPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                 GLvoid* pixels)
{
    glReadPixels(x, y, width, height, format, type, pixels);
    check("readPixels");
}

void OpenGLFunctions::pixelStorei(GLenum name, GLint param)
{
    glPixelStorei(name, param);
    check("pixelStorei");
}

void OpenGLFunctions::texParameterf(GLenum target, GLenum name, GLfloat param)
{
    glTexParameterf(target, name, param);
    check("texParameterf");
}

void OpenGLFunctions::texParameteri(GLenum target, GLenum name, GLint param)
{
    glTexParameteri(target, name, param);
    check("texParameteri");
}

void OpenGLFunctions::deleteTextures(GLsizei n, GLuint* textures)
{
    glDeleteTextures(n, textures);
    check("deleteTextures");
}

GLuint OpenGLFunctions::createShader(GLenum type)
{
    const GLuint shader = m_createShader(type);
    check("createShader");
    return shader;
}

void OpenGLFunctions::shaderSource(GLuint shader, GLsizei count, const GLchar** strings, const GLint* lengths)
{
    m_shaderSource(shader, count, strings, lengths);
    check("shaderSource");
}

void OpenGLFunctions::compileShader(GLuint shader)
{
    // A source that doesn't compile raises no GL error, so check passes; ask getShaderiv for
    // GL_COMPILE_STATUS and read the text with getShaderInfoLog.
    m_compileShader(shader);
    check("compileShader");
}

void OpenGLFunctions::getShaderiv(GLuint shader, GLenum name, GLint* params)
{
    m_getShaderiv(shader, name, params);
    check("getShaderiv");
}

void OpenGLFunctions::getShaderInfoLog(GLuint shader, GLsizei maxLength, GLsizei* length, GLchar* infoLog)
{
    m_getShaderInfoLog(shader, maxLength, length, infoLog);
    check("getShaderInfoLog");
}

GLuint OpenGLFunctions::createProgram()
{
    const GLuint program = m_createProgram();
    check("createProgram");
    return program;
}

void OpenGLFunctions::attachShader(GLuint program, GLuint shader)
{
    m_attachShader(program, shader);
    check("attachShader");
}

void OpenGLFunctions::linkProgram(GLuint program)
{
    // As with compiling, a failed link isn't a GL error; getProgramiv with GL_LINK_STATUS tells
    // the outcome.
    m_linkProgram(program);
    check("linkProgram");
}

void OpenGLFunctions::getProgramiv(GLuint program, GLenum name, GLint* params)
{
    m_getProgramiv(program, name, params);
    check("getProgramiv");
}

void OpenGLFunctions::getProgramInfoLog(GLuint program, GLsizei maxLength, GLsizei* length, GLchar* infoLog)
{
    m_getProgramInfoLog(program, maxLength, length, infoLog);
    check("getProgramInfoLog");
}

void OpenGLFunctions::deleteShader(GLuint shader)
{
    // A shader still attached to a program is just marked here, and GL frees it once it is
    // detached, so deleting right after linking is allowed.
    m_deleteShader(shader);
    check("deleteShader");
}

void OpenGLFunctions::useProgram(GLuint program)
{
    m_useProgram(program);
    check("useProgram");
}

void OpenGLFunctions::activateTexture(GLenum texture)
{
    // Takes the enum and not the index: unit 1 is GL_TEXTURE0 + 1 here, while the sampler uniform
    // set through uniform1i takes plain 1.
    m_activeTexture(texture);
    check("activateTexture");
}

void OpenGLFunctions::uniform1i(GLint location, GLint value)
{
    // Sets the value in the program currently in use, so useProgram comes first. GL ignores
    // location -1 without an error.
    m_uniform1i(location, value);
    check("uniform1i");
}

void OpenGLFunctions::uniform1f(GLint location, GLfloat value)
{
    m_uniform1f(location, value);
    check("uniform1f");
}

GLint OpenGLFunctions::getUniformLocation(GLuint program, const GLchar* name)
{
    const GLint location = m_getUniformLocation(program, name);
    check("getUniformLocation");
    // A name that isn't an active uniform gives -1 and no error, so a misspelt name passes check.
    // The program must be linked before asking.
    return location;
}

void OpenGLFunctions::setViewPort(GLint x, GLint y, GLsizei width, GLsizei height)
{
    glViewport(x, y, width, height);
    check("setViewPort");
}

void OpenGLFunctions::clear(GLenum mask)
{
    glClear(mask);
    check("clear");
}

void OpenGLFunctions::matrixMode(GLenum mode)
{
    // Refuses before the GL call, so a core context is never touched by it.
    refuseWithoutFixedFunction("matrixMode");
    glMatrixMode(mode);
    check("matrixMode");
}

void OpenGLFunctions::pushMatrix()
{
    refuseWithoutFixedFunction("pushMatrix");
    glPushMatrix();
    check("pushMatrix");
}

void OpenGLFunctions::loadIdentity()
{
    refuseWithoutFixedFunction("loadIdentity");
    glLoadIdentity();
    check("loadIdentity");
}

void OpenGLFunctions::ortho(GLfloat left, GLfloat right, GLfloat bottom, GLfloat top, GLfloat zNear, GLfloat zFar)
{
    refuseWithoutFixedFunction("ortho");
    // Multiplies the current matrix instead of replacing it, so calling this twice without
    // loadIdentity in between combines both projections.
    glOrtho(left, right, bottom, top, zNear, zFar);
    check("ortho");
}

void OpenGLFunctions::disable(GLenum cap)
{
    glDisable(cap);
    check("disable");
}

void OpenGLFunctions::enable(GLenum cap)
{
    glEnable(cap);
    check("enable");
}

void OpenGLFunctions::clearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    glClearColor(red, green, blue, alpha);
    check("clearColor");
}

void OpenGLFunctions::finish()
{
    // Blocks until the GL has completed the commands issued so far, whereas flush returns without
    // waiting for them.
    glFinish();
    check("finish");
}

void OpenGLFunctions::swapInterval(unsigned int, int interval)
{
    // The first argument is ignored, and the context takes the interval without a GL error check
    // here.
    m_context->setSwapInterval(static_cast<unsigned int>(interval));
}

void OpenGLFunctions::begin(GLenum mode)
{
    // No check follows, because glGetError is itself an error between glBegin and glEnd. In a core
    // context this and the vertex calls do nothing, and end then throws for the whole sequence.
    if (!m_coreProfile)
        glBegin(mode);
}

void OpenGLFunctions::end()
{
    refuseWithoutFixedFunction("end");
    glEnd();
    // The first point after begin where errors may be read, so a bad mode given to begin is
    // reported under the name end.
    check("end");
}

void OpenGLFunctions::flush()
{
    glFlush();
    check("flush");
}

void OpenGLFunctions::texCoord2f(GLfloat s, GLfloat t)
{
    // Applies to the vertices that follow, so it has to precede the vertex3f it belongs to.
    if (!m_coreProfile)
        glTexCoord2f(s, t);
}

void OpenGLFunctions::vertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (!m_coreProfile)
        glVertex3f(x, y, z);
}

void OpenGLFunctions::popMatrix()
{
    refuseWithoutFixedFunction("popMatrix");
    // Popping more often than pushing raises a stack underflow error, which check turns into an
    // exception.
    glPopMatrix();
    check("popMatrix");
}

void OpenGLFunctions::translatef(GLfloat x, GLfloat y, GLfloat z)
{
    refuseWithoutFixedFunction("translatef");
    glTranslatef(x, y, z);
    check("translatef");
}

void OpenGLFunctions::scale(GLfloat x, GLfloat y, GLfloat z)
{
    refuseWithoutFixedFunction("scale");
    glScalef(x, y, z);
    check("scale");
}

void OpenGLFunctions::getViewPort(GLint* viewport)
{
    // Writes x, y, width and height, so the array needs room for four values.
    glGetIntegerv(GL_VIEWPORT, viewport);
    check("getViewPort");
}

GLint OpenGLFunctions::getIntegerv(GLenum name)
{
    GLint value = 0;
    // There is room for one value, so ask for names that return a single integer; the viewport
    // with its four goes through getViewPort.
    glGetIntegerv(name, &value);
    check("getIntegerv");
    return value;
}

unsigned long long OpenGLFunctions::windowHandle()
{
    return m_context->windowHandle();
}

void OpenGLFunctions::bindContext()
{
    // GL calls act on the context current on the calling thread. The constructor ends with a
    // release, so callers bind for themselves before the first GL method.
    m_context->bind();
}

void OpenGLFunctions::releaseContext()
{
    m_context->release();
}

void OpenGLFunctions::swapBuffers(unsigned int n)
{
    m_context->swapBuffers(n);
}
