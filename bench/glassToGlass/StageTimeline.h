#pragma once

// Where the milliseconds of a picture's road go, read from the stage trace both of telvane's
// processes append to (utilities/Statistics/StageTrace.h: one clock, since both run on this host).
// An event is a change drawn on the sender at some time and first seen in the viewer's window at a
// later one; its road is found in the trace by time: the first update sent whose capture started
// at or after the event's origin is the one that carried it (earlier captures read the screen
// before the change), the sender's earlier stages are that update's last ones before it; the
// receiver's are those of the last swap before the change was seen, back to the newest decode
// before that paint, which must have started after the update was sent. An event whose road is
// not whole counts in no stage.
//
// Threads: one thread at a time.
#include "utilities/Statistics/StageTrace.h"

#include <cstdint>
#include <string>
#include <vector>

class StageTimeline {
public:
    using Stage = Utilities::StageTrace::Stage;
    using Record = Utilities::StageTrace::Record;

    struct Event {
        int64_t originNs = 0; // the earliest a capture could have read the change
        int64_t drawnNs = 0;  // the change was on the sender's screen
        int64_t seenNs = 0;   // the change was in the viewer's window
    };
    // The spans of the road, in road order.
    static constexpr int kSpans = 10;
    static const char* const kSpanNames[kSpans];
    struct Summary {
        int events = 0;            // events whose road was whole
        double p50Ms[kSpans] = {}; // each span's median over those events
    };

    // The records of a trace file, in time order; empty when it cannot be read. A trailing part
    // record (a writer cut off) is left out.
    static std::vector<Record> read(const std::string& path);
    explicit StageTimeline(std::vector<Record> records);

    // The spans of one event, or false when its road is not whole in the trace.
    bool spans(const Event& event, double (&ms)[kSpans]) const;
    Summary summarise(const std::vector<Event>& events) const;

private:
    // The time of the first record of stage at or after from; -1 when none.
    int64_t firstFrom(Stage stage, int64_t from) const;
    // The time of the last record of stage at or before until; -1 when none.
    int64_t lastUntil(Stage stage, int64_t until) const;

    std::vector<std::vector<int64_t>> m_times; // per stage, in time order
};
