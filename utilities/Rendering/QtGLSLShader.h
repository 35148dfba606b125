#pragma once

#include "InterpolationMode.h"

#include <memory>
#include <string>

class QOpenGLContext;
class QOpenGLShaderProgram;

namespace Utilities {
namespace Rendering {

// One GLSL program, built for one interpolation mode. UI thread, with the context current.
class QtGLSLShader {
public:
    explicit QtGLSLShader(InterpolationMode mode);
    ~QtGLSLShader();
    QtGLSLShader(const QtGLSLShader&) = delete;
    QtGLSLShader& operator=(const QtGLSLShader&) = delete;

    InterpolationMode getInterpolationMode() const { return m_mode; }
    // Compiles both stages and links; throws Utilities::Exception "Failed to compile shader: "
    // + VERTEX, FRAGMENT or PROGRAM + " reason: " + the log.
    void load(const std::string& vertexSource, const std::string& fragmentSource, QOpenGLContext* context);
    // Binds the texture of that name on unit 0 and points the sampler there.
    void setParameter(const std::string& name, unsigned int texture, QOpenGLContext* context);
    void setParameter(const std::string& name, float value, QOpenGLContext* context);
    void activate(QOpenGLContext* context);
    void deactivate(QOpenGLContext* context);

private:
    InterpolationMode m_mode;
    std::unique_ptr<QOpenGLShaderProgram> m_program;
};

} // namespace Rendering
} // namespace Utilities
