#include "bench/glassToGlass/StageTimeline.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {
constexpr int64_t kSwapMarkSlackNs = 2'000'000;
constexpr uint32_t kLastStage = static_cast<uint32_t>(Utilities::StageTrace::Stage::PaintDrawn);
} // namespace

const char* const StageTimeline::kSpanNames[kSpans] = {"draw>capture", "capture", "request", "encode", "wire",
                                                       "decode",       "toPaint", "paint",   "swap",   "toScreen"};

std::vector<StageTimeline::Record> StageTimeline::read(const std::string& path)
{
    std::vector<Record> records;
    std::ifstream file(path, std::ios::binary);
    Record record{};
    while (file.read(reinterpret_cast<char*>(&record), sizeof(record))) {
        records.push_back(record);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.monotonicNs < b.monotonicNs; });
    return records;
}

StageTimeline::StageTimeline(std::vector<Record> records) : m_times(kLastStage + 1)
{
    for (const Record& r : records) {
        if (r.stage >= 1 && r.stage <= kLastStage) {
            m_times[r.stage].push_back(r.monotonicNs);
        }
    }
    for (auto& times : m_times) {
        std::sort(times.begin(), times.end());
    }
}

int64_t StageTimeline::firstFrom(Stage stage, int64_t from) const
{
    const auto& times = m_times[static_cast<uint32_t>(stage)];
    const auto it = std::lower_bound(times.begin(), times.end(), from);
    return it == times.end() ? -1 : *it;
}

int64_t StageTimeline::lastUntil(Stage stage, int64_t until) const
{
    const auto& times = m_times[static_cast<uint32_t>(stage)];
    const auto it = std::upper_bound(times.begin(), times.end(), until);
    return it == times.begin() ? -1 : *(it - 1);
}

bool StageTimeline::spans(const Event& event, double (&ms)[kSpans]) const
{
    // The sender's stages, back from each update sent after the origin until one whose capture
    // started at or after it.
    int64_t sent = event.originNs, captureStart = -1, captureEnd = -1, process = -1;
    for (;;) {
        sent = firstFrom(Stage::Sent, sent);
        if (sent < 0 || sent > event.seenNs) {
            return false;
        }
        process = lastUntil(Stage::ProcessStart, sent);
        captureEnd = lastUntil(Stage::CaptureEnd, process);
        captureStart = lastUntil(Stage::CaptureStart, captureEnd);
        if (process >= 0 && captureEnd >= 0 && captureStart >= event.originNs) {
            break;
        }
        if (captureStart < 0 || process < 0 || captureEnd < 0) {
            return false;
        }
        ++sent;
    }
    // The receiver's, back from the last swap before the change was seen: that paint showed it,
    // with the newest picture decoded before it (the receiver may still be painting older updates
    // when this one is sent, so its first stages after the sending may be theirs).
    // The swap's mark follows the swap: a probe may read its picture just before it.
    const int64_t paintEnd = lastUntil(Stage::PaintEnd, event.seenNs + kSwapMarkSlackNs);
    const int64_t paintStart = paintEnd < 0 ? -1 : lastUntil(Stage::PaintStart, paintEnd);
    const int64_t decodeEnd = paintStart < 0 ? -1 : lastUntil(Stage::DecodeEnd, paintStart);
    const int64_t decodeStart = decodeEnd < 0 ? -1 : lastUntil(Stage::DecodeStart, decodeEnd);
    if (decodeStart < sent) {
        return false;
    }
    // A paint of the widget alone has no separate swap: its drawing ends with it.
    const int64_t drawn = std::min(paintEnd, std::max(paintStart, firstFrom(Stage::PaintDrawn, paintStart)));
    const int64_t at[kSpans + 1] = {event.drawnNs, captureStart, captureEnd, process,  sent,        decodeStart,
                                    decodeEnd,     paintStart,   drawn,      paintEnd, event.seenNs};
    for (int i = 0; i < kSpans; ++i) {
        ms[i] = (at[i + 1] - at[i]) / 1e6;
    }
    // The window shows a paint's picture once its swap is done; a later sight is the probe's.
    ms[kSpans - 1] = std::max(0.0, ms[kSpans - 1]);
    return true;
}

StageTimeline::Summary StageTimeline::summarise(const std::vector<Event>& events) const
{
    Summary summary;
    std::vector<double> each[kSpans];
    for (const Event& event : events) {
        double ms[kSpans];
        if (spans(event, ms)) {
            ++summary.events;
            for (int i = 0; i < kSpans; ++i) {
                each[i].push_back(ms[i]);
            }
        }
    }
    for (int i = 0; i < kSpans; ++i) {
        auto& values = each[i];
        if (!values.empty()) {
            std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
            summary.p50Ms[i] = values[values.size() / 2];
        }
    }
    return summary;
}
