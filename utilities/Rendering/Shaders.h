#pragma once

// The GLSL 330 core sources of the renderer's programs. Every program takes the texture as
// "texture1" and its size in texels as "fWidth" and "fHeight"; vertex attribute 0 is the position,
// attribute 1 the texture coordinate.
namespace Utilities {
namespace Rendering {

extern const char* const g_BasicVertexShader;
extern const char* const g_BasicFragShader;
extern const char* const g_BiLinearFragShader;
extern const char* const g_SuperFragShader;
extern const char* const g_BiCubicTriangFragShader;
extern const char* const g_BiCubicBSplineFragShader;
extern const char* const g_BiCubicCatMullFragShader;
extern const char* const g_BiCubicBellFragShader;
extern const char* const g_LanzcosFragShader;

} // namespace Rendering
} // namespace Utilities
