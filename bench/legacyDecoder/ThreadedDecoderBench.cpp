// The legacy decoder pool on whole-screen updates cut into 128x128 tiles (a desktop picture at
// 1080p and 4K), per codec with 1, 2, 4 and 8 workers and with the pool "Decoder.ThreadPoolSize" 0
// gives a session (one worker per hardware thread, at most 16; the "hw" rows): updates and decoded
// megabytes per second,
// and the latency from submitting a tile to taking its result. Peers decode the same tiles on one
// thread into the same surface: CharLS for JPEG-LS, libjpeg-turbo (quality 70, 4:2:0) for the
// block codecs, memcpy for RAW. At exit a table gives the speed-up over one worker and the ratio
// to the peer.
#include "video/decoder/ThreadedDecoder.h"
#include "video/decoder/testing/EncodedUpdates.h"

#include <benchmark/benchmark.h>
#include <boost/thread/thread.hpp>
#include <charls/charls.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace LegacyDecoderTesting;
using Clock = std::chrono::steady_clock;
using LegacyProtocol::ImageCodec;

namespace {

// Tiles at the right and bottom edges are cut to fit: at 1920x1080 there are 15 columns and 9
// rows, 135 tiles, and the last row is 56 pixels high (1080 - 8 * 128).
constexpr uint32_t kTile = 128;
// The rows of the pool a session makes with "Decoder.ThreadPoolSize" 0.
constexpr int kSettingZero = 99;
// The position in this array is the benchmarks' first argument and also indexes kCodecNames, so
// both must keep the same order. RAW has to stay at 0, because BM_Peer tests for codec 0 to skip
// the peer streams.
const ImageCodec kCodecs[] = {LegacyProtocol::RAW, LegacyProtocol::Tavix2, LegacyProtocol::Tavix3,
                              LegacyProtocol::JPEGLS1};
const char* const kCodecNames[] = {"RAW", "RERUZ", "ZaDore", "JPEG-LS"};
// The index is the benchmarks' second argument; registerAll loops over exactly two sizes, so a new
// entry needs that bound raised too.
const uint32_t kSizes[][2] = {{1920, 1080}, {3840, 2160}};

struct Tile {
    uint32_t x, y, w, h;
    std::vector<uint8_t> payload;
};

// pixelBytes counts decoded pixels at 4 bytes each, not the encoded payloads, so MB/s can be
// compared between codecs.
struct Screen {
    uint32_t width, height;
    std::vector<Tile> tiles;
    size_t pixelBytes = 0;
};

// Builds and encodes a screen on its first request and keeps it until exit. Callers may hold the
// reference, since a std::map does not move its elements when others are added. There is no lock:
// it is called from the benchmark thread, before the clock starts.
const Screen& screen(int codec, int size)
{
    static std::map<std::pair<int, int>, Screen> screens;
    auto& s = screens[{codec, size}];
    if (s.tiles.empty()) {
        s.width = kSizes[size][0];
        s.height = kSizes[size][1];
        // peerStreams passes the same arguments, so the JPEG peer compresses the same picture.
        const Picture picture = desktopPicture(s.width, s.height, 21);
        for (uint32_t y = 0; y < s.height; y += kTile)
            for (uint32_t x = 0; x < s.width; x += kTile) {
                const uint32_t w = std::min(kTile, s.width - x), h = std::min(kTile, s.height - y);
                s.tiles.push_back({x, y, w, h, encodeUpdate(kCodecs[codec], picture, x, y, w, h)});
                s.pixelBytes += size_t(w) * h * 4;
            }
    }
    return s;
}

// The image only points into pixels, so the vector must outlive it and must not be resized
// meanwhile. The stride is counted in pixels, the size in bytes.
std::shared_ptr<Imagery::Image> surfaceImage(std::vector<uint32_t>& pixels, uint32_t width, uint32_t height)
{
    auto out = std::make_shared<Imagery::Image>();
    out->data = reinterpret_cast<unsigned char*>(pixels.data());
    out->width = width;
    out->height = height;
    out->byteSize = width * height * 4;
    out->pixelStride = width;
    return out;
}

// BM_Peer fills only the two rates; its latencies stay 0 in the table.
struct Row {
    double updatesPerSecond = 0;
    double megabytesPerSecond = 0;
    double latencyMeanUs = 0;
    double latencyP99Us = 0;
};

// Rows by codec, size and workers (0 = the peer), printed with the ratios at exit.
struct Table {
    std::map<std::tuple<int, int, int>, Row> rows;
    // Runs when the static in table() is destroyed at exit. The map's key order groups rows by
    // codec and size, with the peer (0) first and the hw row (99) last.
    ~Table()
    {
        if (rows.empty())
            return;
        std::printf("\n%-8s %-10s %-8s %12s %10s %12s %12s %10s %10s\n", "codec", "size", "workers", "updates/s",
                    "MB/s", "latency us", "p99 us", "speed-up", "vs peer");
        for (const auto& [key, row] : rows) {
            const auto [codec, size, workers] = key;
            const auto one = rows.find({codec, size, 1}), peer = rows.find({codec, size, 0});
            const std::string sizeName = std::to_string(kSizes[size][0]) + "x" + std::to_string(kSizes[size][1]);
            const std::string workerName = workers == 0              ? "peer"
                                           : workers == kSettingZero ? "hw"
                                                                     : std::to_string(workers);
            // A run filtered to some benchmarks may lack the one-worker or the peer row; the
            // figure is then printed as 0.
            const double speedUp = one == rows.end() ? 0 : row.updatesPerSecond / one->second.updatesPerSecond;
            const double vsPeer = peer == rows.end() ? 0 : row.updatesPerSecond / peer->second.updatesPerSecond;
            std::printf("%-8s %-10s %-8s %12.0f %10.0f %12.0f %12.0f %10.2f %10.2f\n", kCodecNames[codec],
                        sizeName.c_str(), workerName.c_str(), row.updatesPerSecond, row.megabytesPerSecond,
                        row.latencyMeanUs, row.latencyP99Us, workers == 0 ? 0.0 : speedUp, workers == 0 ? 1.0 : vsPeer);
        }
    }
};

Table& table()
{
    static Table t;
    return t;
}

// This thread submits every tile of the screen while a second one takes the results, and the time
// runs from the first submit until the pool reports all tiles processed. Encoding the screen,
// starting the pool and allocating the surface stay outside the clock.
void BM_Pool(benchmark::State& state)
{
    const int codec = int(state.range(0)), size = int(state.range(1)), workers = int(state.range(2));
    const Screen& s = screen(codec, size);
    std::vector<uint32_t> pixels(size_t(s.width) * s.height);
    const auto output = surfaceImage(pixels, s.width, s.height);
    // kSettingZero stands for the setting's default, which lets the pool size itself.
    OrvCodec::ThreadedDecoder pool(workers == kSettingZero ? 0u : static_cast<unsigned>(workers));
    state.counters["workers"] = double(pool.threadCount());

    // Submit times by tile position, read by the consumer thread as results arrive.
    std::map<std::pair<int, int>, Clock::time_point> submitted;
    std::mutex mutex;
    std::vector<double> latencies;
    // The loop has no end of its own: the interrupt after the last iteration ends it through
    // boost::thread_interrupted, which is why this is a boost::thread.
    boost::thread consumer([&] {
        try {
            for (;;) {
                const auto r = pool.getNextDecodeResult();
                // Read before taking the mutex, so waiting for the submitting thread's lock does
                // not count as latency.
                const auto now = Clock::now();
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    latencies.push_back(
                        std::chrono::duration<double, std::micro>(now - submitted.at({r.x, r.y})).count());
                }
                pool.endDecodeResultUsage();
            }
        } catch (const boost::thread_interrupted&) {
        }
    });
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const Tile& tile : s.tiles) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Stored before the job is submitted, because a worker may finish before
                // submitDecodingJob returns, and the consumer's at() throws if the position is
                // missing. Any time spent inside the submit call is therefore part of the latency.
                submitted[{int(tile.x), int(tile.y)}] = Clock::now();
            }
            pool.submitDecodingJob(kCodecs[codec], tile.payload.data(), int(tile.payload.size()), tile.x, tile.y,
                                   tile.w, tile.h, tile.w, output);
        }
        pool.waitUntilAllDecodeIsProcessed();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    consumer.interrupt();
    // After the join no other thread touches latencies, so the code below reads it without the
    // mutex.
    consumer.join();

    std::sort(latencies.begin(), latencies.end());
    Row row;
    row.updatesPerSecond = double(s.tiles.size()) * double(state.iterations()) / seconds;
    row.megabytesPerSecond = double(s.pixelBytes) * double(state.iterations()) / seconds / 1e6;
    double sum = 0;
    for (double l : latencies)
        sum += l;
    row.latencyMeanUs = latencies.empty() ? 0 : sum / double(latencies.size());
    // The index stays below the size for any non-empty list: 135 latencies give 135 * 99 / 100 =
    // 133, the second largest.
    row.latencyP99Us = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
    state.counters["updates/s"] = row.updatesPerSecond;
    state.counters["MB/s"] = row.megabytesPerSecond;
    state.counters["latency_us"] = row.latencyMeanUs;
    state.counters["p99_us"] = row.latencyP99Us;
    // The library may call this function several times while it settles the iteration count; each
    // call replaces the row, so the last one is printed.
    table().rows[{codec, size, workers}] = row;
}

