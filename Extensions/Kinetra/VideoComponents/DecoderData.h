#pragma once

#include "utilities/Statistics/StdTimer.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// One unit of encoded video on its way from a stream protocol client through the decode sink's
// queue to a decoder. A plain value; on the decode path it is moved, not copied. A copy owns its
// own bytes and carries the timer's start time.
//
// Side-data forms (little-endian): a 20-byte rectangle record (byte 0 the last-unit flag 0, then
// x, y, width, height as signed 32-bit values at bytes 4..19), a 32-byte end-of-update record
// (byte 0 the flag 1, a signed 64-bit time at bytes 24..31), or an 8-byte MediaStream time stamp.
struct DecoderData {
    // The code that marks "no unit": what the decode thread gets when woken to stop on an empty
    // queue.
    static constexpr std::uint8_t kNoUnit = 255;

    // The unit's codec, as the producer maps it (the low 8 bits of a registry codec id for
    // DisplayStream, 0 for MediaStream).
    std::uint8_t codec = 0;
    // The producer's control record; may be empty.
    std::vector<std::uint8_t> sideData;
    // The encoded payload.
    std::vector<std::uint8_t> data;
    // Started when the producer built the unit.
    Utilities::StdTimer<std::chrono::milliseconds> timer;
};

// What a decoder is asked to do with one unit.
enum class DecodeMode : std::int32_t {
    // Decode and return the picture when the unit completes one.
    Normal = 0,
    // Decode to keep the decoder's state complete; return no picture.
    DecodeOnly = 1,
    // Do not decode; return no picture.
    Skip = 2,
};

// Called by the decode thread, with the sink's queue lock held, before it takes the front unit
// (also on an empty queue). It may erase units and answers the mode for the unit taken next; it
// must neither block nor call back into the sink.
using QueueExaminer = std::function<DecodeMode(std::deque<DecoderData>&)>;

// A quality notice of the sink interface; nothing in it is read, so an empty record does.
struct QualityData {};
