#pragma once

#include <cstdint>
#include <optional>

// The checks a MediaStream sender applies to values from a receiver before they steer its
// pipelines, and to values it puts into narrower wire fields. A value outside its range is
// clamped, never wrapped: a quality of 300 or a rate of 70000 must not become 44 or 4464.
namespace SenderWireValues {

// The image quality scale of the encoders.
constexpr int kMaxQuality = 100;
// The sources never run slower than one frame per second: a receiver's 0 would stop them.
constexpr std::uint16_t kMinRate = 1;
constexpr std::uint16_t kMaxRate = 65535;

// A receiver's quality, clamped to 0..100.
std::uint8_t quality(int requested);
// A receiver's frame or capture rate truncated toward zero and clamped to kMinRate..kMaxRate;
// nothing for a value that is not a number (the request is dropped).
std::optional<std::uint16_t> rate(float requested);
// A coordinate for a 16-bit wire field, clamped to the signed 16-bit range.
std::int16_t coordinate(int value);

} // namespace SenderWireValues
