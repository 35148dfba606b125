/*
 * Encodes each frame synchronously on the caller's thread: crop to even size, convert to planar
 * YUV, encode, collect the packets in one buffer, dispatch. The codec context is opened lazily by
 * the first frame and replaced when the size changes. Codec state has no lock, so encodeFrame must
 * not run concurrently with itself; the mutex covers just the dispatcher pointer. The metadata
 * class describes the encoder to the registry and creates instances on request.
 */
#include "X264TestEncoder.h"

#include "Extensions/Kinetra/VideoComponents/CodecInformation.h"
#include "Extensions/Kinetra/VideoComponents/IVideoComponentRegistry.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "utilities/Exception.h"
#include "video/Frames/VideoFrameAccessor.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace MediaStreamSenderTesting {

// Checks for the codec only; opening waits for encodeFrame, because the picture size is not known
// yet.
X264TestEncoder::X264TestEncoder(EncoderConfig config) : m_config(std::move(config))
{
    if (avcodec_find_encoder_by_name("libx264") == nullptr)
        throw Utilities::Exception("X264TestEncoder - libavcodec has no libx264");
}

X264TestEncoder::~X264TestEncoder()
{
    close();
}

// Works on an unopened or half-opened encoder, since the free functions accept null. The libav
// ones also null the pointer they are given, while sws_freeContext does not, hence the explicit
// assignment. A null m_context makes the next frame reopen.
void X264TestEncoder::close()
{
    if (m_scaler)
        sws_freeContext(m_scaler);
    m_scaler = nullptr;
    av_packet_free(&m_packet);
    av_frame_free(&m_picture);
    avcodec_free_context(&m_context);
}

void X264TestEncoder::open(int width, int height)
{
    close();
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    m_context = avcodec_alloc_context3(codec);
    m_context->width = width;
    m_context->height = height;
    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame at 60 per second; m_pts counts frames, not elapsed time.
    m_context->time_base = AVRational{1, 60};
    m_context->framerate = AVRational{60, 1};
    m_context->gop_size = 600;
    // Without B-frames and with zerolatency, each frame's packet is available right after it is
    // sent, which encodeFrame relies on to return that frame's own data.
    m_context->max_b_frames = 0;
    m_context->thread_count = 1;
    av_opt_set(m_context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(m_context->priv_data, "tune", "zerolatency", 0);
    av_opt_set(m_context->priv_data, "profile", "baseline", 0);
    // With scenecut off, x264 adds no key pictures of its own at scene changes.
    av_opt_set(m_context->priv_data, "x264-params", "aud=1:scenecut=0", 0);
    av_opt_set_int(m_context->priv_data, "forced-idr", 1, 0);
    if (avcodec_open2(m_context, codec, nullptr) < 0) {
        // Leaving the context set would make the next frame of this size look already open.
        close();
        throw Utilities::Exception("X264TestEncoder - the encoder did not open");
    }
    m_picture = av_frame_alloc();
    m_picture->format = AV_PIX_FMT_YUV420P;
    m_picture->width = width;
    m_picture->height = height;
    av_frame_get_buffer(m_picture, 0);
    m_packet = av_packet_alloc();
    // Input and output sizes are equal, so this converts the pixel format without scaling.
    m_scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr,
                              nullptr, nullptr);
    m_pts = 0;
}

void X264TestEncoder::installDispatcher(std::shared_ptr<Pipeline::IFrameDispatcher> dispatcher)
{
    std::lock_guard<std::mutex> lock(m_dispatchMutex);
    m_dispatcher = std::move(dispatcher);
}

// Reads the list from the metadata class, so the two cannot disagree.
std::vector<MediaInfo> X264TestEncoder::inputFormats() const
{
    return translateMediaOptions(X264TestEncoderMetaData("").supportedInputs());
}

std::vector<Pipeline::EncodedData> X264TestEncoder::encodeFrame(const IVideoFramePtr& frame, UpdateMode mode)
{
    if (!frame)
        return {};
    // 4:2:0 needs even sizes; an odd last row or column is left out.
    const int width = static_cast<int>(frame->getWidth()) & ~1;
    const int height = static_cast<int>(frame->getHeight()) & ~1;
    // A side of 1 is rounded down to 0, so such a frame yields nothing.
    if (width == 0 || height == 0)
        return {};
    // Compares cropped sizes: going from 129 to 128 wide keeps the encoder open.
    const bool reopened = !m_context || m_context->width != width || m_context->height != height;
    if (reopened)
        open(width, height);
    {
        VideoFrameAccessor access(frame.get(), MapMode::Read, true);
        const FrameData& data = access.readable();
        const std::uint8_t* source[1] = {data.bits()};
        const int stride[1] = {static_cast<int>(data.bytesPerLine())};
        // The encoder may still reference the buffers of the last picture; this replaces them if
        // they are shared.
        av_frame_make_writable(m_picture);
        sws_scale(m_scaler, source, stride, 0, height, m_picture->data, m_picture->linesize);
    }
    const bool idr = reopened || mode == UpdateMode::Full;
    // The picture is reused, so the type must be set back to NONE or one full update would force
    // every later frame.
    m_picture->pict_type = idr ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    m_picture->pts = m_pts++;
    if (avcodec_send_frame(m_context, m_picture) < 0)
        throw Utilities::Exception("X264TestEncoder - the encoder refused a frame");
    // Invalidates the chunks returned and dispatched for the previous frame.
    m_unit.clear();
    while (avcodec_receive_packet(m_context, m_packet) == 0) {
        m_unit.insert(m_unit.end(), m_packet->data, m_packet->data + m_packet->size);
        av_packet_unref(m_packet);
    }
    if (m_unit.empty())
        return {};
    ++m_frames;
    if (idr)
        ++m_idrFrames;
    Pipeline::EncodedData chunk;
    chunk.codecId = static_cast<std::uint8_t>(codecKey(m_config.codec) & 0xFFu);
    chunk.dataBegin = m_unit.data();
    chunk.dataEnd = m_unit.data() + m_unit.size();
    chunk.dataSize = static_cast<std::uint32_t>(m_unit.size());
    std::shared_ptr<Pipeline::IFrameDispatcher> dispatcher;
    {
        std::lock_guard<std::mutex> lock(m_dispatchMutex);
        // Copying under the lock and dispatching outside it keeps the dispatcher alive if it is
        // replaced meanwhile, and lets it call installDispatcher without deadlock.
        dispatcher = m_dispatcher;
    }
    if (dispatcher)
        dispatcher->dispatch(chunk);
    return {chunk};
}

std::vector<MediaOptions> X264TestEncoderMetaData::supportedInputs() const
{
    return {MediaOptions{{PixelLayout::BGRA}, {ComponentBits::Bits_8}, {MediaId::Any}}};
}

std::vector<EncoderOptions> X264TestEncoderMetaData::supportedEncodeFormats() const
{
    // Has to match the 8-bit 4:2:0 pixel format set in open.
    return {EncoderOptions({"H264"}, {ComponentBits::Bits_8}, {ChromaSampling::Chroma_420}, false)};
}

IScreenEncoderPtr X264TestEncoderMetaData::createEncoder(EncoderConfig config) const
{
    return std::make_shared<X264TestEncoder>(std::move(config));
}

unsigned int registerX264TestEncoder(const std::string& name)
{
    // Registers a description, not an encoder, so a libavcodec without libx264 shows up only when
    // createEncoder runs.
    return VideoComponents::getRegistry()->registerEncoder(std::make_shared<X264TestEncoderMetaData>(name));
}

} // namespace MediaStreamSenderTesting
