// Helpers of the JPEG-LS tests: generated desktop-like images, our codec and CharLS driven over
// memory, and the messages the codec reports.
#pragma once

#include "video/jpegls/jpegls.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace JpegLsTest {

// Photo: smooth natural-looking tones with fine grain, a flat patch and sharp edges, in the manner
// of the photographic test images of ISO/IEC 14495-1's conformance set.
enum class Pattern { Desktop, Text, Flat, Gradient, Noise, Photo };

const char* patternName(Pattern pattern);

// Pixel-interleaved 8-bit samples, width * height * components.
std::vector<uint8_t> makeImage(Pattern pattern, int width, int height, int components, uint32_t seed = 1);

struct Codec {
    Codec();
    ~Codec();
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;
    JLSCodec* handle;
    std::vector<std::string> messages;
    std::string allMessages() const;
};

// Our encoder over memory; false when a call fails.
bool encodeOurs(Codec& codec, const JInfo& info, const void* pixels, std::vector<uint8_t>& out);
std::vector<uint8_t> encodeOurs(const JInfo& info, const void* pixels);

struct Decoded {
    bool ok = false;
    JInfo info{};
    std::vector<uint8_t> pixels;
    std::string messages;
};

// Our decoder over memory, whole image; readChunk limits what each read call returns.
Decoded decodeOurs(Codec& codec, const std::vector<uint8_t>& stream, unsigned readChunk = JPEGLS_IO_BUFFER_SIZE);
Decoded decodeOurs(const std::vector<uint8_t>& stream);

JInfo makeInfo(int width, int height, int components, int interleave, int near, int alphabet = 256);

// CharLS, 8-bit; interleave 0 takes planar samples, 1 and 2 pixel-interleaved ones.
std::vector<uint8_t> encodeCharLs(const std::vector<uint8_t>& pixels, int width, int height, int components,
                                  int interleave, int near);
std::vector<uint8_t> decodeCharLs(const std::vector<uint8_t>& stream, int& interleave);

std::vector<uint8_t> toPlanar(const std::vector<uint8_t>& pixels, int width, int height, int components);
std::vector<uint8_t> fromPlanar(const std::vector<uint8_t>& planar, int width, int height, int components);

int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

struct Marker {
    int code;      // 0xFFxx
    size_t offset; // of the 0xFF byte
    int length;    // segment length field, 0 for markers without one
};

// The markers of a stream in order, segments skipped by their length and scan data by the
// stuffing rule (inside coded data a 0xFF is never followed by a byte of 0x80 or more).
std::vector<Marker> listMarkers(const std::vector<uint8_t>& stream);
std::vector<int> markerCodes(const std::vector<uint8_t>& stream);
std::optional<Marker> findMarker(const std::vector<Marker>& markers, int code, int occurrence = 0);

// Whole streams of our encoder and CharLS over small desktop and text images, with their pixels.
struct StreamCase {
    const char* name;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> pixels;
};
std::vector<StreamCase> sampleStreams();

// The decoder fuzzer's seeds, by file name: the sample streams and streams of the rarer header
// and coding options (restarts, colour transforms, subsampling, four components, 16 bits).
std::vector<std::pair<std::string, std::vector<uint8_t>>> fuzzerSeeds();

} // namespace JpegLsTest
