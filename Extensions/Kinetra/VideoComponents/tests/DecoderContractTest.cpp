#include "Extensions/Kinetra/VideoComponents/IScreenDecoder.h"
#include "Extensions/Kinetra/VideoComponents/MediaInfoText.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using KinetraTesting::FakeDecoder;

// A plug-in decoder's examiner is handed the sink's queue as this type: it is part of the
// decoder contract.
static_assert(std::is_same<QueueExaminer, std::function<DecodeMode(std::deque<DecoderData>&)>>::value,
              "the examiner takes the sink's std::deque of units");

TEST(QueueExaminer, TheDefaultAnswersNormalAndLeavesTheQueue)
{
    FakeDecoder decoder{DecoderConfig{}};
    std::deque<DecoderData> queue;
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
    std::deque<DecoderData> queue;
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

} // namespace
