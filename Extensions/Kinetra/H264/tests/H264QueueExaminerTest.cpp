/*
 * Checks which items a decoder queue still holds, and which DecodeMode comes back, after
 * H264QueueExaminer has looked at it. Queues are spelled as letter patterns, built from real
 * stream units, and read back as position lists, so each case is a plain string comparison. In
 * every case the mode follows the length left: up to four items give Normal, five or more
 * DecodeOnly.
 */
#include "Extensions/Kinetra/H264/H264QueueExaminer.h"
#include "Extensions/Kinetra/H264/testing/TestStreams.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

// A queue from a pattern: 'I' a real IDR unit, 'P' a real P unit, 'X' a unit whose SPS is cut
// short. Each item's codec field holds its position, to tell which items remain.
std::deque<DecoderData> queueOf(const std::string& pattern)
{
    const auto units = H264Testing::accessUnits(H264Testing::stream("baseline").bytes);
    std::deque<DecoderData> queue;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        DecoderData item;
        item.codec = static_cast<std::uint8_t>(i);
        if (pattern[i] == 'I')
            item.data = units.at(0);
        else if (pattern[i] == 'P')
            item.data = units.at(1);
        else
            item.data = {0, 0, 1, 0x67, 0x64, 0x00};
        queue.push_back(std::move(item));
    }
    return queue;
}

// Each number is followed by a space, so expected strings end in one, and an empty queue gives an
// empty string.
std::string positions(const std::deque<DecoderData>& queue)
{
    std::string out;
    for (const auto& item : queue)
        out += std::to_string(item.codec) + " ";
    return out;
}

struct ExaminerCase {
    const char* name;
    const char* pattern;
    DecodeMode mode;
    const char* remaining;
};

} // namespace

TEST(H264QueueExaminerTest, DropsInFrontOfIdrPictures)
{
    // In PIPPPIPP the IDR units sit at 1 and 5; the later one wins, 0 to 4 go, and the three items
    // left answer Normal.
    const ExaminerCase cases[] = {
        ExaminerCase{"Empty", "", DecodeMode::Normal, ""},
        ExaminerCase{"ShortQueueKeepsAll", "PIPP", DecodeMode::Normal, "0 1 2 3 "},
        ExaminerCase{"SevenWithIdrAtTwo", "PPIPPPP", DecodeMode::DecodeOnly, "2 3 4 5 6 "},
        ExaminerCase{"SixWithIdrAtTwo", "PPIPPP", DecodeMode::Normal, "2 3 4 5 "},
        ExaminerCase{"EightWithIdrsAtOneAndFive", "PIPPPIPP", DecodeMode::Normal, "5 6 7 "},
        ExaminerCase{"NineWithIdrsAtTwoAndThree", "PPIIPPPPP", DecodeMode::DecodeOnly, "3 4 5 6 7 8 "},
        ExaminerCase{"FiveWithoutIdr", "PPPPP", DecodeMode::DecodeOnly, "0 1 2 3 4 "},
        ExaminerCase{"FiveWithIdrInFront", "IPPPP", DecodeMode::DecodeOnly, "0 1 2 3 4 "},
        // A unit that cannot be parsed goes once; the walk goes on behind it.
        ExaminerCase{"BrokenUnitDroppedOnce", "PPXPPPP", DecodeMode::DecodeOnly, "0 1 3 4 5 6 "},
        ExaminerCase{"BrokenUnitLeavesShortQueue", "PPXPP", DecodeMode::Normal, "0 1 3 4 "}};
    for (const ExaminerCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = queueOf(c.pattern);
        // This call shortens the queue in place, so the positions are read after it.
        EXPECT_EQ(H264QueueExaminer::examineQueue(queue), c.mode);
        EXPECT_EQ(positions(queue), c.remaining);
    }
}

TEST(H264QueueExaminerCountOnlyTest, AnswersByLengthAndKeepsTheQueue)
{
    auto shortQueue = queueOf("PPPP");
    EXPECT_EQ(H264QueueExaminer::countOnly(shortQueue), DecodeMode::Normal);
    // The IDR unit at position 2 must cause no drop here: all five items stay and are counted.
    auto longQueue = queueOf("PPIPP");
    EXPECT_EQ(H264QueueExaminer::countOnly(longQueue), DecodeMode::DecodeOnly);
    EXPECT_EQ(longQueue.size(), 5u);
}
