// Encode and decode speed (megapixels per second), PSNR and bytes of the RERUZ and ZaDore codecs on
// a generated 1920x1080 desktop image, beside libjpeg-turbo on the same image. The codecs' quality
// scales mean different things (ZaDore's 30 is about 41 dB, libjpeg-turbo's about 27 dB), so a
// ratio at the same quality number compares unlike pictures. libjpeg-turbo runs at each of our
// quality numbers (4:2:0, fast DCT, as a speed-minded user calls it) and, for each of our rows, at
// the setting that matches it: the fewest bytes that reach the same PSNR (quality 1-100, 4:2:0 or
// 4:4:4, fast or accurate DCT), and the setting whose bytes are nearest ours. At exit both tables
// are printed with speeds, PSNR, bytes and the ratios ours / libjpeg-turbo. With
// --benchmark_repetitions the median of each row is printed.
#include "Extensions/Kinetra/Encoders/RERUZ/RERUZ_Encoder.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEncoder.h"
#include "Extensions/Kinetra/Encoders/testing/DesktopImages.h"
#include "video/RERUZ/RERUZ_Decoder.h"
#include "video/ZaDore/ZaDoreDecoder.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using Testing::Image;

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;
// The product is computed in 32-bit unsigned, where 2,073,600 fits, and only then divided, giving
// 2.0736 megapixels per picture.
constexpr double kMegapixels = kWidth * kHeight / 1e6;

// Made on the first call and kept until exit. Encoders read this one image and PSNR is measured
// against it, so figures from different rows describe the same picture.
const Image& desktop()
{
    static const Image image = Testing::desktopImage(kWidth, kHeight, 21);
    return image;
}

struct Result {
    double psnr = 0;
    size_t bytes = 0;
};

// Results by "codec/quality/encode|decode", each run's speed kept so a median can be printed.
struct Results {
    // A later run of the same name overwrites its entry but appends to its speeds. The map's text
    // order is also the row order of the first printed table, so "jpeg/100..." comes before
    // "jpeg/30...".
    std::map<std::string, Result> entries;
    std::map<std::string, std::vector<double>> speeds;
};

Results& results()
{
    static Results r;
    return r;
}

// Fills the library's own counters and the entry the summary reads. The MP/s counter is a rate the
// library works out from its own timer, which is CPU time unless real time is asked for, while
// recordSpeed divides by wall time, so the two can differ.
void record(benchmark::State& state, const std::string& name, double psnr, size_t bytes)
{
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["PSNR"] = psnr;
    state.counters["bytes"] = static_cast<double>(bytes);
    Result& r = results().entries[name];
    r.psnr = psnr;
    r.bytes = bytes;
}

// Adds one speed per call of the benchmark function, and the library may call it several times
// while it settles the iteration count. With 100 iterations in 2 seconds the value is 2.0736 * 100
// / 2 = 103.68 MP/s.
void recordSpeed(const std::string& name, const benchmark::State& state, double seconds)
{
    results().speeds[name].push_back(kMegapixels * static_cast<double>(state.iterations()) / seconds);
}

// Google Benchmark computes rates itself; the printed summary needs them too, so each benchmark
// measures its own wall time over its iterations.
class Stopwatch {
public:
    // The steady clock never goes backwards, so a change of the system time during a run cannot
    // distort the figure.
    void start() { m_start = std::chrono::steady_clock::now(); }
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }

private:
    std::chrono::steady_clock::time_point m_start;
};

// The codec takes one pointer per row, not a base and a stride. The pointers lead into the image's
// own pixels, so the image must outlive them and its pixel vector must not be reallocated
// meanwhile.
std::vector<const uint32_t*> constRows(const Image& image)
{
    std::vector<const uint32_t*> rows(image.height);
    for (uint32_t y = 0; y < image.height; ++y)
        rows[y] = image.pixels.data() + static_cast<size_t>(y) * image.width;
    return rows;
}

