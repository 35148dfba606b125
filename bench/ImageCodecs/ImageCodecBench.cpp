// Encode and decode speed (megapixels per second) and PSNR of the RERUZ and ZaDore codecs on a
// generated 1920x1080 desktop image, with libjpeg-turbo at quality 85 on the same image. At exit the
// ratios of our speeds to libjpeg-turbo's are printed.
#include "Extensions/Kinetra/Encoders/RERUZ/RERUZ_Encoder.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEncoder.h"
#include "Extensions/Kinetra/Encoders/testing/DesktopImages.h"
#include "video/RERUZ/RERUZ_Decoder.h"
#include "video/ZaDore/ZaDoreDecoder.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Testing::Image;

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;
constexpr double kMegapixels = kWidth * kHeight / 1e6;

const Image& desktop()
{
    static const Image image = Testing::desktopImage(kWidth, kHeight, 21);
    return image;
}

struct Result {
    double megapixelsPerSecond = 0;
    double psnr = 0;
    size_t bytes = 0;
};

// Results by "codec/quality/encode|decode", printed with the ratios at exit.
struct Results {
    std::map<std::string, Result> entries;
    ~Results()
    {
        const auto jpegEncode = entries.find("jpeg/85/encode"), jpegDecode = entries.find("jpeg/85/decode");
        if (jpegEncode == entries.end() || jpegDecode == entries.end())
            return;
        std::printf("\n%-22s %10s %8s %10s %14s\n", "codec/quality/step", "MP/s", "PSNR dB", "bytes", "ratio to jpeg");
        for (const auto& [name, result] : entries) {
            const bool decode = name.size() > 7 && name.compare(name.size() - 6, 6, "decode") == 0;
            const double reference = (decode ? jpegDecode : jpegEncode)->second.megapixelsPerSecond;
            std::printf("%-22s %10.1f %8.2f %10zu %14.2f\n", name.c_str(), result.megapixelsPerSecond, result.psnr,
                        result.bytes, result.megapixelsPerSecond / reference);
        }
    }
};

Results& results()
{
    static Results r;
    return r;
}

void record(benchmark::State& state, const std::string& name, double psnr, size_t bytes)
{
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["PSNR"] = psnr;
    state.counters["bytes"] = static_cast<double>(bytes);
    Result& r = results().entries[name];
    r.psnr = psnr;
    r.bytes = bytes;
    r.megapixelsPerSecond = 0;
}

// Google Benchmark computes rates itself; the printed summary needs them too, so each benchmark
// measures its own wall time over its iterations.
class Stopwatch {
public:
    void start() { m_start = std::chrono::steady_clock::now(); }
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }

private:
    std::chrono::steady_clock::time_point m_start;
};

std::vector<const uint32_t*> constRows(const Image& image)
{
    std::vector<const uint32_t*> rows(image.height);
    for (uint32_t y = 0; y < image.height; ++y)
        rows[y] = image.pixels.data() + static_cast<size_t>(y) * image.width;
    return rows;
}

std::vector<uint8_t> reruzEncode(uint32_t quality)
{
    RERUZ_Encoder encoder;
    encoder.set_compression_quality(quality);
    encoder.setQualityBoost(true);
    std::vector<uint8_t> out(RERUZ_Encoder::max_stream_size(kWidth, kHeight));
    const std::vector<const uint32_t*> rows = constRows(desktop());
    size_t length = 0;
    encoder.encode_image(kWidth, kHeight, length, out.data(), out.size(), rows.data());
    out.resize(length);
    return out;
}

