// Megapixels per second of encoding and decoding a 1920x1080 desktop-like RGB image, lossless, in
// each interleave mode, with our codec and with CharLS side by side; the ratio ours / CharLS is
// printed at the end (goal: at least 1.0 in every row). CharLS takes and gives non-interleaved
// images as planes, ours as pixel-interleaved lines, which is what a caller of each gets.
#include "video/jpegls/tests/JpegLsTestSupport.h"

#include <benchmark/benchmark.h>
#include <charls/charls.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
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
    const std::vector<uint8_t> source =
        interleave == 0 ? toPlanar(image(), kWidth, kHeight, kComponents) : image();
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * kComponents * 2);
    for (auto _ : state) {
        charls::jpegls_encoder encoder;
        encoder.frame_info({kWidth, kHeight, 8, kComponents})
            .interleave_mode(static_cast<charls::interleave_mode>(interleave))
            .near_lossless(0);
        encoder.destination(out);
        benchmark::DoNotOptimize(encoder.encode(source));
    }
    setRate(state);
}

struct MemoryReader {
    const std::vector<uint8_t>* stream;
    size_t position;
};

unsigned readMemory(void* user, unsigned char* buffer, unsigned capacity)
{
    auto* r = static_cast<MemoryReader*>(user);
    const size_t n = std::min<size_t>(capacity, r->stream->size() - r->position);
    std::memcpy(buffer, r->stream->data() + r->position, n);
    r->position += n;
    return static_cast<unsigned>(n);
}

void oursDecode(benchmark::State& state)
{
    const int interleave = static_cast<int>(state.range(0));
    const auto stream = encodeOurs(makeInfo(kWidth, kHeight, kComponents, interleave, 0), image().data());
    std::vector<uint8_t> out(image().size());
    Codec codec;
    for (auto _ : state) {
        MemoryReader reader{&stream, 0};
        if (!JPEGLS_StartDecode(codec.handle, readMemory, &reader) ||
            !JPEGLS_Decode(codec.handle, out.data(), kWidth * kComponents)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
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

BENCHMARK(oursEncode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(charlsEncode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(oursDecode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(charlsDecode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Keeps each run's time per image so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the mean stands for the benchmark, else its single run.
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "mean"
                                                  : !m_fromMean.count(run.run_name.str())) {
                m_seconds[run.run_name.str()] = run.GetAdjustedRealTime();
                if (run.run_type == Run::RT_Aggregate) {
                    m_fromMean.insert(run.run_name.str());
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\nours / CharLS speed ratio (1920x1080 RGB, lossless, one thread):\n");
        for (const char* op : {"Encode", "Decode"}) {
            for (const char* ilv : {"0", "1", "2"}) {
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
    std::set<std::string> m_fromMean;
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