// Encodes the desktop image once with the same settings as BM_ReruzEncode, so the stream that is
// timed in decoding and matched in ourPoint is made the same way as the one timed in encoding.
std::vector<uint8_t> reruzEncode(uint32_t quality)
{
    RERUZ_Encoder encoder;
    encoder.set_compression_quality(quality);
    encoder.setQualityBoost(true);
    std::vector<uint8_t> out(RERUZ_Encoder::max_stream_size(kWidth, kHeight));
    const std::vector<const uint32_t*> rows = constRows(desktop());
    size_t length = 0;
    encoder.encode_image(kWidth, kHeight, length, out.data(), out.size(), rows.data());
    // The buffer starts at the worst-case size; cutting it to the written length lets callers use
    // size() as the stream's byte count.
    out.resize(length);
    return out;
}

// The encoder, the output buffer and the row pointers are made before the clock starts, so the
// loop times encoding alone. Each iteration overwrites the same buffer, and the stream left by the
// last one is decoded afterwards for the PSNR.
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
    // Read before the check decode below, which would otherwise count as encoding time.
    const double seconds = watch.seconds();
    Image decoded(kWidth, kHeight);
    std::vector<uint32_t*> decodedRows = decoded.rows();
    RERUZ_Decoder decoder;
    decoder.decode_image(kWidth, kHeight, out.data(), length, decodedRows.data());
    // printSummary splits this name at its slashes and also builds it again from codec, quality
    // and step to look up speeds, so its form must stay the same in both places.
    const std::string name = "reruz/" + std::to_string(quality) + "/encode";
    record(state, name, Testing::psnr(desktop(), decoded), length);
    recordSpeed(name, state, seconds);
}

// The stream is made once outside the timed part, and each iteration decodes it into the same
// image. The PSNR is therefore that of the last decode.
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
    recordSpeed(name, state, seconds);
}

// One encoded picture is three separate streams; its size, as compared with a JPEG's, is the sum
// of the three lengths.
struct ZaDoreBuffers {
    std::vector<uint8_t> mode, coefficients, skip;
    int modeLength = 0, coefficientLength = 0, skipLength = 0;
    // The second and third buffers take their size from the first, which works because members are
    // initialised in the order they are declared; mode has to stay ahead of the others.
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
    // One set is shared by both ZaDore benchmarks and ourPoint, and each encode overwrites the
    // streams before it. Whoever needs a stream or its length must use it before the next encode.
    static ZaDoreBuffers buffers;
    return buffers;
}

// Reference and source are one buffer, so every block is coded each time.
void zadoreEncode(ZaDoreEncoder& encoder, Image& frame, ZaDoreBuffers& s)
{
    // The lengths go in as the buffers' capacity and are read afterwards as the bytes written.
    // They are reset on each call, since the previous picture's lengths would otherwise be passed
    // as the room available.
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
    // A copy, because desktop() is const and zadoreEncode takes an image it may change.
    Image frame = desktop();
    ZaDoreBuffers& streams = zadoreBuffers();
    Stopwatch watch;
    watch.start();
    for (auto _ : state) {
        zadoreEncode(encoder, frame, streams);
        benchmark::DoNotOptimize(streams.mode.data());
    }
    // Taken before decoding and PSNR, so neither is part of the encode figure.
    const double seconds = watch.seconds();
    Image decoded(kWidth, kHeight);
    ZaDoreDecoder decoder;
    zadoreDecode(decoder, decoded, streams);
    const std::string name = "zadore/" + std::to_string(quality) + "/encode";
    record(state, name, Testing::psnr(desktop(), decoded), streams.bytes());
    recordSpeed(name, state, seconds);
}

// Encodes once into the shared buffers before the clock starts; the loop then only reads them, so
// the lengths still hold when the byte count is recorded.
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
    recordSpeed(name, state, seconds);
}

// Owns one libjpeg-turbo handle and destroys it at the end of its scope, including the early
// returns after a failed call. Copying is deleted because two owners would destroy the same handle
// twice.
struct TurboHandle {
    tjhandle handle;
    explicit TurboHandle(tjhandle h) : handle(h) {}
    ~TurboHandle() { tjDestroy(handle); }
    TurboHandle(const TurboHandle&) = delete;
    TurboHandle& operator=(const TurboHandle&) = delete;
};

