#include "Extensions/Kinetra/VideoComponents/IScreenDecoder.h"
#include "Extensions/Kinetra/VideoComponents/MediaInfoText.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using KinetraTesting::FakeDecoder;

TEST(QueueExaminer, TheDefaultAnswersNormalAndLeavesTheQueue)
{
    FakeDecoder decoder{DecoderConfig{}};
    DecodeQueue queue;
    EXPECT_EQ(decoder.getQueueExaminer()(queue), DecodeMode::Normal);
    EXPECT_TRUE(queue.empty());

    queue.emplace_back();
    queue.emplace_back();
    EXPECT_EQ(decoder.getQueueExaminer()(queue), DecodeMode::Normal);
    EXPECT_EQ(queue.size(), 2u);
}

TEST(DecoderData, ACopyOwnsItsBytesAndKeepsTheStartTime)
{
    DecoderData unit;
    unit.codec = 4;
    unit.sideData = {1, 2, 3};
    unit.data = {9, 8};
    DecoderData copy = unit;
    copy.sideData[0] = 7;
    copy.data.push_back(0);
    EXPECT_EQ(unit.sideData[0], 1);
    EXPECT_EQ(unit.data.size(), 2u);
    EXPECT_EQ(copy.codec, 4);
    // Both timers started at the same moment, so the copy has not run for less time.
    const double original = unit.timer.elapsed();
    EXPECT_GE(copy.timer.elapsed(), original);
}

TEST(DecoderData, AnEmptyUnitIsAValidUnit)
{
    DecoderData unit;
    DecodeQueue queue;
    queue.push_back(std::move(unit));
    FakeDecoder decoder{DecoderConfig{}};
    EXPECT_EQ(decoder.getQueueExaminer()(queue), DecodeMode::Normal);
    EXPECT_FALSE(decoder.decode(std::move(queue.front()), DecodeMode::Normal));
}

TEST(MediaInfoText, BracketedEnumTextsWithoutBlanks)
{
    std::wostringstream text;
    text << MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::CVMedia);
    EXPECT_EQ(text.str(), L"[BGRA,Bits_8,CVMedia]");
}

TEST(MediaEnums, ParsersReadAndWriteTheDeclarationTexts)
{
    EXPECT_EQ(static_cast<int>(Cxx::getParser<PixelLayout>().fromString("YV12")), 3);
    EXPECT_EQ(static_cast<int>(Cxx::getParser<MediaId>().fromString("Any")), 9);
    EXPECT_EQ(Cxx::getParser<ComponentBits>().toString(static_cast<ComponentBits>(5)), "Any");
    EXPECT_EQ(&Cxx::getParser<MediaId>(), &Cxx::getParser<MediaId>());
}

TEST(RequireFullFrameException, IsAProgramExceptionWithItsText)
{
    try {
        throw RequireFullFrameException("no reference frame");
    } catch (const Utilities::Exception& caught) {
        EXPECT_STREQ(caught.what(), "no reference frame");
    }
}

// The queue's units by their codec field, front to back.
std::string codesOf(const DecodeQueue& queue)
{
    std::string out;
    for (const DecoderData& unit : queue)
        out += std::to_string(unit.codec) + " ";
    return out;
}

DecoderData unitWith(std::uint8_t code)
{
    DecoderData unit;
    unit.codec = code;
    unit.data.assign(3, code);
    return unit;
}

struct QueueCase {
    const char* name;
    std::function<void(DecodeQueue&)> operations;
    const char* remaining;
};

// Each case starts from 0..17 pushed and 0..3 popped, so the ring has grown once and wraps.
TEST(DecodeQueueTest, KeepsTheOrderOfADequeThroughGrowthAndWrapping)
{
    const QueueCase cases[] = {
        {"AsFilled", [](DecodeQueue&) {}, "4 5 6 7 8 9 10 11 12 13 14 15 16 17 "},
        {"PushFrontThenBack",
         [](DecodeQueue& q) {
             q.push_front(unitWith(3));
             q.push_back(unitWith(18));
         },
         "3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 "},
        {"EraseOne", [](DecodeQueue& q) { q.erase(q.begin() + 2); }, "4 5 7 8 9 10 11 12 13 14 15 16 17 "},
        {"EraseFrontRange", [](DecodeQueue& q) { q.erase(q.begin(), q.begin() + 10); }, "14 15 16 17 "},
        {"EraseToTheEnd", [](DecodeQueue& q) { q.erase(q.begin() + 1, q.end()); }, "4 "},
        {"ClearThenRefill",
         [](DecodeQueue& q) {
             q.clear();
             for (std::uint8_t i = 20; i < 40; ++i)
                 q.push_back(unitWith(i));
             for (int i = 0; i < 17; ++i)
                 q.pop_front();
         },
         "37 38 39 "},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeQueue queue;
        for (std::uint8_t i = 0; i < 18; ++i)
            queue.push_back(unitWith(i));
        for (int i = 0; i < 4; ++i)
            queue.pop_front();
        c.operations(queue);
        EXPECT_EQ(codesOf(queue), c.remaining);
        for (const DecoderData& unit : queue)
            EXPECT_EQ(unit.data, std::vector<std::uint8_t>(3, unit.codec)) << "each unit keeps its own bytes";
    }
}

TEST(DecodeQueueTest, AQueueWithinItsLongestLengthKeepsItsRoom)
{
    DecodeQueue queue(4);
    for (int round = 0; round < 100; ++round) {
        queue.push_back(unitWith(static_cast<std::uint8_t>(round)));
        queue.push_back(unitWith(static_cast<std::uint8_t>(round + 1)));
        DecoderData taken = std::move(queue.front());
        queue.pop_front();
        EXPECT_EQ(taken.codec, static_cast<std::uint8_t>(round));
        queue.pop_front();
    }
    EXPECT_EQ(queue.capacity(), 4u);
    EXPECT_TRUE(queue.empty());
    for (int i = 0; i < 5; ++i)
        queue.emplace_back().codec = static_cast<std::uint8_t>(i);
    EXPECT_EQ(queue.capacity(), 8u);
    EXPECT_EQ(codesOf(queue), "0 1 2 3 4 ");
    EXPECT_EQ(queue.back().codec, 4);
}

} // namespace