// The peers' streams for one screen: JPEG for the block codecs, bare JPEG-LS for JPEG-LS.
const std::vector<std::vector<uint8_t>>& peerStreams(int codec, int size)
{
    static std::map<std::pair<int, int>, std::vector<std::vector<uint8_t>>> all;
    auto& streams = all[{codec, size}];
    if (!streams.empty())
        return streams;
    const Screen& s = screen(codec, size);
    if (kCodecs[codec] == LegacyProtocol::JPEGLS1) {
        // Leaves out the payload's first 8 bytes, as CharLS expects its input to begin with the
        // JPEG-LS start marker.
        for (const Tile& tile : s.tiles)
            streams.emplace_back(tile.payload.begin() + 8, tile.payload.end());
        return streams;
    }
    const Picture picture = desktopPicture(s.width, s.height, 21);
    tjhandle compressor = tjInitCompress();
    for (const Tile& tile : s.tiles) {
        // A null buffer makes tjCompress2 allocate one, which is copied into streams and then
        // released with tjFree.
        unsigned char* jpeg = nullptr;
        unsigned long length = 0;
        const auto* first = reinterpret_cast<const unsigned char*>(picture.pixels.data() + tile.y * s.width + tile.x);
        tjCompress2(compressor, first, int(tile.w), int(s.width * 4), int(tile.h), TJPF_BGRX, &jpeg, &length,
                    TJSAMP_420, 70, 0);
        streams.emplace_back(jpeg, jpeg + length);
        tjFree(jpeg);
    }
    tjDestroy(compressor);
    return streams;
}