// One way of calling libjpeg-turbo: quality, chroma subsampling and DCT.
struct JpegSetting {
    int quality = 85;
    bool subsampled = true; // 4:2:0, else 4:4:4
    bool fast = true;       // TJFLAG_FASTDCT, else the accurate DCT

    int sampling() const { return subsampled ? TJSAMP_420 : TJSAMP_444; }
    int flags() const { return fast ? TJFLAG_FASTDCT : TJFLAG_ACCURATEDCT; }
    // Quality 85 with the defaults gives "jpeg/85-420f", and with 4:4:4 and the accurate DCT
    // "jpeg/85-444a". printSummary spells out the "-420f" form itself to find the reference row,
    // so a change here must be made there too.
    std::string name() const
    {
        return "jpeg/" + std::to_string(quality) + (subsampled ? "-420" : "-444") + (fast ? "f" : "a");
    }
    // Compares all three fields, since the map in jpegPoint and the set of peers treat two
    // settings as the same when neither is less. A field left out would merge settings that give
    // different pictures.
    bool operator<(const JpegSetting& o) const
    {
        return std::tie(quality, subsampled, fast) < std::tie(o.quality, o.subsampled, o.fast);
    }
};

// The compressor writes into a buffer made once, as our encoders do, so the peer pays for no
// allocation or copy per image.
struct JpegEncoder {
    TurboHandle compressor{tjInitCompress()};
    // Sized for 4:4:4, the larger of the two samplings used, so one buffer serves both.
    // TJFLAG_NOREALLOC forbids the library to grow it, so it must hold the worst case from the
    // start.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(tjBufSize(kWidth, kHeight, TJSAMP_444));
    unsigned long size = 0;

    bool encode(const JpegSetting& s)
    {
        unsigned char* out = buffer.data();
        // The size is both input and output: the capacity going in, the JPEG's length coming out.
        // It must be set back before each call or the last picture's length would be passed as the
        // capacity.
        size = buffer.size();
        // The pitch of 0 means tightly packed rows. BGRX reads four bytes per pixel and ignores
        // the fourth, so alpha plays no part in the JPEG.
        return tjCompress2(compressor.handle, reinterpret_cast<const unsigned char*>(desktop().pixels.data()), kWidth,
                           0, kHeight, TJPF_BGRX, &out, &size, s.sampling(), s.quality,
                           s.flags() | TJFLAG_NOREALLOC) == 0;
    }
};

// Only the DCT choice is taken from the setting; quality and subsampling are read from the JPEG
// itself. A fast setting is thus fast in both directions, and its PSNR includes the loss of both.
bool jpegDecode(tjhandle decompressor, const JpegSetting& s, const uint8_t* jpeg, unsigned long size, Image& decoded)
{
    return tjDecompress2(decompressor, jpeg, size, reinterpret_cast<unsigned char*>(decoded.pixels.data()), kWidth, 0,
                         kHeight, TJPF_BGRX, s.flags()) == 0;
}

void BM_JpegEncode(benchmark::State& state, JpegSetting setting)
{
    JpegEncoder encoder;
    Stopwatch watch;
    watch.start();
    for (auto _ : state) {
        if (!encoder.encode(setting)) {
            // A failed run returns before anything is recorded. Its speed is then looked up as 0
            // and the ratios against it print as 0.
            state.SkipWithError(tjGetErrorStr2(encoder.compressor.handle));
            return;
        }
        benchmark::DoNotOptimize(encoder.buffer.data());
    }
    const double seconds = watch.seconds();
    TurboHandle decompressor(tjInitDecompress());
    Image decoded(kWidth, kHeight);
    jpegDecode(decompressor.handle, setting, encoder.buffer.data(), encoder.size, decoded);
    const std::string name = setting.name() + "/encode";
    record(state, name, Testing::psnr(desktop(), decoded), encoder.size);
    recordSpeed(name, state, seconds);
}

