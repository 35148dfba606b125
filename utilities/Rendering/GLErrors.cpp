#include "GLErrors.h"

#include "utilities/Log/LogStream.h"

#include <QOpenGLFunctions>

#include <cstdio>

namespace Utilities {
namespace Rendering {

bool checkGLErrors(QOpenGLFunctions* gl, const char* step)
{
    bool clean = true;
    // A lost context keeps reporting; a bounded loop keeps a paint from spinning on it.
    for (int i = 0; i < 8; ++i) {
        const GLenum error = gl->glGetError();
        if (error == GL_NO_ERROR)
            break;
        clean = false;
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned int>(error));
        LOG_WARN("OpenGL error " << code << " after " << step);
    }
    return clean;
}

} // namespace Rendering
} // namespace Utilities
