// The stage trace's file round-trips through the reader (records written by the trace itself, a
// writer's cut-off record left out), and a road is found by time: the update whose capture began
// after the change, not an earlier one still in flight, with the receiver's first stages after its
// sending; a road not whole before the change was seen counts nowhere.
#include "bench/glassToGlass/StageTimeline.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Stage = StageTimeline::Stage;
using Record = StageTimeline::Record;

constexpr int64_t kMs = 1'000'000;

Record at(int64_t ms, Stage stage)
{
    return Record{ms * kMs, static_cast<uint32_t>(stage), 1, 0};
}

// One update's road: captured at c, the rest at the offsets the spans name.
void road(std::vector<Record>& records, int64_t c)
{
    for (const Record& r :
         {at(c, Stage::CaptureStart), at(c + 2, Stage::CaptureEnd), at(c + 3, Stage::ProcessStart),
          at(c + 4, Stage::EncodeStart), at(c + 6, Stage::EncodeEnd), at(c + 7, Stage::Sent),
          at(c + 9, Stage::DecodeStart), at(c + 12, Stage::DecodeEnd), at(c + 13, Stage::HandOver),
          at(c + 15, Stage::PaintStart), at(c + 18, Stage::PaintDrawn), at(c + 19, Stage::PaintEnd)}) {
        records.push_back(r);
    }
}

TEST(StageTimelineTest, TheTracesRecordsReadBackWholeAndInTimeOrder)
{
    char name[] = "/tmp/stage-trace-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    // The trace reads its variable once, when first asked: nothing in this program asked before.
    setenv(Utilities::StageTrace::kVariable, name, 1);
    ASSERT_TRUE(Utilities::StageTrace::enabled());
    Utilities::StageTrace::mark(Stage::CaptureStart, 7);
    Utilities::StageTrace::mark(Stage::PaintEnd, 8);
    {
        std::ofstream part(name, std::ios::binary | std::ios::app);
        part.write("cut off", 7);
    }
    const std::vector<Record> records = StageTimeline::read(name);
    unlink(name);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].stage, static_cast<uint32_t>(Stage::CaptureStart));
    EXPECT_EQ(records[0].key, 7u);
    EXPECT_EQ(records[0].process, static_cast<uint32_t>(getpid()));
    EXPECT_EQ(records[1].stage, static_cast<uint32_t>(Stage::PaintEnd));
    EXPECT_LE(records[0].monotonicNs, records[1].monotonicNs);
    EXPECT_TRUE(StageTimeline::read("/nonexistent/stage.trace").empty());
}

TEST(StageTimelineTest, AChangeTakesTheRoadOfTheFirstCaptureAfterIt)
{
    std::vector<Record> records;
    // The sender takes one update at a time; the receiver still paints the first when the second
    // is sent.
    road(records, 100); // in flight when the change is drawn at 101: it read the screen before
    road(records, 108); // the change's own capture
    StageTimeline timeline(records);
    double ms[StageTimeline::kSpans];
    ASSERT_TRUE(timeline.spans({101 * kMs, 101 * kMs, 129 * kMs}, ms));
    // Drawn at 101; captured 108-110; taken 111; sent 115; decoded 117-120; paint 123-126, swapped
    // 127; seen 129.
    const double expected[StageTimeline::kSpans] = {7, 2, 1, 4, 2, 3, 3, 3, 1, 2};
    for (int i = 0; i < StageTimeline::kSpans; ++i) {
        EXPECT_DOUBLE_EQ(ms[i], expected[i]) << StageTimeline::kSpanNames[i];
    }
    // The probe saw it before its paint: no whole road.
    EXPECT_FALSE(timeline.spans({101 * kMs, 101 * kMs, 122 * kMs}, ms));
    // After the last update: none.
    EXPECT_FALSE(timeline.spans({200 * kMs, 200 * kMs, 300 * kMs}, ms));

    const StageTimeline::Summary summary = timeline.summarise(
        {{101 * kMs, 101 * kMs, 129 * kMs}, {99 * kMs, 100 * kMs, 121 * kMs}, {200 * kMs, 200 * kMs, 300 * kMs}});
    EXPECT_EQ(summary.events, 2);
    EXPECT_DOUBLE_EQ(summary.p50Ms[1], 2);
}

} // namespace