void BM_Peer(benchmark::State& state)
{
    const int codec = int(state.range(0)), size = int(state.range(1));
    const Screen& s = screen(codec, size);
    // RAW reads the tile payloads directly and needs no streams. For the others the conditional
    // yields a copy, which the reference keeps alive, made before timing.
    const auto& streams = codec == 0 ? std::vector<std::vector<uint8_t>>() : peerStreams(codec, size);
    std::vector<uint32_t> pixels(size_t(s.width) * s.height);
    tjhandle decompressor = tjInitDecompress();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (size_t i = 0; i < s.tiles.size(); ++i) {
            const Tile& tile = s.tiles[i];
            uint32_t* first = pixels.data() + size_t(tile.y) * s.width + tile.x;
            if (kCodecs[codec] == LegacyProtocol::RAW) {
                // Tile rows are packed at tile.w * 4 bytes while surface rows lie s.width * 4
                // apart, so each row is copied separately.
                for (uint32_t row = 0; row < tile.h; ++row)
                    std::memcpy(first + size_t(row) * s.width, tile.payload.data() + size_t(row) * tile.w * 4,
                                size_t(tile.w) * 4);
            } else if (kCodecs[codec] == LegacyProtocol::JPEGLS1) {
                charls::jpegls_decoder decoder(streams[i], true);
                // The size ends at the tile's last pixel, not at a full last row: a 128x128 tile
                // at 1080p gives 127 * 7680 + 512 = 975872 bytes. Counting 128 full rows would
                // reach past the surface for a bottom tile with x above 0.
                decoder.decode(first, size_t(tile.h - 1) * s.width * 4 + size_t(tile.w) * 4, s.width * 4);
            } else {
                tjDecompress2(decompressor, streams[i].data(), streams[i].size(),
                              reinterpret_cast<unsigned char*>(first), int(tile.w), int(s.width * 4), int(tile.h),
                              TJPF_BGRX, 0);
            }
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    tjDestroy(decompressor);
    Row row;
    row.updatesPerSecond = double(s.tiles.size()) * double(state.iterations()) / seconds;
    row.megabytesPerSecond = double(s.pixelBytes) * double(state.iterations()) / seconds / 1e6;
    state.counters["updates/s"] = row.updatesPerSecond;
    state.counters["MB/s"] = row.megabytesPerSecond;
    table().rows[{codec, size, 0}] = row;
}

// Both functions report their own time through SetIterationTime, so each registration needs
// UseManualTime.
void registerAll()
{
    for (int codec = 0; codec < 4; ++codec)
        for (int size = 0; size < 2; ++size) {
            const std::string name = std::string(kCodecNames[codec]) + "/" + std::to_string(kSizes[size][0]) + "x" +
                                     std::to_string(kSizes[size][1]);
            benchmark::RegisterBenchmark(("Peer/" + name).c_str(), BM_Peer)
                ->Args({codec, size})
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            for (int workers : {1, 2, 4, 8, kSettingZero})
                benchmark::RegisterBenchmark(
                    ("Pool/" + name + "/workers:" + (workers == kSettingZero ? "hw" : std::to_string(workers))).c_str(),
                    BM_Pool)
                    ->Args({codec, size, workers})
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
        }
}

// Initialising this constant registers the benchmarks before main starts; the comma expression
// only supplies a value.
const bool kRegistered = (registerAll(), true);

} // namespace