void BM_ReruzEncode(benchmark::State& state)
{
    const uint32_t quality = static_cast<uint32_t>(state.range(0));
    RERUZ_Encoder encoder;
    encoder.set_compression_quality(quality);
    encoder.setQualityBoost(true);
    std::vector<uint8_t> out(RERUZ_Encoder::max_stream_size(kWidth, kHeight));
    const std::vector<const uint32_t*> rows = constRows(desktop());
    size_t length = 0;
    Stopwatch watch;
    watch.start();
    for (auto _ : state) {
        encoder.encode_image(kWidth, kHeight, length, out.data(), out.size(), rows.data());
        benchmark::DoNotOptimize(out.data());
    }
    const double seconds = watch.seconds();
    Image decoded(kWidth, kHeight);
    std::vector<uint32_t*> decodedRows = decoded.rows();
    RERUZ_Decoder decoder;
    decoder.decode_image(kWidth, kHeight, out.data(), length, decodedRows.data());
    const std::string name = "reruz/" + std::to_string(quality) + "/encode";
    record(state, name, Testing::psnr(desktop(), decoded), length);
    results().entries[name].megapixelsPerSecond = kMegapixels * static_cast<double>(state.iterations()) / seconds;
}

void BM_ReruzDecode(benchmark::State& state)
{
    const uint32_t quality = static_cast<uint32_t>(state.range(0));
    const std::vector<uint8_t> stream = reruzEncode(quality);
    Image decoded(kWidth, kHeight);
    std::vector<uint32_t*> rows = decoded.rows();
    RERUZ_Decoder decoder;
    Stopwatch watch;
    watch.start();
    for (auto _ : state) {
        decoder.decode_image(kWidth, kHeight, stream.data(), stream.size(), rows.data());
        benchmark::DoNotOptimize(decoded.pixels.data());
    }
    const double seconds = watch.seconds();
    const std::string name = "reruz/" + std::to_string(quality) + "/decode";
    record(state, name, Testing::psnr(desktop(), decoded), stream.size());
    results().entries[name].megapixelsPerSecond = kMegapixels * static_cast<double>(state.iterations()) / seconds;
}

struct ZaDoreBuffers {
    std::vector<uint8_t> mode, coefficients, skip;
    int modeLength = 0, coefficientLength = 0, skipLength = 0;
    ZaDoreBuffers()
        : mode(ZaDoreEncoder::max_stream_size(kWidth, kHeight)), coefficients(mode.size()), skip(mode.size())
    {
    }
    size_t bytes() const { return static_cast<size_t>(modeLength + coefficientLength + skipLength); }
};

// The streams' buffers are sized for the worst case (about 50 MB each); made once, so that zeroing
// them does not crowd the codecs out of a profile of the benchmark.
ZaDoreBuffers& zadoreBuffers()
{
    static ZaDoreBuffers buffers;
    return buffers;
}

// Reference and source are one buffer, so every block is coded each time.
void zadoreEncode(ZaDoreEncoder& encoder, Image& frame, ZaDoreBuffers& s)
{
    s.modeLength = s.coefficientLength = s.skipLength = static_cast<int>(s.mode.size());
    encoder.encode(frame.pixels.data(), kWidth, frame.pixels.data(), kWidth, kWidth, kHeight, s.mode.data(),
                   s.modeLength, s.coefficients.data(), s.coefficientLength, s.skip.data(), s.skipLength);
}

int zadoreDecode(ZaDoreDecoder& decoder, Image& decoded, const ZaDoreBuffers& s)
{
    return decoder.decode(decoded.pixels.data(), kWidth, kWidth, kHeight, s.mode.data(),
                          static_cast<size_t>(s.modeLength), s.coefficients.data(),
                          static_cast<size_t>(s.coefficientLength), s.skip.data(), static_cast<size_t>(s.skipLength));
}

void BM_ZaDoreEncode(benchmark::State& state)
{
    const int quality = static_cast<int>(state.range(0));
    ZaDoreEncoder encoder;
    encoder.set_quality(quality);
    Image frame = desktop();
    ZaDoreBuffers& streams = zadoreBuffers();
    Stopwatch watch;
    watch.start();
    for (auto _ : state) {
        zadoreEncode(encoder, frame, streams);
        benchmark::DoNotOptimize(streams.mode.data());
    }
    const double seconds = watch.seconds();
    Image decoded(kWidth, kHeight);
    ZaDoreDecoder decoder;
    zadoreDecode(decoder, decoded, streams);
    const std::string name = "zadore/" + std::to_string(quality) + "/encode";
    record(state, name, Testing::psnr(desktop(), decoded), streams.bytes());
    results().entries[name].megapixelsPerSecond = kMegapixels * static_cast<double>(state.iterations()) / seconds;
}

