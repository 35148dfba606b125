/*
 * Generates H.264 units from a computed pattern and derives the BGRA bytes they should decode to.
 * Encoded units go either straight into a graph or through withTrailer first, while the same plain
 * units go through decodeH264 and then sideBySideBgra to give the expected picture. Nothing is
 * kept between calls: each codec context lives and dies inside one function. Widths and heights
 * have to be even, because the chroma planes are sized and walked with plain halves.
 */
#include "mediaStream/receive/testing/H264TestStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <libyuv/convert_argb.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace MediaStream {
namespace Testing {

namespace {

// Takes packets until the encoder returns non-zero, which covers both "needs more input" and "end
// of stream". The bytes are copied out because the unref gives up the packet's data.
void drain(AVCodecContext* context, AVPacket* packet, std::vector<std::vector<std::uint8_t>>& units)
{
    while (avcodec_receive_packet(context, packet) == 0) {
        units.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
}

} // namespace

std::vector<std::vector<std::uint8_t>> encodeH264(int width, int height, int frames, int gop, int seed)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        throw std::runtime_error("libx264 encoder missing from libavcodec");
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational{1, 30};
    context->gop_size = gop;
    context->max_b_frames = 0;
    // One thread, no B frames and zerolatency keep the encoder from holding pictures back, so
    // units come out in picture order.
    context->thread_count = 1;
    av_opt_set(context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        throw std::runtime_error("libx264 refused the settings");
    }
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    std::vector<std::vector<std::uint8_t>> units;
    for (int n = 0; n < frames; ++n) {
        // The encoder may still hold a reference to the previous picture's buffer; this gives the
        // frame a buffer of its own before the pattern overwrites it.
        av_frame_make_writable(frame);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Luma stays within 16 to 215. With x=10, y=5, n=2 and seed=1 the sum is
                // 30+10+10+40=90, so the sample is 106. The seed shifts the pattern, which lets a
                // test tell left and right slices apart.
                frame->data[0][y * frame->linesize[0] + x] =
                    static_cast<std::uint8_t>(16 + ((x * 3 + y * 2 + n * 5 + seed * 40) % 200));
            }
        }
        for (int y = 0; y < height / 2; ++y) {
            for (int x = 0; x < width / 2; ++x) {
                frame->data[1][y * frame->linesize[1] + x] = static_cast<std::uint8_t>(64 + ((x + n + seed) % 128));
                frame->data[2][y * frame->linesize[2] + x] = static_cast<std::uint8_t>(64 + ((y * 2 + n) % 128));
            }
        }
        frame->pts = n;
        avcodec_send_frame(context, frame);
        drain(context, packet, units);
    }
    // A null frame puts the encoder in draining mode, so the last drain collects whatever it still
    // holds.
    avcodec_send_frame(context, nullptr);
    drain(context, packet, units);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return units;
}

std::vector<Yuv420Picture> decodeH264(const std::vector<std::vector<std::uint8_t>>& units)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    // No flush follows the loop, so a picture held back by the decoder would be missing from the
    // result; low delay and a single thread have it come out with its own unit.
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<Yuv420Picture> pictures;
    for (const auto& unit : units) {
        // av_new_packet adds the zeroed padding the decoder may read past the end of the data,
        // which the unit's vector does not have.
        av_new_packet(packet, static_cast<int>(unit.size()));
        std::memcpy(packet->data, unit.data(), unit.size());
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        while (avcodec_receive_frame(context, frame) == 0) {
            Yuv420Picture picture;
            picture.width = frame->width;
            picture.height = frame->height;
            const int cw = frame->width / 2;
            const int ch = frame->height / 2;
            // Tight size of the three planes: 32 × 32 gives 1024 + 2 × 256 = 1536 bytes.
            picture.bytes.resize(static_cast<std::size_t>(frame->width) * frame->height + 2u * cw * ch);
            std::uint8_t* out = picture.bytes.data();
            // Rows are copied one by one since linesize may be larger than the width.
            for (int y = 0; y < frame->height; ++y, out += frame->width) {
                std::memcpy(out, frame->data[0] + y * frame->linesize[0], frame->width);
            }
            for (int p = 1; p <= 2; ++p) {
                for (int y = 0; y < ch; ++y, out += cw) {
                    std::memcpy(out, frame->data[p] + y * frame->linesize[p], cw);
                }
            }
            pictures.push_back(std::move(picture));
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return pictures;
}

// The first picture sets the size for all; a picture of another size would be read with the wrong
// plane offsets. An empty list gives an empty result.
std::vector<std::uint8_t> sideBySideBgra(const std::vector<const Yuv420Picture*>& pictures)
{
    if (pictures.empty()) {
        return {};
    }
    const int w = pictures[0]->width;
    const int h = pictures[0]->height;
    // Two 32-wide pictures give a step of 256 bytes, and the second starts at byte 128 of each
    // row.
    const int step = 4 * w * static_cast<int>(pictures.size());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(step) * h);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::uint8_t* y = pictures[i]->bytes.data();
        const std::uint8_t* cb = y + w * h;
        const std::uint8_t* cr = cb + (w / 2) * (h / 2);
        libyuv::I420ToARGB(y, w, cb, w / 2, cr, w / 2, out.data() + 4 * w * i, step, w, h);
    }
    // libyuv writes 255 as alpha, so the fourth byte of every pixel is cleared afterwards.
    for (std::size_t i = 3; i < out.size(); i += 4) {
        out[i] = 0;
    }
    return out;
}

// Appends eight 32-bit fields, least significant byte first whatever the host's byte order: 32
// becomes 20 00 00 00 in hex, and an x of -1 becomes four ff bytes. The last two fields are zero.
std::vector<std::uint8_t> withTrailer(const std::vector<std::uint8_t>& unit, std::int32_t x, std::int32_t y,
                                      std::uint32_t width, std::uint32_t height, std::uint32_t index,
                                      std::uint32_t frameNumber)
{
    std::vector<std::uint8_t> out(unit);
    const std::uint32_t fields[8] = {
        static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), width, height, index, frameNumber, 0, 0};
    for (std::uint32_t field : fields) {
        for (int b = 0; b < 4; ++b) {
            out.push_back(static_cast<std::uint8_t>(field >> (8 * b)));
        }
    }
    return out;
}

} // namespace Testing
} // namespace MediaStream
