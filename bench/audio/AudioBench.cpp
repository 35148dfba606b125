// The resampler's nanoseconds per output frame against libsamplerate's linear converter, each
// converting the same 16-bit blocks of 40 ms to 44100 Hz stereo 16-bit (libsamplerate with its
// own short/float conversions, as a player would use it); the ratios are printed at exit. Also
// the heap allocations per block in the steady state, and the time of one microphone fan-out to
// eight senders over TLS against the 40 ms a capture buffer lasts.
#include "bench/common/HeapAllocationCounter.h"
#include "receiver/audio/RecorderSubsystem.h"
#include "receiver/audio/Resampler.h"
#include "receiver/audio/testing/AudioRig.h"
#include "receiver/audio/testing/FakeRecorder.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    unsigned long inRate;
    unsigned long inChannels;
};

const Case kCases[] = {
    {"22050mono", 22050, 1},
    {"11025mono", 11025, 1},
    {"48000stereo", 48000, 2},
    {"44100stereo", 44100, 2},
};

constexpr unsigned long kOutRate = 44100;
constexpr unsigned long kOutChannels = 2;

std::vector<unsigned char> block(const Case& c)
{
    const unsigned long frames = c.inRate / 25;
    std::vector<short> s;
    for (unsigned long i = 0; i < frames; ++i) {
        for (unsigned long ch = 0; ch < c.inChannels; ++ch) {
            s.push_back(static_cast<short>(12000 * std::sin(2 * M_PI * 997.0 * i / c.inRate + ch)));
        }
    }
    std::vector<unsigned char> bytes(s.size() * 2);
    std::memcpy(bytes.data(), s.data(), bytes.size());
    return bytes;
}

struct Results {
    std::map<std::string, double> ours;
    std::map<std::string, double> theirs;
    ~Results()
    {
        std::printf("\n%-14s %14s %16s %12s\n", "case", "ours ns/frame", "libsamplerate", "ratio");
        for (const auto& [name, ns] : ours) {
            const auto peer = theirs.find(name);
            if (peer != theirs.end() && ns > 0) {
                std::printf("%-14s %14.2f %16.2f %12.2f\n", name.c_str(), ns, peer->second, peer->second / ns);
            }
        }
    }
};

Results& results()
{
    static Results r;
    return r;
}

void resampleOurs(benchmark::State& state, Case c)
{
    OrvAudio::Resampler resampler;
    resampler.setInputFormat(c.inChannels, OrvAudio::TypeInt16, c.inRate);
    resampler.setOutputFormat(kOutChannels, OrvAudio::TypeInt16, kOutRate);
    resampler.startStream();
    const std::vector<unsigned char> in = block(c);
    std::vector<unsigned char> out;
    resampler.resample(in, out);
    const double framesPerBlock = static_cast<double>(out.size() / 4);
    Bench::HeapAllocationCounter allocations;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        resampler.resample(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double frames = framesPerBlock * static_cast<double>(state.iterations());
    state.counters["ns/frame"] = ns / frames;
    state.counters["allocs/block"] = Bench::HeapAllocationCounter::available()
                                         ? static_cast<double>(allocations.allocations()) / state.iterations()
                                         : -1;
    results().ours[c.name] = ns / frames;
}

void resampleLibsamplerate(benchmark::State& state, Case c)
{
    int error = 0;
    SRC_STATE* src = src_new(SRC_LINEAR, static_cast<int>(kOutChannels), &error);
    const std::vector<unsigned char> in = block(c);
    const long inFrames = static_cast<long>(in.size() / (2 * c.inChannels));
    const double ratio = static_cast<double>(kOutRate) / c.inRate;
    const long outFrames = static_cast<long>(inFrames * ratio + 8);
    // libsamplerate converts rates only: a mono block is widened to stereo first, as our filter does.
    std::vector<short> wide(inFrames * kOutChannels);
    std::vector<float> inFloat(inFrames * kOutChannels);
    std::vector<float> outFloat(outFrames * kOutChannels);
    std::vector<short> outShort(outFrames * kOutChannels);
    const short* samples = reinterpret_cast<const short*>(in.data());
    double frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (long i = 0; i < inFrames; ++i) {
            wide[i * 2] = samples[i * c.inChannels];
            wide[i * 2 + 1] = samples[i * c.inChannels + c.inChannels - 1];
        }
        src_short_to_float_array(wide.data(), inFloat.data(), static_cast<int>(wide.size()));
        SRC_DATA data{};
        data.data_in = inFloat.data();
        data.data_out = outFloat.data();
        data.input_frames = inFrames;
        data.output_frames = outFrames;
        data.src_ratio = ratio;
        src_process(src, &data);
        src_float_to_short_array(outFloat.data(), outShort.data(), static_cast<int>(data.output_frames_gen * 2));
        benchmark::DoNotOptimize(outShort.data());
        frames += static_cast<double>(data.output_frames_gen);
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.counters["ns/frame"] = ns / frames;
    results().theirs[c.name] = ns / frames;
    src_delete(src);
}

// One 40 ms capture buffer handed to eight microphone sessions paired with senders over TLS:
// each converts it to its sender's format and sends it asynchronously.
void microphoneFanOut(benchmark::State& state)
{
    OrvAudio::Testing::AudioRig rig(OrvAudio::Testing::AudioRig::pki());
    // The capture thread waits for a buffer that never comes; the benchmark drives the fan-out.
    const auto subsystem = std::make_shared<OrvAudio::RecorderSubsystem>(
        [] { return std::make_shared<OrvAudio::Testing::FakeRecorder>(std::chrono::hours(1)); });
    std::vector<OrvAudio::Testing::AudioRig::Microphone*> microphones;
    for (int i = 0; i < 8; ++i) {
        OrvAudio::Testing::AudioRig::Microphone& m = rig.addMicrophone(subsystem);
        m.session->setRecorderFormat(2, 16, 44100);
        m.session->enable();
        microphones.push_back(&m);
    }
    const std::vector<unsigned char> buffer = block(kCases[0]);
    subsystem->sendAudio(buffer);
    std::size_t sent = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        subsystem->sendAudio(buffer);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++sent;
        state.PauseTiming();
        // As in capture, the next buffer comes after the senders have had time to take this one.
        for (auto* m : microphones) {
            m->peer->waitForBlocks(sent + 1, 2000);
        }
        state.ResumeTiming();
    }
    std::size_t dropped = 0;
    for (auto* m : microphones) {
        dropped += m->session->droppedBlocks();
        m->session->disable();
    }
    state.counters["dropped"] = static_cast<double>(dropped);
    const double perFanOut = seconds / static_cast<double>(state.iterations());
    state.counters["us/fanout"] = perFanOut * 1e6;
    state.counters["share_of_40ms"] = perFanOut / 0.040;
}

int registerAll()
{
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark((std::string("Resample/ours/") + c.name).c_str(), resampleOurs, c);
        benchmark::RegisterBenchmark((std::string("Resample/libsamplerate/") + c.name).c_str(), resampleLibsamplerate,
                                     c);
    }
    benchmark::RegisterBenchmark("MicrophoneFanOut/8", microphoneFanOut)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(300);
    return 0;
}

const int registered = registerAll();

} // namespace
