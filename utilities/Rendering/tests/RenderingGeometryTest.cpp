#include "utilities/Rendering/RenderingGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace Utilities {
namespace Rendering {

// Printers so a failing table row shows the values, not bytes.
inline std::ostream& operator<<(std::ostream& os, const Quad& q)
{
    return os << "(" << q.x0 << ", " << q.y0 << ", " << q.x1 << ", " << q.y1 << ")";
}

} // namespace Rendering

namespace Geometry {
template <typename T> std::ostream& operator<<(std::ostream& os, const SizeT<T>& s)
{
    return os << s.width << " x " << s.height;
}
template <typename T> std::ostream& operator<<(std::ostream& os, const PointT<T>& p)
{
    return os << "(" << p.x << ", " << p.y << ")";
}
} // namespace Geometry
} // namespace Utilities

namespace {

using namespace Utilities::Rendering;

SurfaceAttributes surface(uint32_t width, uint32_t height, SurfaceScaling scaling = ScaledWithView,
                          SurfacePlacement placement = AtPosition, int32_t x = 0, int32_t y = 0)
{
    SurfaceAttributes a;
    a.width = width;
    a.height = height;
    a.scaling = scaling;
    a.placement = placement;
    a.x = x;
    a.y = y;
    return a;
}

struct QuadCase {
    const char* name;
    ScaleMode mode;
    float factor;
    SurfaceAttributes attributes;
    SizeF content;
    SizeF view;
    Quad expected;
};

class SurfaceQuad : public ::testing::TestWithParam<QuadCase> {};

TEST_P(SurfaceQuad, MatchesTable)
{
    const QuadCase& c = GetParam();
    EXPECT_EQ(getSurfaceQuad(c.mode, c.factor, c.attributes, c.content, c.view), c.expected);
}

// Values are exact in binary floating point, so the rows compare with ==.
INSTANTIATE_TEST_SUITE_P(
    Geometry, SurfaceQuad,
    ::testing::Values(
        // Fitting a wide picture into a square view: full width, centred vertically on a whole pixel
        // offset while the size keeps its fraction.
        QuadCase{"AspectFitWideIntoSquare",
                 AspectScaleToWindow,
                 1.0f,
                 surface(1920, 1080),
                 {1920, 1080},
                 {1000, 1000},
                 {0, 218, 1000, 780.5f}},
        QuadCase{"AspectFitTallIntoWide",
                 AspectScaleToWindow,
                 1.0f,
                 surface(1000, 2000),
                 {1000, 2000},
                 {1000, 500},
                 {375, 0, 625, 500}},
        QuadCase{"AspectFitHalfFactorShrinksAndCentres",
                 AspectScaleToWindow,
                 0.5f,
                 surface(1920, 1080),
                 {1920, 1080},
                 {1000, 1000},
                 {250, 359, 750, 640.25f}},
        QuadCase{"AspectFitFactorAboveOneIgnored",
                 AspectScaleToWindow,
                 3.0f,
                 surface(1920, 1080),
                 {1920, 1080},
                 {1000, 1000},
                 {0, 218, 1000, 780.5f}},
        QuadCase{"FactorHalfCentresInEqualView",
                 ScaleFactor,
                 0.5f,
                 surface(1000, 800),
                 {1000, 800},
                 {1000, 800},
                 {250, 200, 750, 600}},
        QuadCase{
            "FactorOneUnscaled", ScaleFactor, 1.0f, surface(1000, 800), {1000, 800}, {1000, 800}, {0, 0, 1000, 800}},
        // Larger than the view: no centring, the picture runs off the right and bottom edges.
        QuadCase{"FactorTwoOverflowsView",
                 ScaleFactor,
                 2.0f,
                 surface(1000, 800),
                 {1000, 800},
                 {1000, 800},
                 {0, 0, 2000, 1600}},
        QuadCase{"FactorOneSmallContentCentredOnWholePixel",
                 ScaleFactor,
                 1.0f,
                 surface(101, 51),
                 {101, 51},
                 {200, 100},
                 {49, 24, 150, 75}},
        QuadCase{"StretchFillsViewFactorTwoIgnored",
                 ScaleToWindow,
                 2.0f,
                 surface(1920, 1080),
                 {1920, 1080},
                 {1000, 1000},
                 {0, 0, 1000, 1000}},
        QuadCase{"StretchHalfFactor",
                 ScaleToWindow,
                 0.5f,
                 surface(1920, 1080),
                 {1920, 1080},
                 {1000, 1000},
                 {250, 250, 750, 750}},
        // An overlay at (100, 50) on the content follows the content's stretch.
        QuadCase{"StretchOffsetOverlayFollowsContent",
                 ScaleToWindow,
                 1.0f,
                 surface(200, 100, ScaledWithView, AtPosition, 100, 50),
                 {1000, 500},
                 {2000, 1000},
                 {200, 100, 600, 300}},
        QuadCase{"FactorOffsetOverlayScaledAndCentred",
                 ScaleFactor,
                 0.5f,
                 surface(200, 100, ScaledWithView, AtPosition, 100, 50),
                 {1000, 800},
                 {1000, 800},
                 {300, 225, 400, 275}},
        QuadCase{"NativeSizeKeepsOwnSizeAndPlace",
                 AspectScaleToWindow,
                 0.5f,
                 surface(64, 32, NativeSize, AtPosition, 10, 20),
                 {1920, 1080},
                 {1000, 1000},
                 {10, 20, 74, 52}},
        QuadCase{"NativeAtScaledPositionMovesOnly",
                 AspectScaleToWindow,
                 1.0f,
                 surface(64, 32, NativeAtScaledPosition, AtPosition, 960, 540),
                 {1920, 1080},
                 {1000, 1000},
                 {500, 499.25f, 564, 531.25f}},
        QuadCase{"FillViewAlwaysWholeView",
                 ScaleFactor,
                 0.5f,
                 surface(10, 10, FillView, AtPosition, 30, 40),
                 {1920, 1080},
                 {800, 600},
                 {30, 40, 830, 640}},
        QuadCase{"FillViewCentredInViewStartsAtNegativeHalf",
                 ScaleToWindow,
                 1.0f,
                 surface(1000, 800, FillView, CenterInView),
                 {640, 480},
                 {800, 600},
                 {-100, -100, 700, 500}},
        QuadCase{"CenterInViewNativeSize",
                 ScaleFactor,
                 1.0f,
                 surface(200, 100, NativeSize, CenterInView),
                 {1920, 1080},
                 {1000, 800},
                 {400, 350, 600, 450}},
        QuadCase{"CenterOnSurfaceScaledWithStretch",
                 ScaleToWindow,
                 1.0f,
                 surface(200, 100, ScaledWithView, CenterOnSurface),
                 {1000, 500},
                 {2000, 1000},
                 {800, 400, 1200, 600}},
        // Degenerate sizes give a finite (empty) quad, never infinities.
        QuadCase{"ZeroContentStretch", ScaleToWindow, 1.0f, surface(0, 0), {0, 0}, {800, 600}, {0, 0, 0, 0}},
        QuadCase{"ZeroViewAspect", AspectScaleToWindow, 1.0f, surface(1920, 1080), {1920, 1080}, {0, 0}, {0, 0, 0, 0}},
        QuadCase{"ZeroContentHeightAspect",
                 AspectScaleToWindow,
                 1.0f,
                 surface(100, 0),
                 {100, 0},
                 {800, 600},
                 {400, 300, 400, 300}}),
    [](const ::testing::TestParamInfo<QuadCase>& info) { return std::string(info.param.name); });

struct ScalingCase {
    const char* name;
    SurfaceScaling scaling;
    ScaleMode mode;
    float factor;
    SizeF content;
    SizeF view;
    bool viewportScaled;
    bool scalerNeeded;
};

class Scaling : public ::testing::TestWithParam<ScalingCase> {};

TEST_P(Scaling, ViewportAndScalerDecisions)
{
    const ScalingCase& c = GetParam();
    const SurfaceAttributes a =
        surface(static_cast<uint32_t>(c.content.width), static_cast<uint32_t>(c.content.height), c.scaling);
    EXPECT_EQ(isViewportScaled(c.mode, c.factor, c.content, c.view), c.viewportScaled);
    EXPECT_EQ(isScalerNeeded(a, c.mode, c.factor, c.content, c.view), c.scalerNeeded);
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, Scaling,
    ::testing::Values(
        ScalingCase{"FactorOneEqualView", ScaledWithView, ScaleFactor, 1.0f, {1000, 800}, {1000, 800}, false, false},
        // In factor mode the view's size never matters, only the factor.
        ScalingCase{"FactorOneLargerView", ScaledWithView, ScaleFactor, 1.0f, {1000, 800}, {3000, 900}, false, false},
        ScalingCase{"FactorNotOne", ScaledWithView, ScaleFactor, 0.75f, {1000, 800}, {1000, 800}, true, true},
        ScalingCase{"StretchEqualView", ScaledWithView, ScaleToWindow, 1.0f, {1000, 800}, {1000, 800}, false, false},
        ScalingCase{"StretchOtherView", ScaledWithView, ScaleToWindow, 1.0f, {1000, 800}, {1000, 801}, true, true},
        // Same aspect ratio and size: fitting changes nothing.
        ScalingCase{
            "AspectEqualView", ScaledWithView, AspectScaleToWindow, 1.0f, {1000, 800}, {1000, 800}, false, false},
        ScalingCase{
            "AspectLargerView", ScaledWithView, AspectScaleToWindow, 1.0f, {1000, 800}, {2000, 1600}, true, true},
        ScalingCase{"NativeSizeStillScaledWhenViewIs", NativeSize, ScaleFactor, 2.0f, {100, 80}, {100, 80}, true, true},
        ScalingCase{"FillViewNeverFactor", FillView, ScaleFactor, 0.5f, {1000, 800}, {1000, 800}, true, false},
        ScalingCase{"FillViewNeverStretch", FillView, ScaleToWindow, 1.0f, {1000, 800}, {500, 500}, true, false},
        ScalingCase{"FillViewNeverAspect", FillView, AspectScaleToWindow, 1.0f, {1000, 800}, {500, 500}, true, false}),
    [](const ::testing::TestParamInfo<ScalingCase>& info) { return std::string(info.param.name); });

TEST(RenderingGeometry, SurfaceLocationFollowsPlacement)
{
    const SizeF content{1920, 1080};
    const SizeF view{1000, 800};
    EXPECT_EQ(getSurfaceLocation(surface(200, 100, NativeSize, CenterInView), content, view), (PointF{400, 350}));
    EXPECT_EQ(getSurfaceLocation(surface(200, 100, NativeSize, CenterOnSurface), content, view), (PointF{860, 490}));
    EXPECT_EQ(getSurfaceLocation(surface(200, 100, NativeSize, AtPosition, -5, 7), content, view), (PointF{-5, 7}));
    // A surface larger than the view gets a negative origin rather than a wrapped unsigned one.
    EXPECT_EQ(getSurfaceLocation(surface(1200, 900, NativeSize, CenterInView), content, view), (PointF{-100, -50}));
    // An unknown placement value from a bad caller falls back to the stored position.
    EXPECT_EQ(getSurfaceLocation(surface(1, 1, NativeSize, static_cast<SurfacePlacement>(9), 3, 4), content, view),
              (PointF{3, 4}));
}

TEST(RenderingGeometry, ScaledViewPortFitsOnlyInAspectMode)
{
    const SizeF content{1920, 1080};
    const SizeF view{1000, 1000};
    EXPECT_EQ(getScaledViewPort(AspectScaleToWindow, content, view), (SizeF{1000, 562.5f}));
    EXPECT_EQ(getScaledViewPort(ScaleToWindow, content, view), view);
    EXPECT_EQ(getScaledViewPort(ScaleFactor, content, view), view);
}

TEST(RenderingGeometry, AspectOffsetOnlyForSurfacesFollowingTheView)
{
    const SizeF content{600, 400};
    const SizeF view{1000, 800};
    EXPECT_EQ(getAspectOffset(AspectScaleToWindow, surface(1, 1, ScaledWithView), content, view), (SizeF{0.2f, 0.25f}));
    EXPECT_EQ(getAspectOffset(AspectScaleToWindow, surface(1, 1, NativeAtScaledPosition), content, view),
              (SizeF{0.2f, 0.25f}));
    EXPECT_EQ(getAspectOffset(AspectScaleToWindow, surface(1, 1, NativeSize), content, view), (SizeF{0, 0}));
    EXPECT_EQ(getAspectOffset(AspectScaleToWindow, surface(1, 1, FillView), content, view), (SizeF{0, 0}));
    EXPECT_EQ(getAspectOffset(ScaleToWindow, surface(1, 1, ScaledWithView), content, view), (SizeF{0, 0}));
    EXPECT_EQ(getAspectOffset(AspectScaleToWindow, surface(1, 1), content, SizeF{0, 0}), (SizeF{0, 0}));
}

TEST(RenderingGeometry, TranslateCentresOnlyAlongLargerAxes)
{
    EXPECT_EQ(translateToScaledFramebuffer(PointF{1, 2}, SizeF{100, 100}, SizeF{201, 50}), (PointF{51, 2}));
    EXPECT_EQ(translateToScaledFramebuffer(PointF{1, 2}, SizeF{100, 100}, SizeF{50, 103}), (PointF{1, 3}));
}

TEST(RenderingGeometry, NormalizeAndMove)
{
    const Quad q{100, 50, 300, 250};
    EXPECT_EQ(normalize(q, SizeF{100, 50}, SizeF{400, 200}), (Quad{0, 0, 0.5f, 1}));
    EXPECT_EQ(moveQuad(q, PointF{-100, 25}), (Quad{0, 75, 200, 275}));
    // Moving and normalising undo each other for a quad's own corner and size.
    const Quad unit = normalize(moveQuad(q, PointF{-q.x0, -q.y0}), SizeF{0, 0}, SizeF{q.width(), q.height()});
    EXPECT_EQ(unit, (Quad{0, 0, 1, 1}));
    const Quad degenerate = normalize(q, SizeF{0, 0}, SizeF{0, 0});
    EXPECT_TRUE(std::isfinite(degenerate.x0) && std::isfinite(degenerate.y1));
}

} // namespace
