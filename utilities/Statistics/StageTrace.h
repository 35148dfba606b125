#pragma once

#include <cstdint>

namespace Utilities {

// A timeline of where a picture is on its road, for a benchmark that runs both ends on one host:
// each mark appends one fixed-size Record (CLOCK_MONOTONIC, so the sender's and the receiver's
// stamps compare) to the file named by the environment variable TELVANE_STAGE_TRACE. Without the
// variable nothing is opened or written and a mark is one test of a flag. The file is opened for
// appending, so several processes may share it; each record is one write. Any thread.
class StageTrace {
public:
    // The stages in road order; the numbers are the file's and never change meaning.
    enum class Stage : std::uint32_t {
        CaptureStart = 1, // the sender starts reading the screen
        CaptureEnd = 2,   // the screen's picture is in a frame
        ProcessStart = 3, // the pipeline takes the frame (a request was there)
        EncodeStart = 4,
        EncodeEnd = 5,
        Sent = 6,        // the encoded update was handed to the connection
        DecodeStart = 7, // the receiver starts decoding a unit
        DecodeEnd = 8,
        HandOver = 9, // the decoded picture is handed to the paint
        PaintStart = 10,
        PaintEnd = 11,   // the window's buffers were swapped
        PaintDrawn = 12, // the paint's drawing is done and its swap starts
    };
    struct Record {
        std::int64_t monotonicNs;
        std::uint32_t stage;
        std::uint32_t process;
        std::uint64_t key; // what the marking side counts (a frame number), 0 when none
    };
    static_assert(sizeof(Record) == 24, "the file's record is 24 bytes");

    static constexpr const char* kVariable = "TELVANE_STAGE_TRACE";

    static bool enabled() { return descriptor() >= 0; }
    static void mark(Stage stage, std::uint64_t key = 0)
    {
        if (enabled())
            write(stage, key);
    }

private:
    static int descriptor();
    static void write(Stage stage, std::uint64_t key);
};

} // namespace Utilities
