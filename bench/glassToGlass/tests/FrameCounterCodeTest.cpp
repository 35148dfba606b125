// The frame counter grid reads back the value drawn, where it lies in a larger picture and through
// a lossy codec's noise, and reads as nothing (never as another number) when it is damaged,
// blended with another value, cut by the picture's edge or torn between two frames.
#include "bench/glassToGlass/FrameCounterCode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

struct Picture {
    Picture(int width, int height, uint32_t fill) : width(width), height(height), pixels(width * height, fill) {}
    uint8_t* data() { return reinterpret_cast<uint8_t*>(pixels.data()); }
    size_t stride() const { return static_cast<size_t>(width) * 4; }
    std::optional<uint32_t> read(int x, int y) { return FrameCounterCode::read(data(), stride(), width, height, x, y); }
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

constexpr int W = FrameCounterCode::kWidth;
constexpr int H = FrameCounterCode::kHeight;
constexpr int B = FrameCounterCode::kBlock;

const uint32_t kValues[] = {0, 1, 2, 255, 256, 0x123456, 0x7FFFFF, 0xABCDEF, FrameCounterCode::kMaxValue};

TEST(FrameCounterCodeTest, ReadsBackEveryValueWhereverItLies)
{
    for (uint32_t value : kValues) {
        Picture picture(640, 360, 0x00808080);
        FrameCounterCode::draw(value, picture.data(), picture.stride(), 101, 37);
        EXPECT_EQ(picture.read(101, 37), value);
        // A quarter block off still reads; locate finds a place that reads.
        EXPECT_EQ(picture.read(101 + B / 4 - 1, 37 - B / 4 + 1), value);
        const auto place = FrameCounterCode::locate(picture.data(), picture.stride(), picture.width, picture.height);
        ASSERT_TRUE(place) << value;
        EXPECT_NEAR(place->x, 101, 1);
        EXPECT_NEAR(place->y, 37, 1);
    }
}

TEST(FrameCounterCodeTest, ReadsThroughCodecNoise)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-50, 50);
    Picture picture(W + 8, H + 8, 0);
    FrameCounterCode::draw(0x5A5A5A, picture.data(), picture.stride(), 4, 4);
    for (uint32_t& p : picture.pixels) {
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int c = std::clamp(static_cast<int>((p >> shift) & 0xFF) + noise(random), 0, 255);
            out |= static_cast<uint32_t>(c) << shift;
        }
        p = out;
    }
    EXPECT_EQ(picture.read(4, 4), 0x5A5A5Au);
}

TEST(FrameCounterCodeTest, AnyOneBlockWrongReadsAsNothing)
{
    for (uint32_t value : {0u, 0x123456u, FrameCounterCode::kMaxValue}) {
        bool white[FrameCounterCode::kColumns * FrameCounterCode::kRows];
        FrameCounterCode::blocks(value, white);
        for (int block = 0; block < FrameCounterCode::kColumns * FrameCounterCode::kRows; ++block) {
            for (uint32_t paint : {0x00808080u, white[block] ? 0u : 0x00FFFFFFu}) {
                Picture picture(W, H, 0);
                FrameCounterCode::draw(value, picture.data(), picture.stride(), 0, 0);
                const int bx = (block % FrameCounterCode::kColumns) * B, by = (block / FrameCounterCode::kColumns) * B;
                for (int y = by; y < by + B; ++y) {
                    std::fill_n(&picture.pixels[y * W + bx], B, paint);
                }
                EXPECT_FALSE(picture.read(0, 0)) << "value " << value << " block " << block << " paint " << paint;
            }
        }
    }
}

TEST(FrameCounterCodeTest, PartialOrMixedPicturesReadAsNothingOrAsOneOfTheirValues)
{
    const std::pair<uint32_t, uint32_t> pairs[] = {{0, 1}, {41, 42}, {0x0FFFFF, 0x100000}, {0x123456, 0x654321}};
    for (const auto& [a, b] : pairs) {
        Picture first(W, H, 0), second(W, H, 0);
        FrameCounterCode::draw(a, first.data(), first.stride(), 0, 0);
        FrameCounterCode::draw(b, second.data(), second.stride(), 0, 0);
        // Blended half and half (a fade, or a frame decoded from two references).
        Picture blend(W, H, 0);
        for (size_t i = 0; i < blend.pixels.size(); ++i) {
            const uint32_t p = first.pixels[i], q = second.pixels[i];
            blend.pixels[i] = ((p >> 1) & 0x7F7F7F) + ((q >> 1) & 0x7F7F7F);
        }
        EXPECT_FALSE(blend.read(0, 0)) << a << "/" << b;
        // Torn at every column and row: the left or top part new, the rest old.
        for (int cut = 1; cut < W; ++cut) {
            Picture torn = first;
            for (int y = 0; y < H; ++y) {
                std::copy_n(&second.pixels[y * W], cut, &torn.pixels[y * W]);
            }
            const auto value = torn.read(0, 0);
            EXPECT_TRUE(!value || *value == a || *value == b) << a << "/" << b << " cut at column " << cut;
        }
        for (int cut = 1; cut < H; ++cut) {
            Picture torn = first;
            std::copy_n(second.pixels.begin(), cut * W, torn.pixels.begin());
            const auto value = torn.read(0, 0);
            EXPECT_TRUE(!value || *value == a || *value == b) << a << "/" << b << " cut at row " << cut;
        }
    }
    // Cut by the picture's edge, or no grid at all.
    Picture edge(W + 10, H + 10, 0x00FFFFFF);
    FrameCounterCode::draw(7, edge.data(), edge.stride(), 10, 10);
    EXPECT_FALSE(edge.read(11, 11));
    EXPECT_FALSE(edge.read(-1, 10));
    Picture empty(320, 200, 0x00FFFFFF);
    EXPECT_FALSE(FrameCounterCode::locate(empty.data(), empty.stride(), empty.width, empty.height));
}

} // namespace
