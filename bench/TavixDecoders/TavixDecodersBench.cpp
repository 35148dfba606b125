// One frame of 128x128 tiles decoded by TavixDecoders with 1, 2, 4 and 8 workers, per codec at
// 1080p and 4K; the units are made once by our encoders (CharLS for JPEG-LS). RAW is also set
// against a memcpy of the same bytes, and the ratio memcpy time / RAW time is printed at exit
// (the target is at least 0.8).
#include "Extensions/Kinetra/TavixDecoders/TavixDecoderMetaData.h"
#include "Extensions/Kinetra/TavixDecoders/testing/TavixUnits.h"
#include "Properties/PropertiesSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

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
    const std::size_t bytes = std::size_t(resolution.width) * resolution.height * 4;
    std::vector<std::uint8_t> source(bytes, 1), target(bytes, 0);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    secondsPerFrame()[std::string("memcpy/") + resolution.name] = seconds / double(state.iterations());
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
                if (raw != results.end() && copy != results.end() && raw->second > 0)
                    std::printf("RAW/%s/%d speed relative to memcpy: %.2f (target >= 0.80)\n", resolution.name,
                                workers, copy->second / raw->second);
            }
    }
} g_report;

const bool g_registered = [] {
    for (const Resolution& resolution : kResolutions) {
        benchmark::RegisterBenchmark((std::string("memcpy/") + resolution.name).c_str(), copyFrame, resolution)
            ->Unit(benchmark::kMillisecond);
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
