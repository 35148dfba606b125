/*
 * Checks how a render state maps view points to sender points and back, in int and float forms.
 * Each test builds a DisplayModel over a fake session, fetches the render state from it and writes
 * quad and remote size straight into that object, so no renderer or connection takes part. The
 * table rows use values on which both forms and both directions agree; the later tests cover
 * truncation and empty geometry.
 */
#include "receiver/display/DisplayModel.h"
#include "receiver/display/testing/FakeReceiverSession.h"
#include "receiver/display/testing/FakeStateComponents.h"

#include <gtest/gtest.h>

using namespace Receiver;
using namespace Receiver::Testing;
using Utilities::Rendering::Quad;

namespace {

// The quad holds left, top, right and bottom edges, not a size: {100, 50, 1060, 590} spans 960 x
// 540. With a 1920 x 1080 remote display, view x 580 becomes (580 - 100) * 1920 / 960 = 960.
struct TransformRow {
    const char* name;
    Quad quad;
    std::uint32_t remoteWidth, remoteHeight;
    int viewX, viewY;
    int senderX, senderY;
};

// Whole-pixel quads, so that the int and float forms and both directions agree exactly.
const TransformRow kRows[] = {
    {"unscaled at the origin", {0, 0, 1920, 1080}, 1920, 1080, 700, 300, 700, 300},
    {"unscaled, centred", {40, 60, 1960, 1140}, 1920, 1080, 540, 560, 500, 500},
    {"half size, offset", {100, 50, 1060, 590}, 1920, 1080, 580, 320, 960, 540},
    {"double size", {0, 0, 2560, 1440}, 1280, 720, 1000, 500, 500, 250},
    {"stretched unevenly", {0, 0, 1000, 1000}, 2000, 500, 250, 400, 500, 200},
    {"top-left corner", {10, 20, 970, 560}, 1920, 1080, 10, 20, 0, 0},
};

class CoordinateTransform : public ::testing::TestWithParam<TransformRow> {
protected:
    FakeReceiverSession session;
    DisplayModel model{session, fakeComponentMakers(nullptr)};
    // Must stay below model, which it is initialised from. The reference cast throws if the
    // installed component is not the fake.
    FakeRenderState& render = dynamic_cast<FakeRenderState&>(model.getComponent<IRenderState>());

    void SetUp() override
    {
        render.quad = GetParam().quad;
        render.remoteWidth = GetParam().remoteWidth;
        render.remoteHeight = GetParam().remoteHeight;
    }
};

} // namespace

TEST_P(CoordinateTransform, ViewToSenderAndBack)
{
    const TransformRow& row = GetParam();
    int x = row.viewX, y = row.viewY;
    // The calls rewrite x and y in place, so the way back below starts from the sender point found
    // here.
    ASSERT_TRUE(render.transformInputCoords(x, y));
    EXPECT_EQ(x, row.senderX);
    EXPECT_EQ(y, row.senderY);
    ASSERT_TRUE(render.transformFromSenderCoords(x, y));
    EXPECT_EQ(x, row.viewX);
    EXPECT_EQ(y, row.viewY);

    float fx = static_cast<float>(row.viewX), fy = static_cast<float>(row.viewY);
    ASSERT_TRUE(render.transformInputCoords(fx, fy));
    EXPECT_FLOAT_EQ(fx, static_cast<float>(row.senderX));
    EXPECT_FLOAT_EQ(fy, static_cast<float>(row.senderY));
    ASSERT_TRUE(render.transformFromSenderCoords(fx, fy));
    EXPECT_FLOAT_EQ(fx, static_cast<float>(row.viewX));
    EXPECT_FLOAT_EQ(fy, static_cast<float>(row.viewY));
}

INSTANTIATE_TEST_SUITE_P(Rows, CoordinateTransform, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<TransformRow>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "unscaled, centred" becomes "unscaled__centred". Row names must
                             // still differ after this replacement.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(CoordinateTransformLimits, IntFormTruncatesTheQuadAndTheQuotient)
{
    FakeReceiverSession session;
    DisplayModel model{session, fakeComponentMakers(nullptr)};
    auto& render = dynamic_cast<FakeRenderState&>(model.getComponent<IRenderState>());
    // An aspect-fitted 1920 x 1080 picture in a 1000 x 1000 view.
    render.quad = Quad{0, 218, 1000, 780.5f};
    render.remoteWidth = 1920;
    render.remoteHeight = 1080;
    int x = 999, y = 779;
    ASSERT_TRUE(render.transformInputCoords(x, y));
    // 999 * 1920 / 1000 and (779 - 218) * 1080 / 562, both truncated.
    EXPECT_EQ(x, 1918);
    // This value depends on the bottom edge being cut to 780: with the full height of 562.5 the
    // quotient would be 1077.12 and the result 1077.
    EXPECT_EQ(y, 1078);
    float fx = 500, fy = 499.25f;
    // The float form keeps the half pixel: (499.25 - 218) * 1080 / 562.5 is exactly 540.
    ASSERT_TRUE(render.transformInputCoords(fx, fy));
    EXPECT_FLOAT_EQ(fx, 960);
    EXPECT_FLOAT_EQ(fy, 540);
}

// Before a renderer is attached the quad is empty; input then is not mapped (and nothing divides
// by zero).
TEST(CoordinateTransformLimits, AnEmptyViewportOrRemoteDisplayLeavesThePointAlone)
{
    struct Row {
        const char* name;
        Quad quad;
        std::uint32_t remoteWidth, remoteHeight;
    };
    // The last row has a usable quad but a remote size of zero, which is the divisor on the way
    // back to the view. The others have a quad with no positive width or height.
    for (const Row& row :
         {Row{"no renderer", Quad{}, 1920, 1080}, Row{"no width", Quad{5, 5, 5, 600}, 1920, 1080},
          Row{"no height", Quad{5, 5, 800, 5}, 1920, 1080}, Row{"inverted", Quad{800, 600, 5, 5}, 1920, 1080},
          Row{"no remote display", Quad{0, 0, 800, 600}, 0, 0}}) {
        FakeReceiverSession session;
        DisplayModel model{session, fakeComponentMakers(nullptr)};
        auto& render = dynamic_cast<FakeRenderState&>(model.getComponent<IRenderState>());
        render.quad = row.quad;
        render.remoteWidth = row.remoteWidth;
        render.remoteHeight = row.remoteHeight;
        int x = 12, y = 34;
        // Both directions get the same variables, so the checks below show that neither call wrote
        // to them before returning false.
        EXPECT_FALSE(render.transformInputCoords(x, y)) << row.name;
        EXPECT_FALSE(render.transformFromSenderCoords(x, y)) << row.name;
        EXPECT_EQ(x, 12) << row.name;
        EXPECT_EQ(y, 34) << row.name;
        float fx = 12, fy = 34;
        EXPECT_FALSE(render.transformInputCoords(fx, fy)) << row.name;
        EXPECT_FALSE(render.transformFromSenderCoords(fx, fy)) << row.name;
        EXPECT_EQ(fx, 12.0f) << row.name;
    }
}
