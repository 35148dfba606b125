#pragma once

namespace Utilities {
namespace Rendering {

// Renderer kinds, compared as integers; only the OpenGL renderer is built on this platform.
enum RendererTypes : int { OpenGLRendererType = 4 };

} // namespace Rendering
} // namespace Utilities
