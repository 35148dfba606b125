/*
 * Builds one shader program from vertex and fragment source and sets its uniforms. load has to
 * succeed before the other calls have an effect; until a program exists they return without doing
 * anything. Both setParameter forms leave the program bound, and deactivate releases it.
 */
#include "QtGLSLShader.h"

#include "GLErrors.h"
#include "utilities/Exception.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

namespace Utilities {
namespace Rendering {

QtGLSLShader::QtGLSLShader(InterpolationMode mode) : m_mode(mode) {}

QtGLSLShader::~QtGLSLShader() = default;

void QtGLSLShader::load(const std::string& vertexSource, const std::string& fragmentSource, QOpenGLContext*)
{
    // Replaces any program from an earlier load, so uniforms have to be set again afterwards.
    m_program = std::make_unique<QOpenGLShaderProgram>();
    // Throws with the program's log, so a failed stage ends load before the next one is tried.
    auto fail = [this](const char* stage) {
        throw Utilities::Exception(std::string("Failed to compile shader: ") + stage +
                                   " reason: " + m_program->log().toStdString());
    };
    if (!m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource.c_str()))
        fail("VERTEX");
    if (!m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource.c_str()))
        fail("FRAGMENT");
    if (!m_program->link())
        fail("PROGRAM");
}

void QtGLSLShader::setParameter(const std::string& name, unsigned int texture, QOpenGLContext* context)
{
    if (!m_program || !context)
        return;
    QOpenGLFunctions* gl = context->functions();
    // The uniform is written to the program currently in use, so binding must come first.
    m_program->bind();
    const int location = m_program->uniformLocation(name.c_str());
    // Unit 0 whatever the texture's name: names grow past the number of units a context has, and
    // a sampler pointed at a unit that does not exist reads nothing.
    gl->glActiveTexture(GL_TEXTURE0);
    // The texture stays bound to unit 0 for the draw that follows; another call with a different
    // texture replaces it.
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    m_program->setUniformValue(location, 0);
    checkGLErrors(gl, "QtGLSLShader::setParameter");
}

void QtGLSLShader::setParameter(const std::string& name, float value, QOpenGLContext*)
{
    if (!m_program)
        return;
    m_program->bind();
    m_program->setUniformValue(name.c_str(), value);
}

void QtGLSLShader::activate(QOpenGLContext*)
{
    if (m_program)
        m_program->bind();
}

void QtGLSLShader::deactivate(QOpenGLContext*)
{
    if (m_program)
        m_program->release();
}

} // namespace Rendering
} // namespace Utilities
