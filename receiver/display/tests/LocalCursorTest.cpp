// The local cursor against a renderer without a screen: shapes composed over the remote picture
// read back from the view's pointer and from the overlays, the virtual cursor switched on and
// off, and shapes a sender must not be able to make the display use.
#include "receiver/display/LocalCursor.h"
#include "receiver/display/CursorViewOverlay.h"
#include "receiver/display/VirtualCursorOverlay.h"
#include "receiver/display/testing/FakeRenderer.h"
#include "receiver/display/testing/FakeStateComponents.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Rendering/Surfaces/VideoFrameResource.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstring>

using namespace Receiver;
using Utilities::Geometry::PointT;
using Utilities::Geometry::RectangleT;

namespace {

// Large enough to hold the cursor's image at each position the composition cases use. The expected
// values come from the formula below, which would give numbers even for places the frame does not
// have.
constexpr int kPictureWidth = 64, kPictureHeight = 48;

// The column sets the red byte and the row the green one. Both factors are odd, so no two pixels
// of a 64 x 48 picture are equal and an image taken one pixel off is noticed. Pixel (3, 2) with
// salt 0 has red 21 and green 26: 0xFF151A5A. The salt shifts red alone.
std::uint32_t picturePixel(int x, int y, std::uint32_t salt)
{
    return 0xFF000000u | ((static_cast<std::uint32_t>(x) * 7u + salt) & 0xFFu) << 16 |
           ((static_cast<std::uint32_t>(y) * 13u) & 0xFFu) << 8 | 0x5Au;
}

IVideoFramePtr pictureFrame(std::uint32_t salt)
{
    IVideoFramePtr frame = MediaFactory::createMedia(
        MediaId::RawMedia,
        createFrameInfo(kPictureWidth, kPictureHeight,
                        MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia)),
        nullptr);
    VideoFrameAccessor access(frame.get(), MapMode::Write, true);
    FrameData& data = access.writable();
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            // Rows are found through bytesPerLine because a frame may pad them. The copy avoids
            // writing a 32-bit value through a byte pointer.
            const std::uint32_t value = picturePixel(x, y, salt);
            std::memcpy(data.bits() + y * data.bytesPerLine() + 4 * x, &value, 4);
        }
    return frame;
}

// Reads with the same row arithmetic as the writer above, so a value put in by pictureFrame can be
// compared directly with picturePixel.
std::uint32_t surfacePixel(const Utilities::Rendering::IRenderResourcePtr& surface, int x, int y)
{
    VideoFrameAccessor access(surface->getFrame().get(), MapMode::Read, true);
    const FrameData& data = access.readable();
    std::uint32_t value = 0;
    std::memcpy(&value, data.bits() + y * data.bytesPerLine() + 4 * x, 4);
    return value;
}

// Gives the cursor a renderer, and with it the last frame it composes over and the overlays. Each
// fixture builds its own, so no overlay state is carried from one test to another.
class RenderStateWithRenderer : public Testing::FakeRenderState {
public:
    RenderStateWithRenderer() : FakeRenderState(nullptr, nullptr, "render") {}
    std::shared_ptr<Utilities::Rendering::IRenderer> getRenderer() override { return renderer; }
    std::shared_ptr<Testing::FakeRenderer> renderer = std::make_shared<Testing::FakeRenderer>();
};

// Counts the recompositions the cursor's events lead to.
class CountingCursor : public LocalCursor {
public:
    using LocalCursor::LocalCursor;
    using LocalCursor::updateCursorShape;
    // Counts and then does the real work. The using declaration above is needed because this
    // override would otherwise hide the base overload that takes a shape.
    void updateCursorShape(bool render) override
    {
        ++recompositions;
        LocalCursor::updateCursorShape(render);
    }
    int recompositions = 0;
};

// 12 x 3: two mask bytes a row, the second half used. Row by row the AND and XOR bits run
// through all four combinations.
constexpr int kWidth = 12, kHeight = 3;
const std::vector<std::uint8_t> kAndMask{0xF0, 0xF0, 0xCC, 0xC0, 0xAA, 0xA0};
const std::vector<std::uint8_t> kXorMask{0xCC, 0xC0, 0xF0, 0xF0, 0x55, 0x50};

