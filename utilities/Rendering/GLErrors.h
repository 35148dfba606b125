#pragma once

class QOpenGLFunctions;

namespace Utilities {
namespace Rendering {

// Reads every pending OpenGL error and logs each at WARN with the step that raised it; true when
// there was none. Drawing goes on either way.
bool checkGLErrors(QOpenGLFunctions* gl, const char* step);

} // namespace Rendering
} // namespace Utilities
