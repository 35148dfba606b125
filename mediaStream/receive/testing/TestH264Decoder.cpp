/*
 * Runs ffmpeg's H.264 decoder as a graph task. The codec context, packet and frame are made once
 * in the constructor and reused by each process call, which sends one unit and pushes every
 * picture that is then ready. Decoder state carries over from unit to unit until commence flushes
 * it.
 */
#include "mediaStream/receive/testing/TestH264Decoder.h"

#include "mediaStream/Morvel/Media_Image_Raw.h"
#include "mediaStream/Morvel/Output.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

namespace MediaStream {
namespace Testing {

TestH264Decoder::TestH264Decoder(const std::string& name) : Morvel::Task(name, "decoder", false)
{
    addInputPin("in", "video", "Video");
    addOutputPin("out", "image", "Image_Raw");
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    m_context = avcodec_alloc_context3(codec);
    m_context->thread_count = 1;
    m_context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(m_context, codec, nullptr) < 0) {
        throw std::string("TestH264Decoder: no H.264 decoder");
    }
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
}

TestH264Decoder::~TestH264Decoder()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
}

void TestH264Decoder::commence()
{
    // Drops reference pictures and pending output of an earlier run, so that the new run does not
    // predict from old pictures.
    avcodec_flush_buffers(m_context);
}

bool TestH264Decoder::process(const std::string&, const std::vector<Morvel::Media*>& medias, Morvel::Output& output)
{
    Morvel::Media* unit = medias.at(0);
    // The packet only borrows the unit's buffer. With no reference-counted buffer behind it,
    // ffmpeg copies the data during the send, so the pointers are cleared and the unit released
    // only after that.
    m_packet->data = static_cast<std::uint8_t*>(unit->getBuffer(0));
    m_packet->size = static_cast<int>(unit->getBufferSize(0));
    const int sent = avcodec_send_packet(m_context, m_packet);
    m_packet->data = nullptr;
    m_packet->size = 0;
    Morvel::endMediaUsage(unit);
    // A refused unit is skipped and still reported as success.
    if (sent < 0) {
        return true;
    }
    const MirFormat format(mirYUV420, MirType::UINT8, MirLayout::PLANAR, MirAlignment::ALIGN1, MirInterlace::PROGRE);
    while (avcodec_receive_frame(m_context, m_frame) == 0) {
        const int w = m_frame->width;
        const int h = m_frame->height;
        auto* image = new Media_Image_Raw(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), format);
        std::uint8_t* out = image->getData();
        // Drops ffmpeg's row padding, as the image's planes are tight.
        for (int y = 0; y < h; ++y, out += w) {
            std::memcpy(out, m_frame->data[0] + y * m_frame->linesize[0], w);
        }
        for (int p = 1; p <= 2; ++p) {
            for (int y = 0; y < h / 2; ++y, out += w / 2) {
                std::memcpy(out, m_frame->data[p] + y * m_frame->linesize[p], w / 2);
            }
        }
        av_frame_unref(m_frame);
        output.push("out", "image", image);
        // The task ends its own use of the image only after the push.
        Morvel::endMediaUsage(image);
    }
    return true;
}

} // namespace Testing
} // namespace MediaStream