// Rows take two bytes and the leftmost pixel is the highest bit. Pixel (9, 1) is in byte 1 * 2 + 9
// / 8 = 3, under the mask 0x80 >> 1 = 0x40.
bool bit(const std::vector<std::uint8_t>& mask, int x, int y)
{
    return (mask[static_cast<std::size_t>(y * 2 + x / 8)] & (0x80u >> (x % 8))) != 0;
}

// x stays within the low 16 bits (11 * 0x150B = 0xE779) and y uses the byte above, so the two
// cannot run into each other. Pixel (1, 0) is 0xFF00150B.
std::uint32_t colourOf(int x, int y)
{
    // Zero in some pixels, so the masked kind shows its transparent case.
    return (x + y) % 3 == 0 ? 0u : 0xFF000000u | static_cast<std::uint32_t>(x * 0x150B + y * 0x2A0000);
}

// Rows are packed without padding: 12 * 4 = 48 bytes a row and 144 in total.
std::vector<std::uint8_t> colourPixels()
{
    std::vector<std::uint8_t> bytes(4 * kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t value = colourOf(x, y);
            std::memcpy(bytes.data() + 4 * (y * kWidth + x), &value, 4);
        }
    return bytes;
}

enum class Kind { Monochrome, MaskedColor, FullColor };

// The kind is expressed through the two bit depths alone: 1 and 1 for monochrome, 32 and 1 for
// masked colour, 32 with no AND image for full colour. The AND fields keep their defaults in that
// last case.
CursorShapeData shapeOf(Kind kind, PointT<int> hotSpot)
{
    CursorShapeData shape;
    shape.hotSpot = hotSpot;
    shape.width = kWidth;
    shape.height = kHeight;
    if (kind == Kind::Monochrome) {
        shape.xorBitsPerPixel = 1;
        shape.xorPixels = kXorMask;
    } else {
        shape.xorBitsPerPixel = 32;
        shape.xorPixels = colourPixels();
    }
    if (kind != Kind::FullColor) {
        shape.andBitsPerPixel = 1;
        shape.andPixels = kAndMask;
    }
    return shape;
}

// The composed pixel the local user must see, from the picture pixel under it.
std::uint32_t expectedPixel(Kind kind, int x, int y, std::uint32_t under)
{
    const std::uint32_t colour = colourOf(x, y);
    switch (kind) {
    case Kind::Monochrome:
        // A clear AND bit hides the picture: the XOR bit then picks opaque white or opaque black.
        if (!bit(kAndMask, x, y))
            return bit(kXorMask, x, y) ? 0xFFFFFFFFu : 0xFF000000u;
        // A set AND bit lets the picture through, inverted where the XOR bit is also set and
        // untouched elsewhere. Over 0xFF151A5A the inverted pixel is 0xFFEAE5A5; the alpha byte is
        // put back because inverting would clear it.
        return bit(kXorMask, x, y) ? ((~under & 0x00FFFFFFu) | 0xFF000000u) : 0u;
    case Kind::MaskedColor:
        // Where the AND bit is clear the colour replaces the picture, and a zero colour gives
        // opaque black rather than a transparent pixel.
        if (!bit(kAndMask, x, y))
            return colour | 0xFF000000u;
        // Both values have an alpha of 0xFF, which XOR turns into 0, so the alpha has to be set
        // again. A zero colour would leave the picture unchanged and is expressed as a transparent
        // pixel.
        return colour == 0 ? 0u : ((colour ^ under) | 0xFF000000u);
    case Kind::FullColor:
        // The picture has no part in this kind, and the alpha of the shape is kept as it is.
        return colour;
    }
    return 0;
}

class LocalCursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPicture(0);
        cursor = std::make_unique<CountingCursor>(&view, state);
        // The connection belongs to this cursor object. A test that replaces the cursor gets no
        // further counts from the new one.
        QObject::connect(cursor.get(), &LocalCursor::shapeChanged, [this] { ++shapesApplied; });
    }
    // Exchanges the renderer's last frame and tells the cursor nothing. A test that wants the
    // change noticed calls backgroundChanged afterwards.
    void setPicture(std::uint32_t salt)
    {
        state.renderer->setLastFrame(std::make_shared<Utilities::Rendering::VideoFrameResource>(pictureFrame(salt)));
    }
    // No event loop runs in these tests, so posted work waits until this is called. Checks on the
    // pointer, the overlays or the counters belong after it.
    void deliver()
    {
        // The cursor's own events, then the queued request to set the pointer.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }
    void give(CursorShapeData shape, PointT<int> position)
    {
        // The position goes first, so the shape is composed at its final place from the start and
        // one call leads to one applied shape.
        cursor->updateCursorPosition(position);
        cursor->updateCursorShape(std::move(shape));
        deliver();
    }
    // A pixmap may use another internal format. Converting gives plain alpha, red, green and blue
    // values that compare directly with the expected numbers.
    QImage pointerImage() const { return view.cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32); }
    std::shared_ptr<Utilities::Rendering::Overlay> overlay(const char* id)
    {
        return state.renderer->overlays.getOverlay(id);
    }

    // The view and the render state are declared before the cursor, which is built on both, so
    // they are destroyed after it.
    QWidget view;
    RenderStateWithRenderer state;
    std::unique_ptr<CountingCursor> cursor;
    int shapesApplied = 0;
};

struct CompositionCase {
    const char* name;
    Kind kind;
    PointT<int> hotSpot;
    PointT<int> first;
    PointT<int> second;
};

class CursorComposition : public LocalCursorTest, public ::testing::WithParamInterface<CompositionCase> {
protected:
    // The pointer and the back buffer both match the picture under the cursor's image.
    void expectComposedAt(PointT<int> position, std::uint32_t salt)
    {
        const CompositionCase& c = GetParam();
        // The position is that of the hot spot, so the image starts at position minus hot spot:
        // {9, 44} with hot spot {5, 1} puts the corner at (4, 43).
        const int left = position.x - c.hotSpot.x, top = position.y - c.hotSpot.y;
        const QImage pointer = pointerImage();
        // A fatal check in a helper leaves only the helper. The test body goes on with its next
        // step, so a wrong size may be followed by more failures.
        ASSERT_EQ(pointer.size(), QSize(kWidth, kHeight));
        const auto backBuffer = overlay("CursorView")->getSurfaces();
        ASSERT_EQ(backBuffer.size(), 1u) << "the cursor-view overlay shows the back buffer";
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t under = picturePixel(left + x, top + y, salt);
                EXPECT_EQ(pointer.pixel(x, y), expectedPixel(c.kind, x, y, under)) << "pointer at " << x << "," << y;
                // The back buffer holds the bare picture under the image, which only the kinds
                // that mix with the picture need. Its pixels are therefore not compared for full
                // colour.
                if (c.kind != Kind::FullColor) {
                    EXPECT_EQ(surfacePixel(backBuffer[0], x, y), under) << "back buffer at " << x << "," << y;
                }
            }
    }
};

TEST_P(CursorComposition, TheImageIsComposedOverThePictureUnderItAtEveryMoveAndChange)
{
    const CompositionCase& c = GetParam();
    state.renderer->overlays.activateOverlay("CursorView");
    give(shapeOf(c.kind, c.hotSpot), c.first);
    EXPECT_EQ(shapesApplied, 1);
    expectComposedAt(c.first, 0);

    // No new shape is given here: the move alone must fetch the picture at the new place and
    // compose again.
    cursor->updateCursorPosition(c.second);
    deliver();
    expectComposedAt(c.second, 0);

    setPicture(40);
    const PointT<int> corner{c.second.x - c.hotSpot.x, c.second.y - c.hotSpot.y};
    // The rectangle starts in the cursor's last column and is one row high, so it shares a single
    // pixel with the image. The whole image must still be composed from the new picture.
    cursor->backgroundChanged(RectangleT<int>::fromXYWH(corner.x + kWidth - 1, corner.y, 5, 1));
    deliver();
    expectComposedAt(c.second, 40);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CursorComposition,
    ::testing::Values(CompositionCase{"Monochrome", Kind::Monochrome, {0, 0}, {3, 2}, {40, 30}},
                      CompositionCase{"MonochromeHotSpotInside", Kind::Monochrome, {5, 1}, {20, 10}, {9, 44}},
                      CompositionCase{"MaskedColor", Kind::MaskedColor, {0, 0}, {1, 1}, {50, 40}},
                      CompositionCase{"MaskedColorHotSpotInside", Kind::MaskedColor, {11, 2}, {30, 20}, {12, 3}},
                      CompositionCase{"FullColor", Kind::FullColor, {2, 1}, {10, 10}, {20, 20}}),
    [](const ::testing::TestParamInfo<CompositionCase>& info) { return std::string(info.param.name); });

