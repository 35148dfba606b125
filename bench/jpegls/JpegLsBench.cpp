// Megapixels per second of encoding and decoding a 1920x1080 desktop-like RGB image, lossless,
// with our codec and with CharLS side by side; the ratio ours / CharLS is printed at the end
// (goal: at least 1.0 in every row).
#include "video/jpegls/tests/JpegLsTestSupport.h"

#include <benchmark/benchmark.h>
#include <charls/charls.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace JpegLsTest;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kComponents = 3;

const std::vector<uint8_t>& image()
{
    static const std::vector<uint8_t> pixels = makeImage(Pattern::Desktop, kWidth, kHeight, kComponents, 3);
    return pixels;
}

void setRate(benchmark::State& state)
{
    state.counters["MP/s"] =
        benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void oursEncode(benchmark::State& state)
{
    const int interleave = static_cast<int>(state.range(0));
    const JInfo info = makeInfo(kWidth, kHeight, kComponents, interleave, 0);
    Codec codec;
    std::vector<uint8_t> out;
    out.reserve(kWidth * kHeight * kComponents);
    for (auto _ : state) {
        if (!encodeOurs(codec, info, image().data(), out)) {
            state.SkipWithError("encode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state);
}

void charlsEncode(benchmark::State& state)
{
    const int interleave = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto out = encodeCharLs(image(), kWidth, kHeight, kComponents, interleave, 0);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state);
}

void oursDecode(benchmark::State& state)
{
    const int interleave = static_cast<int>(state.range(0));
    const auto stream = encodeOurs(makeInfo(kWidth, kHeight, kComponents, interleave, 0), image().data());
    Codec codec;
    for (auto _ : state) {
        Decoded d = decodeOurs(codec, stream);
        if (!d.ok) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(d.pixels.data());
    }
    setRate(state);
}

void charlsDecode(benchmark::State& state)
{
    const int interleave = static_cast<int>(state.range(0));
    const auto stream = encodeCharLs(image(), kWidth, kHeight, kComponents, interleave, 0);
    std::vector<uint8_t> out(image().size());
    for (auto _ : state) {
        charls::jpegls_decoder decoder(stream, true);
        decoder.decode(out);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state);
}

BENCHMARK(oursEncode)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(charlsEncode)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(oursDecode)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(charlsDecode)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Keeps each run's time per image so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\nours / CharLS speed ratio (1920x1080 RGB, lossless, one thread):\n");
        for (const char* op : {"Encode", "Decode"}) {
            for (const char* ilv : {"1", "2"}) {
                const auto ours = m_seconds.find(std::string("ours") + op + "/" + ilv);
                const auto theirs = m_seconds.find(std::string("charls") + op + "/" + ilv);
                if (ours != m_seconds.end() && theirs != m_seconds.end() && ours->second > 0) {
                    std::printf("  %s ILV %s: %.2f\n", op, ilv, theirs->second / ours->second);
                }
            }
        }
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
