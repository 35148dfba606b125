/*
 * Holds the GLSL text of one vertex shader and of the fragment shaders that resample a texture,
 * joined at compile time from shared macros. The vertex shader passes the texture coordinate on as
 * TexCoord, and each fragment shader turns it into one FragColor. The bilinear text and the kernel
 * texts find the texel from fWidth and fHeight, read its neighbours and blend them by the position
 * inside the texel. Those programs divide by the two uniforms, so both must hold the texture's
 * size before drawing; g_BasicFragShader and g_BiCubicCatMullFragShader do not read them.
 */
#include "Shaders.h"

namespace Utilities {
namespace Rendering {

// A macro rather than a string constant, because only adjacent literals are joined by the
// compiler. It has to open each fragment source, as GLSL allows nothing but comments and white
// space before #version, and the newline in the literal ends that directive. TexCoord must match
// the vertex shader's output in name and type or the program does not link. Where a body leaves
// fWidth and fHeight unread, glGetUniformLocation may give -1 for them, which glUniform1f ignores.
#define TELVANE_FRAGMENT_HEAD                                                                                          \
    "#version 330 core\n"                                                                                              \
    "in vec2 TexCoord;\n"                                                                                              \
    "out vec4 FragColor;\n"                                                                                            \
    "uniform sampler2D texture1;\n"                                                                                    \
    "uniform float fWidth;\n"                                                                                          \
    "uniform float fHeight;\n"

// The texel the coordinate falls in, its top-left corner in texture coordinates, and the
// position inside it.
#define TELVANE_TEXEL_BASE                                                                                             \
    "    vec2 size = vec2(fWidth, fHeight);\n"                                                                         \
    "    vec2 scaled = TexCoord * size;\n"                                                                             \
    "    vec2 base = vec2(ivec2(scaled)) / size;\n"                                                                    \
    "    float a = fract(scaled.x);\n"                                                                                 \
    "    float b = fract(scaled.y);\n"

// Four reads one texel apart, mixed along x by a and then along y by b. With fWidth 4 and
// TexCoord.x 0.4, scaled.x is 1.6, so base.x is 0.25 and a is 0.6: the row gives 0.4 of p00 plus
// 0.6 of p10. In the last column base.x plus a step is 1.0, where the texture's wrap mode decides
// what is read. The head is included here, while TELVANE_KERNEL_BODY leaves it out because K has
// to stand between the two.
#define TELVANE_BILINEAR_BODY                                                                                          \
    TELVANE_FRAGMENT_HEAD                                                                                              \
    "void main()\n"                                                                                                    \
    "{\n" TELVANE_TEXEL_BASE "    vec4 p00 = texture(texture1, base);\n"                                               \
    "    vec4 p10 = texture(texture1, base + vec2(1.0 / fWidth, 0.0));\n"                                              \
    "    vec4 p01 = texture(texture1, base + vec2(0.0, 1.0 / fHeight));\n"                                             \
    "    vec4 p11 = texture(texture1, base + vec2(1.0 / fWidth, 1.0 / fHeight));\n"                                    \
    "    FragColor = mix(mix(p00, p10, a), mix(p01, p11, a), b);\n"                                                    \
    "}\n"

// A separable 4 x 4 kernel around the texel; K is defined before the body.
#define TELVANE_KERNEL_BODY                                                                                            \
    "void main()\n"                                                                                                    \
    "{\n" TELVANE_TEXEL_BASE "    vec4 sum = vec4(0.0);\n"                                                             \
    "    float weights = 0.0;\n"                                                                                       \
    "    for (int m = -1; m <= 2; ++m) {\n"                                                                            \
    "        for (int n = -1; n <= 2; ++n) {\n"                                                                        \
    "            vec4 texel = texture(texture1, base + vec2(float(m) / fWidth, float(n) / fHeight));\n"                \
    "            float w = K(float(m) - a) * K(-(float(n) - b));\n"                                                    \
    "            sum += texel * w;\n"                                                                                  \
    "            weights += w;\n"                                                                                      \
    "        }\n"                                                                                                      \
    "    }\n"                                                                                                          \
    "    FragColor = sum / weights;\n"                                                                                 \
    "}\n"

// Positions go out unchanged with w = 1, so the vertices must already be in clip space, where -1
// to 1 spans the viewport on x and y. No matrix is applied: scaling or centring of the picture has
// to be in the vertex data.
const char* const g_BasicVertexShader = "#version 330 core\n"
                                        "layout(location = 0) in vec3 aPos;\n"
                                        "layout(location = 1) in vec2 aTexCoord;\n"
                                        "out vec2 TexCoord;\n"
                                        "void main()\n"
                                        "{\n"
                                        "    gl_Position = vec4(aPos, 1.0);\n"
                                        "    TexCoord = aTexCoord;\n"
                                        "}\n";

// One read at the interpolated coordinate. Whether an enlarged picture looks blocky or smooth is
// decided by the texture's own filter setting, not by this text.
const char* const g_BasicFragShader = TELVANE_FRAGMENT_HEAD "void main()\n"
                                                            "{\n"
                                                            "    FragColor = texture(texture1, TexCoord);\n"
                                                            "}\n";

// This and the next two names have the same bilinear text, so an edit to TELVANE_BILINEAR_BODY
// changes what all three draw.
const char* const g_BiLinearFragShader = TELVANE_BILINEAR_BODY;
const char* const g_SuperFragShader = TELVANE_BILINEAR_BODY;
const char* const g_LanzcosFragShader = TELVANE_BILINEAR_BODY;

// A triangle falling from 1 at the centre to 0 at a distance of 2; the body calls K with values
// from -2 to 2, so no weight is negative. At a = 0 the four weights of an axis are 0.5, 1, 0.5 and
// 0, which add up to 2, and only the division by the summed weights keeps the brightness. K comes
// before the body because GLSL needs a function declared before its call.
const char* const g_BiCubicTriangFragShader = TELVANE_FRAGMENT_HEAD "float K(float t)\n"
                                                                    "{\n"
                                                                    "    float s = t / 2.0;\n"
                                                                    "    return s <= 0.0 ? s + 1.0 : 1.0 - s;\n"
                                                                    "}\n" TELVANE_KERNEL_BODY;

// Two cubic pieces that meet at distance 1 with the value 1/6 and reach 0 at distance 2. The taps
// run from -1 to 2 less a fraction below 1, so their distances stay within those two pieces. At a
// = 0 the weights are 1/6, 2/3, 1/6 and 0: the neighbours still supply a third of the result along
// each axis, which softens the picture even without scaling.
const char* const g_BiCubicBSplineFragShader =
    TELVANE_FRAGMENT_HEAD "float K(float t)\n"
                          "{\n"
                          "    float f = abs(t);\n"
                          "    if (f <= 1.0)\n"
                          "        return 2.0 / 3.0 + 0.5 * f * f * f - f * f;\n"
                          "    if (f <= 2.0)\n"
                          "        return (2.0 - f) * (2.0 - f) * (2.0 - f) / 6.0;\n"
                          "    return 1.0;\n"
                          "}\n" TELVANE_KERNEL_BODY;

const char* const g_BiCubicBellFragShader = TELVANE_FRAGMENT_HEAD "float K(float t)\n"
                                                                  "{\n"
                                                                  "    float s = 0.75 * t;\n"
                                                                  "    if (s >= -1.5 && s <= -0.5)\n"
                                                                  "        return 0.5 * (s + 1.5) * (s + 1.5);\n"
                                                                  "    if (s > -0.5 && s <= 0.5)\n"
                                                                  "        return 0.75 - s * s;\n"
                                                                  "    if (s > 0.5 && s <= 1.5)\n"
                                                                  "        return 0.5 * (s - 1.5) * (s - 1.5);\n"
                                                                  "    return 0.0;\n"
                                                                  "}\n" TELVANE_KERNEL_BODY;

// Nine linear reads in place of sixteen: the middle pair of taps of each axis is merged into one
// read placed between them by their weights.
const char* const g_BiCubicCatMullFragShader =
    TELVANE_FRAGMENT_HEAD "void main()\n"
                          "{\n"
                          "    vec2 size = vec2(textureSize(texture1, 0));\n"
                          "    vec2 p = TexCoord * size;\n"
                          "    vec2 c = floor(p - 0.5) + 0.5;\n"
                          "    vec2 f = p - c;\n"
                          "    vec2 w0 = f * (-0.5 + f * (1.0 - 0.5 * f));\n"
                          "    vec2 w1 = 1.0 + f * f * (-2.5 + 1.5 * f);\n"
                          "    vec2 w2 = f * (0.5 + f * (2.0 - 1.5 * f));\n"
                          "    vec2 w3 = f * f * (-0.5 + 0.5 * f);\n"
                          "    vec2 w12 = w1 + w2;\n"
                          "    vec2 t0 = (c - 1.0) / size;\n"
                          "    vec2 t12 = (c + w2 / w12) / size;\n"
                          "    vec2 t3 = (c + 2.0) / size;\n"
                          "    vec4 result = vec4(0.0);\n"
                          "    result += texture(texture1, vec2(t0.x, t0.y), 0.0) * w0.x * w0.y;\n"
                          "    result += texture(texture1, vec2(t12.x, t0.y), 0.0) * w12.x * w0.y;\n"
                          "    result += texture(texture1, vec2(t3.x, t0.y), 0.0) * w3.x * w0.y;\n"
                          "    result += texture(texture1, vec2(t0.x, t12.y), 0.0) * w0.x * w12.y;\n"
                          "    result += texture(texture1, vec2(t12.x, t12.y), 0.0) * w12.x * w12.y;\n"
                          "    result += texture(texture1, vec2(t3.x, t12.y), 0.0) * w3.x * w12.y;\n"
                          "    result += texture(texture1, vec2(t0.x, t3.y), 0.0) * w0.x * w3.y;\n"
                          "    result += texture(texture1, vec2(t12.x, t3.y), 0.0) * w12.x * w3.y;\n"
                          "    result += texture(texture1, vec2(t3.x, t3.y), 0.0) * w3.x * w3.y;\n"
                          "    FragColor = result;\n"
                          "}\n";

} // namespace Rendering
} // namespace Utilities