void BM_ZaDoreDecode(benchmark::State& state)
{
    const int quality = static_cast<int>(state.range(0));
    ZaDoreEncoder encoder;
    encoder.set_quality(quality);
    Image frame = desktop();
    ZaDoreBuffers& streams = zadoreBuffers();
    zadoreEncode(encoder, frame, streams);
    Image decoded(kWidth, kHeight);
    ZaDoreDecoder decoder;
    Stopwatch watch;
    watch.start();
    for (auto _ : state) {
        zadoreDecode(decoder, decoded, streams);
        benchmark::DoNotOptimize(decoded.pixels.data());
    }
    const double seconds = watch.seconds();
    const std::string name = "zadore/" + std::to_string(quality) + "/decode";
    record(state, name, Testing::psnr(desktop(), decoded), streams.bytes());
    results().entries[name].megapixelsPerSecond = kMegapixels * static_cast<double>(state.iterations()) / seconds;
}

struct TurboHandle {
    tjhandle handle;
    explicit TurboHandle(tjhandle h) : handle(h) {}
    ~TurboHandle() { tjDestroy(handle); }
};

std::vector<uint8_t> jpegEncode(tjhandle handle)
{
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, reinterpret_cast<const unsigned char*>(desktop().pixels.data()), kWidth, 0, kHeight, TJPF_BGRX,
                &jpeg, &size, TJSAMP_420, 85, TJFLAG_FASTDCT);
    std::vector<uint8_t> out(jpeg, jpeg + size);
    tjFree(jpeg);
    return out;
}

void BM_JpegEncode(benchmark::State& state)
{
    TurboHandle compressor(tjInitCompress());
    std::vector<uint8_t> jpeg;
    Stopwatch watch;
    watch.start();
    for (auto _ : state) {
        jpeg = jpegEncode(compressor.handle);
        benchmark::DoNotOptimize(jpeg.data());
    }
    const double seconds = watch.seconds();
    TurboHandle decompressor(tjInitDecompress());
    Image decoded(kWidth, kHeight);
    tjDecompress2(decompressor.handle, jpeg.data(), jpeg.size(),
                  reinterpret_cast<unsigned char*>(decoded.pixels.data()), kWidth, 0, kHeight, TJPF_BGRX,
                  TJFLAG_FASTDCT);
    record(state, "jpeg/85/encode", Testing::psnr(desktop(), decoded), jpeg.size());
    results().entries["jpeg/85/encode"].megapixelsPerSecond =
        kMegapixels * static_cast<double>(state.iterations()) / seconds;
}

void BM_JpegDecode(benchmark::State& state)
{
    TurboHandle compressor(tjInitCompress());
    const std::vector<uint8_t> jpeg = jpegEncode(compressor.handle);
    TurboHandle decompressor(tjInitDecompress());
    Image decoded(kWidth, kHeight);
    Stopwatch watch;
    watch.start();
    for (auto _ : state) {
        tjDecompress2(decompressor.handle, jpeg.data(), jpeg.size(),
                      reinterpret_cast<unsigned char*>(decoded.pixels.data()), kWidth, 0, kHeight, TJPF_BGRX,
                      TJFLAG_FASTDCT);
        benchmark::DoNotOptimize(decoded.pixels.data());
    }
    const double seconds = watch.seconds();
    record(state, "jpeg/85/decode", Testing::psnr(desktop(), decoded), jpeg.size());
    results().entries["jpeg/85/decode"].megapixelsPerSecond =
        kMegapixels * static_cast<double>(state.iterations()) / seconds;
}

} // namespace

BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReruzEncode)->Arg(30)->Arg(65)->Arg(85)->Arg(95)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReruzDecode)->Arg(30)->Arg(65)->Arg(85)->Arg(95)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZaDoreEncode)->Arg(30)->Arg(65)->Arg(85)->Arg(95)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZaDoreDecode)->Arg(30)->Arg(65)->Arg(85)->Arg(95)->Unit(benchmark::kMillisecond);
