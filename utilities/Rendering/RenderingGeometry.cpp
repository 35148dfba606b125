/*
 * Computes where a surface lands in a view and how large it is there, from the scale mode, factor,
 * surface attributes and the content and view sizes. getSurfaceQuad joins the two halves:
 * getAdjustedSurfaceLocation places the origin, scales it and centres the picture, and
 * getSurfaceSize scales the extent. Both must use the same fitted content size and the same rule
 * for the factor, or a surface would drift away from the content it belongs to. No state is kept
 * between calls.
 */
#include "utilities/Rendering/RenderingGeometry.h"

#include <cmath>

namespace Utilities {
namespace Rendering {

namespace {

// Sizes of zero width or height carry no aspect ratio; every division by one of their components
// goes through here so degenerate input yields 0 rather than an infinity or NaN.
float ratio(float numerator, float denominator)
{
    return denominator == 0.0f ? 0.0f : numerator / denominator;
}

SizeF fit(const SizeF& content, const SizeF& view)
{
    // Returns before the divisions below, each of which needs a non-zero divisor.
    if (content.width == 0.0f || content.height == 0.0f || view.width == 0.0f || view.height == 0.0f) {
        return SizeF{0.0f, 0.0f};
    }
    const float contentRatio = content.width / content.height;
    const float viewRatio = view.width / view.height;
    // The relatively wider side decides which view dimension is filled. Content of 1920x1080 in a
    // 1000x1000 view fills the width and gives 1000x562.5; content of 1000x1000 in a 1920x1080
    // view fills the height and gives 1080x1080.
    if (contentRatio > viewRatio) {
        return SizeF{view.width, view.width / contentRatio};
    }
    return SizeF{view.height * contentRatio, view.height};
}

// The size the content is scaled to in the window-fitting modes, before the factor is applied.
SizeF fittedContent(ScaleMode m, const SizeF& content, const SizeF& view)
{
    return m == AspectScaleToWindow ? fit(content, view) : view;
}

bool followsViewScaling(SurfaceScaling k)
{
    return k == ScaledWithView || k == NativeAtScaledPosition;
}

} // namespace

SizeF getScaledViewPort(ScaleMode m, const SizeF& content, const SizeF& view)
{
    return m == AspectScaleToWindow ? fit(content, view) : view;
}

bool isViewportScaled(ScaleMode m, float f, const SizeF& content, const SizeF& view)
{
    if (f != 1.0f) {
        return true;
    }
    // With a factor of 1, ScaleFactor leaves the content at its own size, so only the
    // window-fitting modes need the comparison.
    return m != ScaleFactor && getScaledViewPort(m, content, view) != content;
}

bool isScalerNeeded(const SurfaceAttributes& a, ScaleMode m, float f, const SizeF& content, const SizeF& view)
{
    if (a.scaling == FillView) {
        return false;
    }
    return isViewportScaled(m, f, content, view);
}

PointF getSurfaceLocation(const SurfaceAttributes& a, const SizeF& content, const SizeF& view)
{
    // The attribute sizes are unsigned: convert before subtracting so a surface larger than the
    // content or view gets a negative origin, not a wrapped one.
    const float width = static_cast<float>(a.width);
    const float height = static_cast<float>(a.height);
    // For 800x600 content, a 1000x100 surface with CenterOnSurface starts at (-100, 250).
    // Placements other than the two centring ones use the attributes' own position.
    switch (a.placement) {
    case CenterOnSurface:
        return PointF{(content.width - width) * 0.5f, (content.height - height) * 0.5f};
    case CenterInView:
        return PointF{(view.width - width) * 0.5f, (view.height - height) * 0.5f};
    default:
        return PointF{static_cast<float>(a.x), static_cast<float>(a.y)};
    }
}

SizeF getAspectOffset(ScaleMode m, const SurfaceAttributes& a, const SizeF& content, const SizeF& view)
{
    if (m != AspectScaleToWindow || !followsViewScaling(a.scaling)) {
        return SizeF{0.0f, 0.0f};
    }
    // Content 800 wide in a view 1000 wide gives 100 / 1000 = 0.1; content wider than the view
    // gives a negative fraction.
    return SizeF{ratio((view.width - content.width) * 0.5f, view.width),
                 ratio((view.height - content.height) * 0.5f, view.height)};
}

SizeF getSurfaceSize(ScaleMode m, float f, const SurfaceAttributes& a, const SizeF& content, const SizeF& view)
{
    const float width = static_cast<float>(a.width);
    const float height = static_cast<float>(a.height);
    if (a.scaling == FillView) {
        return view;
    }
    // NativeAtScaledPosition ends here as well: its origin follows the scaling in
    // getAdjustedSurfaceLocation, but its size stays in unscaled pixels.
    if (a.scaling != ScaledWithView) {
        return SizeF{width, height};
    }
    if (m == ScaleFactor) {
        return SizeF{width * f, height * f};
    }
    const SizeF fitted = fittedContent(m, content, view);
    // The surface keeps its share of the content. In a window stretched from 800x600 to 1600x900,
    // a 100x60 surface becomes 200x90, and a factor of 0.5 then makes it 100x45.
    SizeF size{ratio(width, content.width) * fitted.width, ratio(height, content.height) * fitted.height};
    if (f < 1.0f) {
        size.width *= f;
        size.height *= f;
    }
    return size;
}

PointF translateToScaledFramebuffer(const PointF& p, const SizeF& content, const SizeF& view)
{
    PointF result = p;
    // Each axis is handled alone, and content at least as large as the view is not shifted on that
    // axis. Rounding down keeps the shift on whole pixels: 800 in 1001 moves by 100, not 100.5.
    if (view.width > content.width) {
        result.x += std::floor((view.width - content.width) * 0.5f);
    }
    if (view.height > content.height) {
        result.y += std::floor((view.height - content.height) * 0.5f);
    }
    return result;
}

PointF getAdjustedSurfaceLocation(ScaleMode m, float f, const SurfaceAttributes& a, const SizeF& content,
                                  const SizeF& view)
{
    const PointF origin = getSurfaceLocation(a, content, view);
    // These surfaces do not follow the content's scaling, so neither the factor nor the centring
    // offset applies to their origin.
    if (a.scaling == NativeSize || a.scaling == FillView) {
        return origin;
    }
    // The factor scales the origin and the content alike before centring. With 800x600 content,
    // factor 2 and a 2000x1000 view, origin (10, 10) becomes (20, 20) and then (220, 20), since
    // the scaled height of 1200 exceeds the view.
    if (m == ScaleFactor) {
        const SizeF scaled{content.width * f, content.height * f};
        return translateToScaledFramebuffer(PointF{origin.x * f, origin.y * f}, scaled, view);
    }
    SizeF fitted = fittedContent(m, content, view);
    PointF location{ratio(origin.x, content.width) * fitted.width, ratio(origin.y, content.height) * fitted.height};
    // The fitted size shrinks along with the location so that centring uses the picture's final
    // size. For 800x600 content in a 1600x1200 view with ScaleToWindow and factor 0.5, the picture
    // is 800x600 and origin (0, 0) lands at (400, 300).
    if (f < 1.0f) {
        location.x *= f;
        location.y *= f;
        fitted.width *= f;
        fitted.height *= f;
    }
    return translateToScaledFramebuffer(location, fitted, view);
}

Quad getSurfaceQuad(ScaleMode m, float f, const SurfaceAttributes& a, const SizeF& content, const SizeF& view)
{
    const PointF location = getAdjustedSurfaceLocation(m, f, a, content, view);
    const SizeF size = getSurfaceSize(m, f, a, content, view);
    return Quad{location.x, location.y, location.x + size.width, location.y + size.height};
}

// The origin is a point carried in a SizeF, its width being x and its height y. Edges at 100 and
// 300 with origin 100 and scale 400 become 0 and 0.5.
Quad normalize(const Quad& q, const SizeF& origin, const SizeF& scale)
{
    return Quad{ratio(q.x0 - origin.width, scale.width), ratio(q.y0 - origin.height, scale.height),
                ratio(q.x1 - origin.width, scale.width), ratio(q.y1 - origin.height, scale.height)};
}

Quad moveQuad(const Quad& q, const PointF& p)
{
    return Quad{q.x0 + p.x, q.y0 + p.y, q.x1 + p.x, q.y1 + p.y};
}

} // namespace Rendering
} // namespace Utilities
