// Megapixels per second of encoding and decoding a 1920x1080 desktop-like RGB image, lossless, in
// each interleave mode, with our codec and with CharLS side by side; the ratio ours / CharLS is
// printed at the end (goal: at least 1.0 in every row). CharLS takes and gives non-interleaved
// images as planes, ours as pixel-interleaved lines, which is what a caller of each gets.
//
// A fresh-process row follows: what one image costs a program that codes just one, as a viewer
// opening one file does. The program starts itself once per row and side (five times each, the
// median printed), and the child times a single encode or decode with a new codec; the image,
// the stream and the caller's destination are made and touched before the clock starts, so the
// figure holds the codec's own first-use costs (its buffers' page faults among them), which the
// loop above spreads over many images.
#include "video/jpegls/tests/JpegLsTestSupport.h"

#include <benchmark/benchmark.h>
#include <charls/charls.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

extern char** environ;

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
    const std::vector<uint8_t> source = interleave == 0 ? toPlanar(image(), kWidth, kHeight, kComponents) : image();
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

/* ---- one image in a fresh process ---- */

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The child's work: one image, one new codec, timed alone; prints "seconds faults".
int oneImage(const std::string& side, const std::string& op, int interleave)
{
    const bool ours = side == "ours", encode = op == "Encode";
    const std::vector<uint8_t>& pixels = image();
    std::vector<uint8_t> source = !ours && interleave == 0 ? toPlanar(pixels, kWidth, kHeight, kComponents) : pixels;
    std::vector<uint8_t> stream;
    if (!encode) {
        stream = ours ? encodeOurs(makeInfo(kWidth, kHeight, kComponents, interleave, 0), pixels.data())
                      : encodeCharLs(pixels, kWidth, kHeight, kComponents, interleave, 0);
    }
    // The destination is the caller's and already in memory.
    std::vector<uint8_t> out(encode ? pixels.size() * 2 : pixels.size(), 1);
    bool ok = true;
    const long faultsBefore = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    if (ours && encode) {
        out.clear();
        Codec codec;
        ok = encodeOurs(codec, makeInfo(kWidth, kHeight, kComponents, interleave, 0), source.data(), out);
    } else if (ours) {
        Codec codec;
        MemoryReader reader{&stream, 0};
        ok = JPEGLS_StartDecode(codec.handle, readMemory, &reader) &&
             JPEGLS_Decode(codec.handle, out.data(), kWidth * kComponents);
    } else if (encode) {
        charls::jpegls_encoder encoder;
        encoder.frame_info({kWidth, kHeight, 8, kComponents})
            .interleave_mode(static_cast<charls::interleave_mode>(interleave))
            .near_lossless(0);
        encoder.destination(out);
        ok = encoder.encode(source) > 0;
    } else {
        charls::jpegls_decoder decoder(stream, true);
        decoder.decode(out);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long faults = minorFaults() - faultsBefore;
    benchmark::DoNotOptimize(out.data());
    if (!ok) {
        return 1;
    }
    std::printf("%.6f %ld\n", seconds, faults);
    return 0;
}

struct OneImage {
    double seconds = 0;
    long faults = 0;
    bool ok = false;
};

// Runs this program as a child doing one image; its answer, or ok false.
OneImage runChild(const char* self, const std::string& side, const std::string& op, int interleave)
{
    OneImage result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const std::string flag = "--one-image=" + side + "/" + op + "/" + std::to_string(interleave);
    char* arguments[] = {const_cast<char*>(self), const_cast<char*>(flag.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;) {
        answer.append(buffer, static_cast<size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return result;
    }
    result.ok = std::sscanf(answer.c_str(), "%lf %ld", &result.seconds, &result.faults) == 2;
    return result;
}

void printFreshProcessRows(const char* self)
{
    constexpr int kRuns = 5;
    std::printf("\nOne image in a fresh process (median of %d processes; ms and the page faults of the timed call):\n",
                kRuns);
    std::printf("  %-14s %10s %8s %10s %8s %7s\n", "", "ours ms", "faults", "CharLS ms", "faults", "ratio");
    for (const char* op : {"Encode", "Decode"}) {
        for (int ilv : {0, 1, 2}) {
            OneImage median[2];
            bool ok = true;
            for (int side = 0; side < 2; ++side) {
                std::vector<OneImage> runs;
                for (int i = 0; i < kRuns; ++i) {
                    runs.push_back(runChild(self, side == 0 ? "ours" : "charls", op, ilv));
                    ok = ok && runs.back().ok;
                }
                std::sort(runs.begin(), runs.end(),
                          [](const OneImage& a, const OneImage& b) { return a.seconds < b.seconds; });
                median[side] = runs[kRuns / 2];
            }
            if (!ok) {
                std::printf("  %s ILV %d: a child failed\n", op, ilv);
                continue;
            }
            std::printf("  %-6s ILV %d    %10.2f %8ld %10.2f %8ld %7.2f\n", op, ilv, median[0].seconds * 1e3,
                        median[0].faults, median[1].seconds * 1e3, median[1].faults,
                        median[1].seconds / median[0].seconds);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The child of a fresh-process row: --one-image=ours|charls/Encode|Decode/interleave.
    if (argc == 2 && std::strncmp(argv[1], "--one-image=", 12) == 0) {
        const std::string what = argv[1] + 12;
        const size_t first = what.find('/'), second = what.rfind('/');
        if (first == std::string::npos || second == first) {
            return 2;
        }
        return oneImage(what.substr(0, first), what.substr(first + 1, second - first - 1),
                        std::atoi(what.c_str() + second + 1));
    }
    const std::string self = "/proc/self/exe";
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    printFreshProcessRows(self.c_str());
    benchmark::Shutdown();
    return 0;
}