// The rectangle is written as left, top, right, bottom, with right and bottom just outside it.
struct EdgeCase {
    const char* name;
    RectangleT<int> changed;
    bool recomposes;
};

class CursorBackgroundChange : public LocalCursorTest, public ::testing::WithParamInterface<EdgeCase> {};

// The cursor covers [10, 22) x [20, 23).
TEST_P(CursorBackgroundChange, OnlyARectangleThatOverlapsTheCursorRecomposesIt)
{
    give(shapeOf(Kind::Monochrome, {0, 0}), {10, 20});
    // Giving the shape has already caused recompositions, so only the difference from here on says
    // anything about the changed rectangle.
    const int before = cursor->recompositions;
    const QImage pointer = pointerImage();
    // The salt makes a recomposition visible: the pixels of the monochrome shape that invert the
    // picture change with it.
    setPicture(99);
    cursor->backgroundChanged(GetParam().changed);
    deliver();
    EXPECT_EQ(cursor->recompositions - before, GetParam().recomposes ? 1 : 0);
    EXPECT_EQ(pointerImage() != pointer, GetParam().recomposes);
}

// Column 21 is the cursor's last, so a rectangle from 21 overlaps while one from 22 only touches.
// In the same way, a rectangle that ends at 10 stops just before the first column.
INSTANTIATE_TEST_SUITE_P(Rectangles, CursorBackgroundChange,
                         ::testing::Values(EdgeCase{"Inside", {12, 21, 13, 22}, true},
                                           EdgeCase{"OverlapsLastColumn", {21, 0, 40, 40}, true},
                                           EdgeCase{"TouchesRightEdge", {22, 0, 40, 40}, false},
                                           EdgeCase{"TouchesBottomEdge", {0, 23, 40, 40}, false},
                                           EdgeCase{"EndsAtLeftEdge", {0, 0, 10, 40}, false},
                                           EdgeCase{"Elsewhere", {40, 40, 50, 45}, false}),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

struct VirtualCase {
    const char* name;
    bool floorOwner;
    Qt::CursorShape whileOn;
    Qt::CursorShape afterOff;
};

class VirtualCursor : public LocalCursorTest, public ::testing::WithParamInterface<VirtualCase> {};

TEST_P(VirtualCursor, TheOverlayFollowsTheCursorWhileOnAndThePointerSaysWhoHasTheFloor)
{
    const VirtualCase& c = GetParam();
    // The hot spot is not at the corner, so the overlay positions checked below show that it is
    // subtracted: (10 - 2, 10 - 1) is (8, 9), and after the move (30 - 2, 25 - 1) is (28, 24).
    give(shapeOf(Kind::FullColor, {2, 1}), {10, 10});
    ASSERT_EQ(view.cursor().shape(), Qt::BitmapCursor);
    const auto virtualCursor = overlay("VirtualCursor");

    cursor->setVirtualCursorState(true, c.floorOwner);
    deliver();
    EXPECT_TRUE(cursor->isVirtualCursorActive());
    // The drawn cursor takes the pointer's place, so the view's own one goes blank for the floor
    // owner and shows the forbidden shape for others.
    EXPECT_EQ(view.cursor().shape(), c.whileOn);
    ASSERT_EQ(virtualCursor->getSurfaces().size(), 1u);
    auto surface = virtualCursor->getSurfaces()[0];
    EXPECT_EQ(surface->getAttributes().x, 8);
    EXPECT_EQ(surface->getAttributes().y, 9);
    EXPECT_EQ(surfacePixel(surface, 4, 2), colourOf(4, 2));

    const int repaints = state.renderer->repaintRequests();
    cursor->updateCursorPosition({30, 25});
    deliver();
    // Fetched again because the move may have put another surface into the overlay; the one read
    // earlier could still carry the old position.
    surface = virtualCursor->getSurfaces()[0];
    EXPECT_EQ(surface->getAttributes().x, 28);
    EXPECT_EQ(surface->getAttributes().y, 24);
    EXPECT_GT(state.renderer->repaintRequests(), repaints) << "a move repaints the view";
    EXPECT_EQ(view.cursor().shape(), c.whileOn) << "a new pointer is stored, not shown";

    // Switching off brings the stored bitmap pointer back only with the floor. Without it the
    // forbidden shape stays although the overlay is no longer active.
    cursor->setVirtualCursorState(false, c.floorOwner);
    deliver();
    EXPECT_FALSE(cursor->isVirtualCursorActive());
    EXPECT_FALSE(virtualCursor->isActive());
    EXPECT_EQ(view.cursor().shape(), c.afterOff);
}

INSTANTIATE_TEST_SUITE_P(Floor, VirtualCursor,
                         ::testing::Values(VirtualCase{"Owner", true, Qt::BlankCursor, Qt::BitmapCursor},
                                           VirtualCase{"NotOwner", false, Qt::ForbiddenCursor, Qt::ForbiddenCursor}),
                         [](const ::testing::TestParamInfo<VirtualCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LocalCursorTest, SwitchingTheVirtualCursorToTheStateItIsInChangesNothing)
{
    give(shapeOf(Kind::FullColor, {0, 0}), {5, 5});
    cursor->setVirtualCursorState(false, true);
    cursor->restoreCursor();
    deliver();
    EXPECT_EQ(view.cursor().shape(), Qt::BitmapCursor);
    cursor->setVirtualCursorState(true, true);
    // The cursor is already on, so the changed floor flag is ignored with the rest of the call:
    // the pointer remains blank and does not become the forbidden one.
    cursor->setVirtualCursorState(true, false);
    cursor->restoreCursor();
    deliver();
    EXPECT_EQ(view.cursor().shape(), Qt::BlankCursor) << "restoring while on changes nothing";
}

// What the view shows over the picture while the sender has sent no shape: the default pointer
// on a fresh view and after an override is dropped with no shape to go back to (the pointer left
// the picture and came back). The cursor of a new session on the view the previous session left
// with the virtual cursor on (a reconnect: the renderer and its overlay stay, and the virtual
// cursor stays on until it is switched) leaves the view's pointer as it was, the forbidden shape
// without the floor and the blank one with it: one pointer beside the drawn cursor, not two.
class PointerWithoutShape;

// Holds a pointer to the fixture's preparation step. The step takes the fixture and the fixture is
// parameterised by this struct, which is why the class is declared ahead of it.
struct NoShapeCase {
    const char* name;
    void (*before)(PointerWithoutShape&);
    Qt::CursorShape shown;
    bool virtualCursor;
};

class PointerWithoutShape : public LocalCursorTest, public ::testing::WithParamInterface<NoShapeCase> {
public:
    static void fresh(PointerWithoutShape&) {}
    // Static, so that its address fits the plain function pointer in the table. The last request
    // is left undelivered because the test body delivers after calling it.
    static void offThePictureAndBack(PointerWithoutShape& t)
    {
        t.cursor->setCursor(Qt::ForbiddenCursor);
        t.deliver();
        t.cursor->restoreCursor();
    }
    static void nextSession(PointerWithoutShape& t) { t.reconnect(false); }
    static void nextSessionOfTheFloorOwner(PointerWithoutShape& t) { t.reconnect(true); }
    void reconnect(bool floorOwner)
    {
        cursor->setVirtualCursorState(true, floorOwner);
        deliver();
        // The new cursor is constructed before the assignment destroys the old one, so for a
        // moment both exist on the same view and render state. The overlay is still on when the
        // new cursor finds it.
        cursor = std::make_unique<CountingCursor>(&view, state);
    }
};

TEST_P(PointerWithoutShape, IsTheDefaultOneForANewCursor)
{
    // The step runs in the body and not in SetUp, because it may replace the cursor that SetUp has
    // just made.
    GetParam().before(*this);
    deliver();
    EXPECT_EQ(view.cursor().shape(), GetParam().shown);
    EXPECT_EQ(cursor->isVirtualCursorActive(), GetParam().virtualCursor);
    // The cursor's answer and the overlay's state must agree, also for a cursor that did not
    // switch the overlay on itself.
    EXPECT_EQ(state.renderer->overlays.getOverlay("VirtualCursor")->isActive(), GetParam().virtualCursor);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, PointerWithoutShape,
    ::testing::Values(NoShapeCase{"Fresh", &PointerWithoutShape::fresh, Qt::ArrowCursor, false},
                      NoShapeCase{"OffThePictureAndBack", &PointerWithoutShape::offThePictureAndBack, Qt::ArrowCursor,
                                  false},
                      NoShapeCase{"NextSession", &PointerWithoutShape::nextSession, Qt::ForbiddenCursor, true},
                      NoShapeCase{"NextSessionOfTheFloorOwner", &PointerWithoutShape::nextSessionOfTheFloorOwner,
                                  Qt::BlankCursor, true}),
    [](const ::testing::TestParamInfo<NoShapeCase>& info) { return std::string(info.param.name); });

// An overlay of another class under the virtual cursor's id leaves the cursor without one: it
// counts as off and switching it does nothing.
TEST_F(LocalCursorTest, AnOverlayOfAnotherClassIsNoVirtualCursor)
{
    RenderStateWithRenderer other;
    // Installed before the cursor is built, so the id is already taken when the constructor runs.
    // That is why this test needs a render state of its own.
    other.renderer->overlays.installOverlay("VirtualCursor", std::make_shared<CursorViewOverlay>());
    LocalCursor stranger(&view, other);
    EXPECT_FALSE(stranger.isVirtualCursorActive());
    stranger.setVirtualCursorState(true, true);
    deliver();
    EXPECT_FALSE(stranger.isVirtualCursorActive());
}

TEST_F(LocalCursorTest, AShapeOfNoAreaKeepsThePreviousPointer)
{
    give(shapeOf(Kind::Monochrome, {0, 0}), {5, 5});
    const QImage before = pointerImage();
    CursorShapeData empty;
    // Zero lies within the permitted range of 0 .. 1024, so this is a different case from the
    // refused sizes below: there is simply nothing to show, and the pointer stays.
    empty.width = 0;
    empty.height = 7;
    give(std::move(empty), {5, 5});
    EXPECT_EQ(pointerImage(), before);
}

// Sizes and byte counts are set independently, so a case can claim more pixels than it delivers.
// The reason is a part of the logged line, which proves that the intended check refused the shape.
struct HostileCase {
    const char* name;
    int width, height;
    std::uint8_t xorBits;
    std::size_t xorBytes;
    std::uint8_t andBits;
    std::size_t andBytes;
    const char* reason;
};

class HostileShape : public LocalCursorTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileShape, IsRefusedAndThePreviousShapeStays)
{
    const HostileCase& c = GetParam();
    // Masked colour depends on the picture under it, so the last step can tell from the image
    // whether this shape is still being composed.
    give(shapeOf(Kind::MaskedColor, {0, 0}), {5, 5});
    ASSERT_EQ(shapesApplied, 1);
    // A move composes a new image but is not counted as an applied shape, so the count is still
    // expected to be 1 at the end.
    cursor->updateCursorPosition({6, 6});
    deliver();
    const QImage before = pointerImage();

    CursorShapeData shape;
    shape.width = c.width;
    shape.height = c.height;
    shape.xorBitsPerPixel = c.xorBits;
    shape.xorPixels.assign(c.xorBytes, 0x7F);
    shape.andBitsPerPixel = c.andBits;
    shape.andPixels.assign(c.andBytes, 0xAA);
    // The capture starts after the valid shape has been given, so a logged reason can only stem
    // from the refused one.
    Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
    cursor->updateCursorShape(std::move(shape));
    deliver();
    EXPECT_TRUE(log.anyLineHolds(c.reason)) << "expected a logged reason: " << c.reason;
    EXPECT_EQ(shapesApplied, 1);
    EXPECT_EQ(pointerImage(), before);
    // The picture differs at the new place, so a changed image shows that the refused data did not
    // damage or replace the stored shape.
    cursor->updateCursorPosition({20, 20});
    deliver();
    EXPECT_NE(pointerImage(), before) << "the previous shape goes on following the picture";
}

// Each short buffer lies just below what its size needs: 8 x 4 at 32 bits takes 4 * 32 = 128 bytes
// and gets 127; a 12 x 4 mask takes 4 * 2 = 8 and gets 6 or 7. The cases one over the limit bring
// their full 1025 * 4 = 4100 bytes, so only the limit can refuse them.
INSTANTIATE_TEST_SUITE_P(
    Shapes, HostileShape,
    ::testing::Values(
        HostileCase{"LargestWireSize", 65535, 65535, 32, 16, 0, 0, "width 65535 is outside 0 .. 1024"},
        HostileCase{"WidthOverLimit", 1025, 1, 32, 4100, 0, 0, "width 1025 is outside 0 .. 1024"},
        HostileCase{"HeightOverLimit", 1, 1025, 32, 4100, 0, 0, "height 1025 is outside 0 .. 1024"},
        HostileCase{"NegativeWidth", -8, 4, 32, 16, 0, 0, "width -8 is outside"},
        HostileCase{"NegativeHeight", 8, -4, 1, 4, 1, 4, "height -4 is outside"},
        HostileCase{"ColourOneByteShort", 8, 4, 32, 127, 0, 0, "XOR image of 127 bytes is shorter than 4 rows of 32"},
        HostileCase{"XorMaskOneRowShort", 12, 4, 1, 6, 1, 8, "XOR image of 6 bytes is shorter than 4 rows of 2"},
        HostileCase{"AndMaskOneByteShort", 12, 4, 32, 192, 1, 7, "AND image of 7 bytes is shorter than 4 rows of 2"},
        HostileCase{"XorOfTwentyFourBits", 8, 4, 24, 96, 0, 0, "XOR bits per pixel 24 is neither 1 nor 32"},
        HostileCase{"AndOfEightBits", 8, 4, 32, 128, 8, 32, "AND bits per pixel 8 is neither 0 nor 1"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(LocalCursorTest, AShapeAtTheSizeLimitIsUsed)
{
    CursorShapeData shape;
    // The limit itself is still allowed: with the 1024 named in the messages above, the image
    // takes 4 * 1024 * 1024 = 4194304 bytes.
    shape.width = kMaxCursorSide;
    shape.height = kMaxCursorSide;
    shape.xorBitsPerPixel = 32;
    shape.xorPixels.assign(4u * kMaxCursorSide * kMaxCursorSide, 0xFF);
    give(std::move(shape), {0, 0});
    EXPECT_EQ(shapesApplied, 1);
    EXPECT_EQ(pointerImage().size(), QSize(kMaxCursorSide, kMaxCursorSide));
}

TEST(LocalCursorWithoutRenderer, BuildsThePointerInSystemMemory)
{
    QWidget view;
    // The plain fake is used without the getRenderer override of the other tests, so there is
    // neither a last frame nor an overlay to work with.
    Testing::FakeRenderState state(nullptr, nullptr, "render");
    LocalCursor cursor(&view, state);
    // Full colour needs no picture under it, so the pointer can be built from the shape's own
    // pixels.
    cursor.updateCursorShape(shapeOf(Kind::FullColor, {1, 1}));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    const QImage pointer = view.cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(pointer.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(pointer.pixel(5, 1), colourOf(5, 1));
    // The virtual cursor is drawn by an overlay of the renderer, so without a renderer it counts
    // as off.
    EXPECT_FALSE(cursor.isVirtualCursorActive());
}

TEST(LocalCursorInterface, IsFoundByItsQtCastName)
{
    QWidget view;
    Testing::FakeRenderState state(nullptr, nullptr, "render");
    LocalCursor cursor(&view, state);
    // The result is an untyped pointer. The expected side is cast to the interface first because
    // that base may lie at another address than the object itself.
    EXPECT_EQ(cursor.qt_metacast("ILocalCursor"), static_cast<ILocalCursor*>(&cursor));
    EXPECT_NE(cursor.qt_metacast("Receiver::LocalCursor"), nullptr);
}

} // namespace
