#pragma once

#include "IGLContext.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <string>

// The frame layer's one door to OpenGL: every call is followed by one read of the error state,
// and an error becomes Utilities::Exception "OpenGLFunctions::<operation> - <code in hex>" (502
// for GL_INVALID_OPERATION). Entry points beyond OpenGL 1.1 are taken from the context once, at
// construction. On a core-profile context the fixed-function operations (matrixMode, pushMatrix,
// popMatrix, loadIdentity, ortho, translatef, scale, end) fail with the text of
// GL_INVALID_OPERATION without calling OpenGL; begin, texCoord2f and vertex3f do nothing and
// leave the report to end.
//
// Threads: the table is written only during construction, so one object may serve several
// threads; each brackets its calls with bindContext and releaseContext, and a context serves one
// thread at a time. Held by shared pointer; holds its context for its whole life.
class OpenGLFunctions {
public:
    // Throws "Invalid backend" for a null context, else what initializeFunctions throws.
    explicit OpenGLFunctions(std::shared_ptr<IGLContext> context);
    virtual ~OpenGLFunctions();
    OpenGLFunctions(const OpenGLFunctions&) = delete;
    OpenGLFunctions& operator=(const OpenGLFunctions&) = delete;

    // With a null entry these four do nothing.
    virtual void genFrameBuffers(GLsizei n, GLuint* framebuffers);
    virtual void bindFrameBuffer(GLenum target, GLuint framebuffer);
    virtual void framebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level);
    // Throws "Framebuffer extensions not loaded" with a null entry.
    virtual GLenum checkFramebufferStatus(GLenum target);
    virtual void deleteFrameBuffers(GLsizei n, GLuint* framebuffers);
    virtual void bindBuffer(GLenum target, GLuint buffer);
    virtual void bufferData(GLenum target, GLsizei size, const GLvoid* data, GLenum usage);
    virtual unsigned char* mapBuffer(GLenum target, GLenum access);
    virtual void unmapBuffer(GLenum target);
    virtual void genBuffer(GLsizei n, GLuint* buffers);
    virtual void deleteBuffers(GLsizei n, const GLuint* buffers);
    virtual void genVertexArrays(GLsizei n, GLuint* arrays);
    virtual void deleteVertexArrays(GLsizei n, GLuint* arrays);
    virtual void bindVertexArray(GLuint array);
    virtual void enableVertexAttribArray(GLuint index);
    virtual void vertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                     const GLvoid* pointer);
    // Throws "Context is not bound", calling nothing, when the calling thread has not bound.
    virtual void drawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices);
    virtual void genTextures(GLsizei n, GLuint* textures);
    virtual void bindTexture(GLenum target, GLuint texture);
    virtual void texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                            GLint border, GLenum format, GLenum type, const GLvoid* pixels);
    virtual void texSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,
                               GLenum format, GLenum type, const GLvoid* pixels);
    virtual void getTexImage(GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels);
    virtual void readPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                            GLvoid* pixels);
    virtual void pixelStorei(GLenum name, GLint param);
    virtual void texParameterf(GLenum target, GLenum name, GLfloat param);
    virtual void texParameteri(GLenum target, GLenum name, GLint param);
    virtual void deleteTextures(GLsizei n, GLuint* textures);
    virtual GLuint createShader(GLenum type);
    virtual void shaderSource(GLuint shader, GLsizei count, const GLchar** strings, const GLint* lengths);
    virtual void compileShader(GLuint shader);
    virtual void getShaderiv(GLuint shader, GLenum name, GLint* params);
    virtual void getShaderInfoLog(GLuint shader, GLsizei maxLength, GLsizei* length, GLchar* infoLog);
    virtual GLuint createProgram();
    virtual void attachShader(GLuint program, GLuint shader);
    virtual void linkProgram(GLuint program);
    virtual void getProgramiv(GLuint program, GLenum name, GLint* params);
    virtual void getProgramInfoLog(GLuint program, GLsizei maxLength, GLsizei* length, GLchar* infoLog);
    virtual void deleteShader(GLuint shader);
    virtual void useProgram(GLuint program);
    virtual void activateTexture(GLenum texture);
    virtual void uniform1i(GLint location, GLint value);
    virtual void uniform1f(GLint location, GLfloat value);
    virtual GLint getUniformLocation(GLuint program, const GLchar* name);
    virtual void setViewPort(GLint x, GLint y, GLsizei width, GLsizei height);
    virtual void clear(GLenum mask);
    virtual void matrixMode(GLenum mode);
    virtual void pushMatrix();
    virtual void loadIdentity();
    virtual void ortho(GLfloat left, GLfloat right, GLfloat bottom, GLfloat top, GLfloat zNear, GLfloat zFar);
    virtual void disable(GLenum cap);
    virtual void enable(GLenum cap);
    virtual void clearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
    virtual void finish();
    // The first argument is not used.
    virtual void swapInterval(unsigned int, int interval);
    virtual void begin(GLenum mode);
    virtual void end();
    virtual void flush();
    virtual void texCoord2f(GLfloat s, GLfloat t);
    virtual void vertex3f(GLfloat x, GLfloat y, GLfloat z);
    virtual void popMatrix();
    virtual void translatef(GLfloat x, GLfloat y, GLfloat z);
    virtual void scale(GLfloat x, GLfloat y, GLfloat z);
    // Four integers: x, y, width, height.
    virtual void getViewPort(GLint* viewport);
    virtual GLint getIntegerv(GLenum name);
    virtual unsigned long long windowHandle();
    virtual void bindContext();
    virtual void releaseContext();
    virtual void swapBuffers(unsigned int n);

    // Binds the context, loads the table and releases the context, also when it throws.
    void initializeFunctions();