// Encoding happens once before the clock starts, and the decoder runs with the same DCT choice as
// the encoder.
void BM_JpegDecode(benchmark::State& state, JpegSetting setting)
{
    JpegEncoder encoder;
    encoder.encode(setting);
    TurboHandle decompressor(tjInitDecompress());
    Image decoded(kWidth, kHeight);
    Stopwatch watch;
    watch.start();
    for (auto _ : state) {
        if (!jpegDecode(decompressor.handle, setting, encoder.buffer.data(), encoder.size, decoded)) {
            state.SkipWithError(tjGetErrorStr2(decompressor.handle));
            return;
        }
        benchmark::DoNotOptimize(decoded.pixels.data());
    }
    const double seconds = watch.seconds();
    const std::string name = setting.name() + "/decode";
    record(state, name, Testing::psnr(desktop(), decoded), encoder.size);
    recordSpeed(name, state, seconds);
}

/* ---- matching libjpeg-turbo to each of our rows ---- */

struct Point {
    double psnr = 0;
    size_t bytes = 0;
};

// PSNR and bytes of one libjpeg-turbo setting on the image, each worked out once.
Point jpegPoint(const JpegSetting& s)
{
    // A miss costs a full encode, decode and PSNR, and the bisections, both match functions and
    // the summary ask for the same settings repeatedly. The map has no lock; it is used during
    // registration and in the summary, before and after the benchmarks run.
    static std::map<JpegSetting, Point> known;
    const auto found = known.find(s);
    if (found != known.end())
        return found->second;
    static JpegEncoder encoder;
    static TurboHandle decompressor(tjInitDecompress());
    static Image decoded(kWidth, kHeight);
    // Stays at 0 dB and 0 bytes when either call fails, and that result is remembered as well.
    Point p;
    if (encoder.encode(s) && jpegDecode(decompressor.handle, s, encoder.buffer.data(), encoder.size, decoded)) {
        p.psnr = Testing::psnr(desktop(), decoded);
        p.bytes = encoder.size;
    }
    return known[s] = p;
}

// Gives our codec's PSNR and size at one quality, with the encoder set up as in the timed
// benchmarks. Any name other than "reruz" is taken as ZaDore.
Point ourPoint(const std::string& codec, int quality)
{
    Image decoded(kWidth, kHeight);
    if (codec == "reruz") {
        const std::vector<uint8_t> stream = reruzEncode(static_cast<uint32_t>(quality));
        std::vector<uint32_t*> rows = decoded.rows();
        RERUZ_Decoder decoder;
        decoder.decode_image(kWidth, kHeight, stream.data(), stream.size(), rows.data());
        return {Testing::psnr(desktop(), decoded), stream.size()};
    }
    ZaDoreEncoder encoder;
    encoder.set_quality(quality);
    Image frame = desktop();
    ZaDoreBuffers& streams = zadoreBuffers();
    zadoreEncode(encoder, frame, streams);
    ZaDoreDecoder decoder;
    zadoreDecode(decoder, decoded, streams);
    return {Testing::psnr(desktop(), decoded), streams.bytes()};
}

// The lowest quality of the family (subsampling and DCT fixed) whose point passes, by bisection
// (PSNR and bytes grow with the quality); 0 when not even quality 100 passes.
template <typename Passes> int lowestQuality(JpegSetting family, Passes passes)
{
    // Quality 100 is tried first because the search below relies on its upper end passing.
    family.quality = 100;
    if (!passes(jpegPoint(family)))
        return 0;
    // Throughout the loop high passes and everything below low fails, so the two meet at the
    // lowest passing quality. If that is 72, the tries are 50 (fails), 75 (passes), 63 and 69
    // (fail), 72 (passes) and 71 (fails), which leaves both ends at 72.
    int low = 1, high = 100;
    while (low < high) {
        family.quality = (low + high) / 2;
        if (passes(jpegPoint(family)))
            high = family.quality;
        else
            low = family.quality + 1;
    }
    return high;
}

// The four combinations of subsampling and DCT. The quality of 0 is a placeholder that is replaced
// before a setting is used. On a tie the earlier family wins, as the match functions replace their
// best only on a strict improvement.
const JpegSetting kFamilies[] = {{0, true, true}, {0, false, true}, {0, true, false}, {0, false, false}};

