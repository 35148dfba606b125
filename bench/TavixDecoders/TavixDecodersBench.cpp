// One frame of 128x128 tiles decoded by TavixDecoders with 1, 2, 4 and 8 workers, per codec at
// 1080p and 4K; the units are made once by our encoders (CharLS for JPEG-LS). RAW is also set
// against a memcpy of the same bytes, and the ratio memcpy time / RAW time is printed at exit
// (the target is at least 0.8). The memcpy is like for like: each payload, copied anew for the
// frame as the decoder gets it, memcpy'd whole into one of three frames in turn as the pool lends
// them, its payloads freed within the frame's time as the decoder frees them. Printed with it:
// the ratio to the same rows copied without the decoder, and to one contiguous memcpy between two
// warm buffers (for information: at 1080p both buffers stay in the cache).
#include "Extensions/Kinetra/TavixDecoders/TavixDecoderMetaData.h"
#include "Extensions/Kinetra/TavixDecoders/testing/TavixUnits.h"
#include "Properties/PropertiesSystem.h"
#include "video/decoder/RowCopy.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace TavixTesting;

namespace {

constexpr std::uint32_t kTile = 128;

struct Resolution {
    const char* name;
    std::uint32_t width, height;
};
constexpr Resolution kResolutions[] = {{"1080p", 1920, 1080}, {"4K", 3840, 2160}};
constexpr ImageCodec kCodecs[] = {ImageCodec::RAW, ImageCodec::Tavix2, ImageCodec::Tavix3, ImageCodec::JPEGLS1};

const std::vector<DecoderData>& units(ImageCodec codec, const Resolution& resolution)
{
    static std::map<std::string, std::vector<DecoderData>> cache;
    const std::string key = std::to_string(int(codec)) + resolution.name;
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    const auto picture = LegacyDecoderTesting::desktopPicture(resolution.width, resolution.height);
    std::vector<DecoderData> out;
    for (std::uint32_t y = 0; y < resolution.height; y += kTile)
        for (std::uint32_t x = 0; x < resolution.width; x += kTile)
            out.push_back(codedUnit(codec, picture, x, y, std::min(kTile, resolution.width - x),
                                    std::min(kTile, resolution.height - y)));
    out.push_back(endUnit());
    return cache.emplace(key, std::move(out)).first->second;
}

std::map<std::string, double>& secondsPerFrame()
{
    static std::map<std::string, double> results;
    return results;
}

void decodeFrames(benchmark::State& state, ImageCodec codec, Resolution resolution, int workers)
{
    DecoderConfig decoderConfig = config(codec, resolution.width, resolution.height);
    const auto properties = TavixDecoderMetaData().properties();
    auto system = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    for (const auto& info : properties)
        system->registerProperty(info, Utilities::IProperty::CODE);
    system->setPropertyValue(TavixDecoderMetaData::kThreadsKey, std::to_string(workers), Utilities::IProperty::CODE);
    decoderConfig.properties = system;
    TavixDecoders decoder(std::move(decoderConfig));
    const std::vector<DecoderData>& frame = units(codec, resolution);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<DecoderData> copies = frame;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        VideoPoolCheckout out;
        for (DecoderData& unit : copies)
            out = decoder.decode(std::move(unit), DecodeMode::Normal);
        benchmark::DoNotOptimize(out.get());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    secondsPerFrame()[std::string(Cxx::getParser<ImageCodec>().toString(codec)) + "/" + resolution.name + "/" +
                      std::to_string(workers)] = seconds / double(state.iterations());
}

void copyFrame(benchmark::State& state, Resolution resolution)
{
    const std::vector<DecoderData>& frame = units(ImageCodec::RAW, resolution);
    const std::size_t bytes = std::size_t(resolution.width) * resolution.height * 4;
    std::vector<std::vector<std::uint8_t>> targets(TavixDecoders::kPoolFrames, std::vector<std::uint8_t>(bytes, 0));
    double seconds = 0;
    std::size_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<DecoderData> copies = frame;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::uint8_t* target = targets[turn++ % targets.size()].data();
        std::size_t at = 0;
        for (const DecoderData& unit : copies) {
            std::memcpy(target + at, unit.data.data(), std::min(unit.data.size(), bytes - at));
            at += std::min(unit.data.size(), bytes - at);
        }
        benchmark::ClobberMemory();
        copies.clear();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    secondsPerFrame()[std::string("memcpy/") + resolution.name] = seconds / double(state.iterations());
}

void copyWarmFrame(benchmark::State& state, Resolution resolution)
{
    const std::size_t bytes = std::size_t(resolution.width) * resolution.height * 4;
    std::vector<std::uint8_t> source(bytes, 1), target(bytes, 0);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    secondsPerFrame()[std::string("memcpyWarm/") + resolution.name] = seconds / double(state.iterations());
}

// The decoder's inputs and outputs without the decoder: the units' rows, from payloads copied
// anew for each frame as the decoder gets them, memcpy'd (or streamed, as the decoder copies into
// a frame this large) into one of three frames in turn as the pool lends them. Set against RAW it
// shows what the decoder adds to the copy itself; the two forms show what streaming saves.
void copyRows(benchmark::State& state, Resolution resolution, bool streamed)
{
    const std::vector<DecoderData>& frame = units(ImageCodec::RAW, resolution);
    const std::size_t stride = std::size_t(resolution.width) * 4;
    std::vector<std::vector<std::uint8_t>> targets(TavixDecoders::kPoolFrames,
                                                   std::vector<std::uint8_t>(stride * resolution.height, 0));
    double seconds = 0;
    std::size_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<DecoderData> copies = frame;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::uint8_t* target = targets[turn++ % targets.size()].data();
        for (std::size_t i = 0; i + 1 < copies.size(); ++i) {
            const std::uint32_t x = (i % ((resolution.width + kTile - 1) / kTile)) * kTile;
            const std::uint32_t y = (i / ((resolution.width + kTile - 1) / kTile)) * kTile;
            const std::size_t rowBytes = std::size_t(std::min(kTile, resolution.width - x)) * 4;
            const std::uint8_t* source = copies[i].data.data();
            const std::uint32_t rows = std::min(kTile, resolution.height - y);
            if (streamed) {
                OrvCodec::RowCopy::copyStreaming(target + y * stride + x * 4, stride, source, rowBytes, rowBytes, rows);
                continue;
            }
            for (std::uint32_t row = 0; row < rows; ++row)
                std::memcpy(target + (y + row) * stride + x * 4, source + row * rowBytes, rowBytes);
        }
        benchmark::ClobberMemory();
        copies.clear();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    secondsPerFrame()[std::string(streamed ? "rowStream/" : "rowCopy/") + resolution.name] =
        seconds / double(state.iterations());
}

struct Report {
    // The results outlive the report, which prints them at exit.
    Report() { secondsPerFrame(); }
    ~Report()
    {
        auto& results = secondsPerFrame();
        std::printf("\n%-22s %12s\n", "codec/size/workers", "ms/frame");
        for (const auto& [name, seconds] : results)
            std::printf("%-22s %12.3f\n", name.c_str(), seconds * 1e3);
        for (const Resolution& resolution : kResolutions)
            for (int workers : {1, 2, 4, 8}) {
                const auto raw = results.find(std::string("RAW/") + resolution.name + "/" + std::to_string(workers));
                const auto copy = results.find(std::string("memcpy/") + resolution.name);
                const auto rows = results.find(std::string("rowCopy/") + resolution.name);
                const auto warm = results.find(std::string("memcpyWarm/") + resolution.name);
                if (raw != results.end() && copy != results.end() && raw->second > 0)
                    std::printf("RAW/%s/%d speed relative to memcpy of the same payloads into the frame rotation: "
                                "%.2f (target >= 0.80)\n",
                                resolution.name, workers, copy->second / raw->second);
                if (raw != results.end() && rows != results.end() && raw->second > 0)
                    std::printf("RAW/%s/%d speed relative to the same rows memcpy'd into a frame rotation: %.2f\n",
                                resolution.name, workers, rows->second / raw->second);
                if (raw != results.end() && warm != results.end() && raw->second > 0)
                    std::printf("RAW/%s/%d speed relative to one warm contiguous memcpy (information): %.2f\n",
                                resolution.name, workers, warm->second / raw->second);
            }
    }
} g_report;

const bool g_registered = [] {
    for (const Resolution& resolution : kResolutions) {
        benchmark::RegisterBenchmark((std::string("memcpy/") + resolution.name).c_str(), copyFrame, resolution)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("memcpyWarm/") + resolution.name).c_str(), copyWarmFrame, resolution)
            ->Unit(benchmark::kMillisecond);
        for (bool streamed : {false, true})
            benchmark::RegisterBenchmark((std::string(streamed ? "rowStream/" : "rowCopy/") + resolution.name).c_str(),
                                         copyRows, resolution, streamed)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        for (ImageCodec codec : kCodecs)
            for (int workers : {1, 2, 4, 8})
                benchmark::RegisterBenchmark((std::string(Cxx::getParser<ImageCodec>().toString(codec)) + "/" +
                                              resolution.name + "/" + std::to_string(workers))
                                                 .c_str(),
                                             decodeFrames, codec, resolution, workers)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
    }
    return true;
}();

} // namespace