private:
    using DrawElementsFn = void(APIENTRYP)(GLenum, GLsizei, GLenum, const void*);

    // Throws the operation's error text when OpenGL reports an error.
    static void check(const char* operation);
    // Throws the operation's GL_INVALID_OPERATION text on a core-profile context.
    void refuseWithoutFixedFunction(const char* operation) const;

    PFNGLBINDBUFFERARBPROC m_bindBuffer = nullptr;
    PFNGLBUFFERDATAARBPROC m_bufferData = nullptr;
    PFNGLMAPBUFFERARBPROC m_mapBuffer = nullptr;
    PFNGLUNMAPBUFFERARBPROC m_unmapBuffer = nullptr;
    PFNGLGENBUFFERSARBPROC m_genBuffers = nullptr;
    PFNGLDELETEBUFFERSARBPROC m_deleteBuffers = nullptr;
    PFNGLGENFRAMEBUFFERSPROC m_genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC m_deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC m_bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC m_framebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC m_checkFramebufferStatus = nullptr;
    PFNGLBINDVERTEXARRAYPROC m_bindVertexArray = nullptr;
    PFNGLGENVERTEXARRAYSPROC m_genVertexArrays = nullptr;
    PFNGLDELETEVERTEXARRAYSPROC m_deleteVertexArrays = nullptr;
    PFNGLVERTEXATTRIBPOINTERPROC m_vertexAttribPointer = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYPROC m_enableVertexAttribArray = nullptr;
    DrawElementsFn m_drawElements = nullptr;
    PFNGLCREATESHADERPROC m_createShader = nullptr;
    PFNGLSHADERSOURCEPROC m_shaderSource = nullptr;
    PFNGLCOMPILESHADERPROC m_compileShader = nullptr;
    PFNGLGETSHADERIVPROC m_getShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC m_getShaderInfoLog = nullptr;
    PFNGLCREATEPROGRAMPROC m_createProgram = nullptr;
    PFNGLATTACHSHADERPROC m_attachShader = nullptr;
    PFNGLLINKPROGRAMPROC m_linkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC m_getProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC m_getProgramInfoLog = nullptr;
    PFNGLDELETESHADERPROC m_deleteShader = nullptr;
    PFNGLUSEPROGRAMPROC m_useProgram = nullptr;
    PFNGLACTIVETEXTUREPROC m_activeTexture = nullptr;
    PFNGLUNIFORM1IPROC m_uniform1i = nullptr;
    PFNGLUNIFORM1FPROC m_uniform1f = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC m_getUniformLocation = nullptr;
    std::shared_ptr<IGLContext> m_context;
    bool m_coreProfile = false;
};

using OpenGLFunctionsPtr = std::shared_ptr<OpenGLFunctions>;