// A libjpeg-turbo setting chosen to stand beside one of our rows. The list of reaching settings is
// filled by samePsnr and stays empty in sameBytes.
struct Match {
    JpegSetting setting;
    bool reached = true; // false: no setting reaches the PSNR; the best picture stands in
    // Every family's lowest quality that reaches the PSNR, so the fastest of them can be found.
    std::vector<JpegSetting> reaching;
};

// The fewest bytes that reach at least our PSNR.
Match samePsnr(const Point& ours)
{
    Match best;
    // The largest value stands for "nothing found yet"; if it is still there after the loop, no
    // family reached our PSNR.
    size_t bestBytes = SIZE_MAX;
    for (JpegSetting family : kFamilies) {
        // Since bytes grow with quality, the lowest quality that reaches our PSNR is also the
        // family's smallest picture that does, so one candidate per family is enough.
        family.quality = lowestQuality(family, [&](const Point& p) { return p.psnr >= ours.psnr; });
        if (family.quality > 0)
            best.reaching.push_back(family);
        if (family.quality > 0 && jpegPoint(family).bytes < bestBytes) {
            bestBytes = jpegPoint(family).bytes;
            best.setting = family;
        }
    }
    if (bestBytes != SIZE_MAX)
        return best;
    // Our PSNR is out of reach for all four families, so the one with the best picture at quality
    // 100 is shown instead, and the flag keeps the row from counting as met.
    best.reached = false;
    double bestPsnr = 0;
    for (JpegSetting family : kFamilies) {
        family.quality = 100;
        if (jpegPoint(family).psnr > bestPsnr) {
            bestPsnr = jpegPoint(family).psnr;
            best.setting = family;
        }
    }
    return best;
}

// The best PSNR in no more bytes than ours.
Match sameBytes(const Point& ours)
{
    Match best;
    best.reached = false;
    double bestPsnr = -1;
    for (JpegSetting family : kFamilies) {
        // Looks for the first quality that is too big and steps back by one. If 73 is the first to
        // exceed our bytes, 72 is used; 0 means even 100 fits, so 100 is used; 1 means even the
        // smallest is too big, which gives 0 and the family is skipped. A picture of exactly our
        // size still fits.
        const int over = lowestQuality(family, [&](const Point& p) { return p.bytes > ours.bytes; });
        family.quality = over == 0 ? 100 : over - 1;
        if (family.quality >= 1 && jpegPoint(family).psnr > bestPsnr) {
            bestPsnr = jpegPoint(family).psnr;
            best.setting = family;
            best.reached = true;
        }
    }
    return best;
}

// These numbers set the reference JPEG rows, our matched rows and the benchmark arguments alike.
// They have to agree, because the summary finds speeds by names that contain them.
constexpr int kQualities[] = {30, 65, 85, 95};
const char* const kCodecs[] = {"reruz", "zadore"};

// PSNR, bytes and matches are worked out before the benchmarks run; the speeds are looked up by
// name afterwards.
struct OurRow {
    std::string codec;
    int quality;
    Point point;
    Match psnrMatch, bytesMatch;
};

std::vector<OurRow>& ourRows()
{
    static std::vector<OurRow> rows;
    return rows;
}

// Takes its argument by value because it sorts it. 10, 30, 20 give 20; with an even count the
// middle two are averaged, so 10, 20, 30, 50 give 25. An empty list gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Returns 0 for a name with no recorded run, such as one left out by the benchmark filter.
double speedOf(const std::string& name)
{
    const auto found = results().speeds.find(name);
    return found == results().speeds.end() ? 0 : median(found->second);
}

// Gives 0 rather than dividing by zero when the peer has no speed or size.
double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

