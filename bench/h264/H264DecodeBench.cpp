/*
 * Measures two costs on one shared test stream: decoding it to BGRA with FFMPEGDecoder against
 * plain FFmpeg calls, and examining queues of its units with H264QueueExaminer. The stream is
 * split into access units once, and both benchmarks feed from that list. The decoding benchmark
 * takes its own clock readings around each side, so one iteration gives both times and their ratio
 * comes from runs made side by side.
 */
#include "Extensions/Kinetra/H264/FFMPEGDecoder.h"
#include "Extensions/Kinetra/H264/H264QueueExaminer.h"
#include "Extensions/Kinetra/H264/testing/TestStreams.h"

#include "video/Frames/MediaInfo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace {

const H264Testing::TestStream& benchStream()
{
    return H264Testing::stream("bench");
}

const std::vector<std::vector<std::uint8_t>>& benchUnits()
{
    // Split on the first call and kept for the whole program, so later calls cost only a
    // reference.
    static const auto units = H264Testing::accessUnits(benchStream().bytes);
    return units;
}

// Asks for 8-bit BGRA at the stream's own size, the same output BareDecoder scales to, so that
// both sides do comparable work.
DecoderConfig benchConfig()
{
    DecoderConfig config;
    config.codec.name = "H264";
    config.codec.chroma = ChromaSampling::Chroma_420;
    config.size = {benchStream().width, benchStream().height};
    config.outputFormats = {MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::Any)};
    return config;
}

// The same work with FFmpeg alone: parse each unit (flushing at its end), decode with the
// context's default thread count, scale every picture into one BGRA buffer with bilinear flags.
class BareDecoder {
public:
    BareDecoder(int width, int height)
        : m_width(width), m_height(height), m_bgra(static_cast<std::size_t>(width) * height * 4)
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        m_context = avcodec_alloc_context3(codec);
        avcodec_open2(m_context, codec, nullptr);
        m_parser = av_parser_init(AV_CODEC_ID_H264);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
    }
    ~BareDecoder()
    {
        av_packet_free(&m_packet);
        av_frame_free(&m_frame);
        av_parser_close(m_parser);
        avcodec_free_context(&m_context);
        sws_freeContext(m_scaler);
    }

    // Takes the unit by value because it has to grow it. Returns the pictures that came out during
    // this call, which need not be one per unit if the codec holds some back.
    int decode(std::vector<std::uint8_t> unit)
    {
        // The length is taken before the padding is added, so the parser is never told of the zero
        // bytes. FFmpeg requires them because its bit readers may read past the end of the data.
        const int length = static_cast<int>(unit.size());
        unit.resize(unit.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        const std::uint8_t* position = unit.data();
        int remaining = length;
        int pictures = 0;
        while (remaining > 0) {
            const int used = av_parser_parse2(m_parser, m_context, &m_packet->data, &m_packet->size, position,
                                              remaining, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            position += used;
            remaining -= used;
            // The parser normally ends a picture when it sees the start of the next one. With the
            // unit used up and nothing returned, a call with size 0 makes it hand over what it
            // holds; without it each picture would wait for the following unit.
            if (m_packet->size == 0 && remaining == 0)
                av_parser_parse2(m_parser, m_context, &m_packet->data, &m_packet->size, position, 0, AV_NOPTS_VALUE,
                                 AV_NOPTS_VALUE, 0);
            if (m_packet->size == 0)
                continue;
            if (avcodec_send_packet(m_context, m_packet) == 0) {
                // One packet may release several pictures or none, so the loop drains the decoder
                // until it has no more to give.
                while (avcodec_receive_frame(m_context, m_frame) == 0) {
                    scale();
                    ++pictures;
                }
            }
            av_packet_unref(m_packet);
        }
        return pictures;
    }

private:
    void scale()
    {
        // Made from the first picture, since the decoded pixel format is not known earlier, and
        // then reused. The stream must therefore keep one size and format throughout.
        if (!m_scaler)
            m_scaler = sws_getContext(m_frame->width, m_frame->height, static_cast<AVPixelFormat>(m_frame->format),
                                      m_width, m_height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        std::uint8_t* const planes[4] = {m_bgra.data(), nullptr, nullptr, nullptr};
        // Rows are packed without padding, matching the width * height * 4 bytes of m_bgra.
        const int strides[4] = {m_width * 4, 0, 0, 0};
        sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, strides);
    }

    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_bgra;
    AVCodecContext* m_context = nullptr;
    AVCodecParserContext* m_parser = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
};

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// One iteration decodes the whole 24-picture stream (an IDR picture first) with the decoder
// component, then with bare FFmpeg; "ratio" is the component's speed relative to bare FFmpeg
// (1.0 equal, above 1.0 faster).
void BM_DecodeToBgraAgainstBareFFmpeg(benchmark::State& state)
{
    // Both decoders outlive the iterations, so opening them is not timed. Each pass can follow the
    // last one because the stream starts with an IDR picture.
    FFMPEGDecoder decoder(benchConfig(), nullptr);
    BareDecoder bare(static_cast<int>(benchStream().width), static_cast<int>(benchStream().height));
    double ours = 0, theirs = 0;
    std::int64_t pictures = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const auto& unit : benchUnits()) {
            DecoderData data;
            data.data = unit;
            pictures += decoder.decode(std::move(data), DecodeMode::Normal) ? 1 : 0;
        }
        auto middle = std::chrono::steady_clock::now();
        for (const auto& unit : benchUnits())
            benchmark::DoNotOptimize(bare.decode(unit));
        auto end = std::chrono::steady_clock::now();
        ours += seconds(middle - start);
        theirs += seconds(end - middle);
    }
    // Time over time, so the component comes out above 1.0 when it needs less: 50 ms for bare
    // FFmpeg against 40 ms for ours gives 1.25.
    state.counters["ratio"] = theirs / ours;
    // These two are already divided by the seconds measured above, so they are plain counters;
    // kIsRate would divide by the time of both sides together. Ours counts the decode calls that
    // gave a result, the bare side the units fed in.
    state.counters["ours_fps"] = benchmark::Counter(static_cast<double>(pictures) / ours);
    state.counters["bare_fps"] =
        benchmark::Counter(static_cast<double>(state.iterations() * benchUnits().size()) / theirs);
}
BENCHMARK(BM_DecodeToBgraAgainstBareFFmpeg)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The examiner walking a queue of N queued 1080p P pictures (no IDR, so nothing is dropped and
// every unit is parsed); the fit says how its cost grows with N.
void BM_ExamineQueue(benchmark::State& state)
{
    const auto& units = benchUnits();
    std::deque<DecoderData> queue;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        DecoderData item;
        // Skips unit 0, the IDR, and wraps round the rest: with 24 units, i = 22 takes unit 23 and
        // i = 23 takes unit 1 again. The stream needs at least two units, or the modulo would
        // divide by zero.
        item.data = units[1 + static_cast<std::size_t>(i) % (units.size() - 1)];
        queue.push_back(std::move(item));
    }
    // The queue is filled before timing starts, and every iteration examines the same one.
    for (auto _ : state)
        benchmark::DoNotOptimize(H264QueueExaminer::examineQueue(queue));
    state.SetComplexityN(state.range(0));
    // Counts units, not queue walks: 1000 iterations over a queue of 50 are 50,000 units, which
    // kIsRate divides by the benchmark's time.
    state.counters["units_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExamineQueue)->Arg(5)->Arg(10)->Arg(20)->Arg(50)->Arg(100)->Complexity();

} // namespace
