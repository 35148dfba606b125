#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// H.264 streams made with the ffmpeg command (libx264) once per process into a temporary folder,
// and ffmpeg's own readings of them: its trace_headers output and its BGRA decode. Every stream
// carries access unit delimiters, so it splits into one unit per picture at them.
namespace H264Testing {

struct TestStream {
    std::string name;
    std::string path;
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> bytes;
};

// "baseline" 176x144 (IDRs at pictures 0 and 3), "main" 320x240 with B pictures, "high" 1920x1080
// with a PPS scaling matrix, "wide" 1366x768, "slices" 640x360 in 4 slices, "bench" 1920x1080 of
// 24 pictures, "oversize" 7696x4320 of 1 picture (just past an 8K display's area), "tiny" 16x16 and
// "medium" 240x160 of 1 picture, "cropped" 176x144 of 1 picture whose SPS crops it to the 16x16 at its
// top left, "default8k", "slow8k" and "veryslow8k" 7680x4320 of 1 picture with x264's default, slow
// and veryslow presets, "ultrafast8k" 7680x4320 of 2 pictures with its ultrafast preset (one
// reference, picture order type 2). Throws std::runtime_error when
// ffmpeg or libx264 fails.
const TestStream& stream(const std::string& name);

// One header as trace_headers prints it: its title and the last value of each element.
struct TracedUnit {
    std::string title;
    std::map<std::string, std::int64_t> fields;
};
// The headers of the stream's packets, in order (the extradata copy left out).
std::vector<TracedUnit> traceHeaders(const TestStream& stream);

// Every picture of the stream decoded by the ffmpeg command into BGRA, one after the other, with
// the scaler flags given ("bicubic", "bilinear").
std::vector<std::uint8_t> ffmpegBgra(const TestStream& stream, const std::string& scalerFlags);

// The stream cut in front of each access unit delimiter.
std::vector<std::vector<std::uint8_t>> accessUnits(const std::vector<std::uint8_t>& bytes);

// The unit up to its first picture's slice: the parameter sets (and whatever else precedes them)
// alone, so that a decoder is asked for its pictures without decoding one. The whole unit when it
// holds no slice.
std::vector<std::uint8_t> beforeFirstPicture(const std::vector<std::uint8_t>& unit);

// Runs a shell command; its standard output and error, or std::runtime_error on a non-zero exit.
std::string run(const std::string& command);

} // namespace H264Testing