void printSummary()
{
    auto& entries = results().entries;
    // Nothing was recorded, for instance because the filter matched no benchmark, so no tables are
    // printed.
    if (entries.empty())
        return;
    std::printf("\nEvery row (median MP/s), ratio to libjpeg-turbo at the same quality number (4:2:0, fast DCT):\n");
    std::printf("%-26s %10s %8s %10s %10s\n", "codec/quality/step", "MP/s", "PSNR dB", "bytes", "ratio");
    for (const auto& [name, result] : entries) {
        // "reruz/65/encode" splits into "reruz", "65" and "encode", and its reference is
        // "jpeg/65-420f/encode". For a JPEG row the middle part is the whole "85-420f", which is
        // not used, as such rows get no reference.
        const size_t first = name.find('/'), second = name.find('/', first + 1);
        const std::string codec = name.substr(0, first), quality = name.substr(first + 1, second - first - 1);
        const std::string step = name.substr(second + 1);
        const double speed = speedOf(name);
        double reference = 0;
        if (codec != "jpeg")
            reference = speedOf("jpeg/" + quality + "-420f/" + step);
        std::printf("%-26s %10.1f %8.2f %10zu", name.c_str(), speed, result.psnr, result.bytes);
        if (reference > 0)
            std::printf(" %10.2f", speed / reference);
        std::printf("\n");
    }

    std::printf("\nAt matched PSNR: libjpeg-turbo's setting with the fewest bytes that reaches our PSNR "
                "(goal: decode >= 1.2x, encode >= 1.0x, fewer bytes):\n");
    std::printf("%-10s %-14s %8s %8s %7s %8s %8s %7s %7s %7s %9s %9s %6s %s\n", "ours", "jpeg", "enc MP/s", "jpeg",
                "ratio", "dec MP/s", "jpeg", "ratio", "dB", "jpeg dB", "bytes", "jpeg", "ratio", "goal");
    for (const OurRow& row : ourRows()) {
        const std::string ours = row.codec + "/" + std::to_string(row.quality);
        const std::string peer = row.psnrMatch.setting.name();
        const double encode = speedOf(ours + "/encode"), decode = speedOf(ours + "/decode");
        const double peerEncode = speedOf(peer + "/encode"), peerDecode = speedOf(peer + "/decode");
        const Point theirs = jpegPoint(row.psnrMatch.setting);
        // The goal needs all four conditions: both speed ratios, strictly fewer bytes, and a peer
        // that really reaches our PSNR. A peer that was not timed gives a ratio of 0, so the row
        // then reads as not met.
        const bool met = ratio(decode, peerDecode) >= 1.2 && ratio(encode, peerEncode) >= 1.0 &&
                         row.point.bytes < theirs.bytes && row.psnrMatch.reached;
        std::printf("%-10s %-14s %8.1f %8.1f %7.2f %8.1f %8.1f %7.2f %7.2f %7.2f %9zu %9zu %6.2f %s%s\n", ours.c_str(),
                    peer.c_str(), encode, peerEncode, ratio(encode, peerEncode), decode, peerDecode,
                    ratio(decode, peerDecode), row.point.psnr, theirs.psnr, row.point.bytes, theirs.bytes,
                    ratio(static_cast<double>(row.point.bytes), static_cast<double>(theirs.bytes)),
                    met ? "met" : "NOT met", row.psnrMatch.reached ? "" : " (no setting reaches our PSNR)");
    }

    std::printf("\nAt matched PSNR against the fastest libjpeg-turbo setting that reaches our PSNR (any bytes):\n");
    std::printf("%-10s %-14s %8s %8s %7s %-14s %8s %8s %7s\n", "ours", "jpeg", "enc MP/s", "jpeg", "ratio", "jpeg",
                "dec MP/s", "jpeg", "ratio");
    for (const OurRow& row : ourRows()) {
        const std::string ours = row.codec + "/" + std::to_string(row.quality);
        JpegSetting fastestEncode = row.psnrMatch.setting, fastestDecode = row.psnrMatch.setting;
        for (const JpegSetting& s : row.psnrMatch.reaching) {
            if (speedOf(s.name() + "/encode") > speedOf(fastestEncode.name() + "/encode"))
                fastestEncode = s;
            if (speedOf(s.name() + "/decode") > speedOf(fastestDecode.name() + "/decode"))
                fastestDecode = s;
        }
        const double encode = speedOf(ours + "/encode"), decode = speedOf(ours + "/decode");
        const double peerEncode = speedOf(fastestEncode.name() + "/encode");
        const double peerDecode = speedOf(fastestDecode.name() + "/decode");
        std::printf("%-10s %-14s %8.1f %8.1f %7.2f %-14s %8.1f %8.1f %7.2f\n", ours.c_str(),
                    fastestEncode.name().c_str(), encode, peerEncode, ratio(encode, peerEncode),
                    fastestDecode.name().c_str(), decode, peerDecode, ratio(decode, peerDecode));
    }

    std::printf("\nAt matched bytes: libjpeg-turbo's best PSNR in no more bytes than ours:\n");
    std::printf("%-10s %-14s %9s %9s %7s %7s %8s %8s %7s %8s %8s %7s\n", "ours", "jpeg", "bytes", "jpeg", "dB",
                "jpeg dB", "enc MP/s", "jpeg", "ratio", "dec MP/s", "jpeg", "ratio");
    for (const OurRow& row : ourRows()) {
        const std::string ours = row.codec + "/" + std::to_string(row.quality);
        // Without a match the setting still holds its defaults, which would look like a real peer,
        // so the row ends here.
        if (!row.bytesMatch.reached) {
            std::printf("%-10s no setting fits in %zu bytes\n", ours.c_str(), row.point.bytes);
            continue;
        }
        const std::string peer = row.bytesMatch.setting.name();
        const double encode = speedOf(ours + "/encode"), decode = speedOf(ours + "/decode");
        const double peerEncode = speedOf(peer + "/encode"), peerDecode = speedOf(peer + "/decode");
        const Point theirs = jpegPoint(row.bytesMatch.setting);
        std::printf("%-10s %-14s %9zu %9zu %7.2f %7.2f %8.1f %8.1f %7.2f %8.1f %8.1f %7.2f\n", ours.c_str(),
                    peer.c_str(), row.point.bytes, theirs.bytes, row.point.psnr, theirs.psnr, encode, peerEncode,
                    ratio(encode, peerEncode), decode, peerDecode, ratio(decode, peerDecode));
    }
}

