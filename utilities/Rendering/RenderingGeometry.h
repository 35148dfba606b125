#pragma once

#include "utilities/Geometry/Geometry.h"
#include "utilities/Rendering/Quad.h"
#include "utilities/Rendering/ScaleMode.h"
#include "utilities/Rendering/Surfaces/SurfaceAttributes.h"

// Where and how large a surface is drawn in a session's view. C is the content size (the primary
// surface's), V the view size, m the scale mode, f the scale factor and A the surface's attributes.
// In ScaleToWindow and AspectScaleToWindow a factor below 1 shrinks the result further and a factor
// of 1 or more has no effect. The functions are pure and safe on any thread.
//
// A content or view size with a zero component has no aspect ratio: fitting into or out of it gives
// a zero size, and every ratio that would divide by such a component is taken as 0, so the results
// stay finite (an empty or degenerate quad rather than infinities the renderer would draw).
namespace Utilities {
namespace Rendering {

using SizeF = Utilities::Geometry::SizeT<float>;
using PointF = Utilities::Geometry::PointT<float>;

// The largest size of C's aspect ratio that fits V when m is AspectScaleToWindow, else V.
SizeF getScaledViewPort(ScaleMode m, const SizeF& content, const SizeF& view);

// True when the factor is not 1, or when a window-fitting mode changes the content's size.
bool isViewportScaled(ScaleMode m, float f, const SizeF& content, const SizeF& view);

// True when drawing the surface needs an interpolating scaler; never for a FillView surface.
bool isScalerNeeded(const SurfaceAttributes& a, ScaleMode m, float f, const SizeF& content, const SizeF& view);

// The surface's origin before scaling, from its placement.
PointF getSurfaceLocation(const SurfaceAttributes& a, const SizeF& content, const SizeF& view);

// The centring offset of the content as fractions of V, for surfaces that follow the view's scaling
// in AspectScaleToWindow; (0, 0) otherwise.
SizeF getAspectOffset(ScaleMode m, const SurfaceAttributes& a, const SizeF& content, const SizeF& view);

// The surface's size in view pixels.
SizeF getSurfaceSize(ScaleMode m, float f, const SurfaceAttributes& a, const SizeF& content, const SizeF& view);

// P moved by the whole-pixel centring offset of content smaller than the view.
PointF translateToScaledFramebuffer(const PointF& p, const SizeF& content, const SizeF& view);

// The surface's origin in view pixels, after scaling and centring.
PointF getAdjustedSurfaceLocation(ScaleMode m, float f, const SurfaceAttributes& a, const SizeF& content,
                                  const SizeF& view);

// The rectangle in view pixels the surface is drawn into.
Quad getSurfaceQuad(ScaleMode m, float f, const SurfaceAttributes& a, const SizeF& content, const SizeF& view);

// Each corner minus the origin, divided by the scale, component by component (0 where a scale
// component is 0).
Quad normalize(const Quad& q, const SizeF& origin, const SizeF& scale);

// Both corners moved by p.
Quad moveQuad(const Quad& q, const PointF& p);

} // namespace Rendering
} // namespace Utilities