// The matching has to come first, since it decides which libjpeg-turbo settings get timed. This
// encodes and decodes many pictures before the first benchmark starts.
void registerBenchmarks()
{
    // A set, so a setting wanted by several rows is timed once. The fast 4:2:0 settings at our own
    // quality numbers always go in, as the first table compares against them.
    std::set<JpegSetting> peers;
    for (int quality : kQualities)
        peers.insert({quality, true, true});
    for (const char* codec : kCodecs)
        for (int quality : kQualities) {
            OurRow row{codec, quality, ourPoint(codec, quality), {}, {}};
            row.psnrMatch = samePsnr(row.point);
            row.bytesMatch = sameBytes(row.point);
            peers.insert(row.psnrMatch.setting);
            peers.insert(row.psnrMatch.reaching.begin(), row.psnrMatch.reaching.end());
            // An unreached match carries only default values and would add a setting no row asks
            // for.
            if (row.bytesMatch.reached)
                peers.insert(row.bytesMatch.setting);
            ourRows().push_back(row);
        }
    // Each registered benchmark keeps its own copy of the setting, so the local set may go away
    // when this function returns.
    for (const JpegSetting& s : peers)
        benchmark::RegisterBenchmark(("BM_JpegEncode/" + s.name()).c_str(), BM_JpegEncode, s)
            ->Unit(benchmark::kMillisecond);
    for (const JpegSetting& s : peers)
        benchmark::RegisterBenchmark(("BM_JpegDecode/" + s.name()).c_str(), BM_JpegDecode, s)
            ->Unit(benchmark::kMillisecond);
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> ours[] = {{"BM_ReruzEncode", BM_ReruzEncode},
                                                     {"BM_ReruzDecode", BM_ReruzDecode},
                                                     {"BM_ZaDoreEncode", BM_ZaDoreEncode},
                                                     {"BM_ZaDoreDecode", BM_ZaDoreDecode}};
    for (const auto& [name, fn] : ours) {
        // One benchmark per function, with one run for each quality; the number arrives in the
        // function as state.range(0).
        auto* b = benchmark::RegisterBenchmark(name, fn);
        for (int quality : kQualities)
            b->Arg(quality);
        b->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever is left is a mistake. Checking here
    // ends the program before the lengthy matching begins.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    // Must follow the run, which fills the results that the tables are built from.
    printSummary();
    benchmark::Shutdown();
    return 0;
}
