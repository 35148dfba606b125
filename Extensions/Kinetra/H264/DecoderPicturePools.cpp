#include "DecoderPicturePools.h"

#include "H264DeclaredPicture.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <utility>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

// One plane's pool as its buffers see it: the account each is held to, its share, and the picture
// the decoder is allocating (for the refusal's text). Freed by the pool once its last buffer is.
struct DecoderPicturePools::Plane {
    std::shared_ptr<IDecodedPictureAccount> account;
    // What one buffer holds: its bytes, the first plane's with the picture's macroblock tables.
    std::uint64_t share = 0;
    IDecodedPictureAccount::Picture picture;

    static AVBufferRef* allocate(void* opaque, std::size_t size)
    {
        auto* plane = static_cast<Plane*>(opaque);
        IDecodedPictureAccount::Picture held = plane->picture;
        held.bytes = plane->share;
        if (!plane->account->hold(held))
            return nullptr;
        // Zeroed as libavcodec's own pool zeroes its buffers.
        auto* data = static_cast<std::uint8_t*>(av_mallocz(size));
        AVBufferRef* buffer = data ? av_buffer_create(data, size, &Plane::free, plane, 0) : nullptr;
        if (buffer == nullptr) {
            av_free(data);
            plane->account->release(plane->share);
        }
        return buffer;
    }

    // The pool gives the buffer back to the heap: only now does it stop counting.
    static void free(void* opaque, std::uint8_t* data)
    {
        av_free(data);
        const auto* plane = static_cast<const Plane*>(opaque);
        plane->account->release(plane->share);
    }

    static void poolFreed(void* opaque) { delete static_cast<Plane*>(opaque); }
};

DecoderPicturePools::DecoderPicturePools(std::shared_ptr<IDecodedPictureAccount> account)
    : m_account(std::move(account))
{
}

DecoderPicturePools::~DecoderPicturePools()
{
    releasePools();
}

void DecoderPicturePools::releasePools()
{
    for (int plane = 0; plane < kPlanes; ++plane) {
        m_planes[plane] = nullptr;
        if (m_pools[plane])
            av_buffer_pool_uninit(&m_pools[plane]);
        m_linesizes[plane] = 0;
    }
    m_format = -1;
    m_width = 0;
    m_height = 0;
}

int DecoderPicturePools::makePools(AVCodecContext* context, const AVFrame& frame)
{
    releasePools();
    const auto format = static_cast<AVPixelFormat>(frame.format);
    if (av_pix_fmt_desc_get(format) == nullptr || frame.width <= 0 || frame.height <= 0)
        return AVERROR(EINVAL);
    // The lines and planes libavcodec's default would lay out: the dimensions its decoders need,
    // widened until every line meets the alignment its kernels need, and a tail for their overreads.
    int width = frame.width, height = frame.height;
    int aligns[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(context, &width, &height, aligns);
    int linesizes[kPlanes] = {};
    bool unaligned = true;
    while (unaligned) {
        if (av_image_fill_linesizes(linesizes, format, width) < 0 || width > INT_MAX / 2)
            return AVERROR(EINVAL);
        // The lowest bit set doubles the width's alignment on each try.
        width += width & ~(width - 1);
        unaligned = false;
        for (int plane = 0; plane < kPlanes; ++plane)
            unaligned = unaligned || linesizes[plane] % std::max(aligns[plane], 1) != 0;
    }
    const ptrdiff_t lines[kPlanes] = {linesizes[0], linesizes[1], linesizes[2], linesizes[3]};
    std::size_t sizes[kPlanes] = {};
    if (av_image_fill_plane_sizes(sizes, format, height, lines) < 0)
        return AVERROR(EINVAL);
    const std::size_t tail = 16 + static_cast<std::size_t>(std::max(aligns[0], 1)) - 1;
    const std::uint64_t macroblocks =
        ((std::uint64_t(frame.width) + 15) / 16) * ((std::uint64_t(frame.height) + 15) / 16);
    for (int plane = 0; plane < kPlanes && sizes[plane] != 0; ++plane) {
        if (sizes[plane] > INT_MAX - tail) {
            releasePools();
            return AVERROR(EINVAL);
        }
        const std::size_t size = sizes[plane] + tail;
        auto* state = new Plane{m_account, size, {}};
        if (plane == 0)
            state->share += macroblocks * H264DeclaredPicture::kMacroblockTableBytes;
        m_pools[plane] = av_buffer_pool_init2(size, state, &Plane::allocate, &Plane::poolFreed);
        if (m_pools[plane] == nullptr) {
            delete state;
            releasePools();
            return AVERROR(ENOMEM);
        }
        m_planes[plane] = state;
        m_linesizes[plane] = linesizes[plane];
    }
    m_format = frame.format;
    m_width = frame.width;
    m_height = frame.height;
    return 0;
}

int DecoderPicturePools::get(AVCodecContext* context, AVFrame* frame)
{
    if (frame->format != m_format || frame->width != m_width || frame->height != m_height) {
        const int made = makePools(context, *frame);
        if (made < 0)
            return made;
    }
    IDecodedPictureAccount::Picture picture;
    picture.width = static_cast<std::uint32_t>(frame->width);
    picture.height = static_cast<std::uint32_t>(frame->height);
    picture.referenceFrames = static_cast<std::uint32_t>(std::max(context->refs, 0));
    picture.reorderFrames = static_cast<std::uint32_t>(std::max(context->has_b_frames, 0));
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS; ++plane) {
        frame->data[plane] = nullptr;
        frame->linesize[plane] = 0;
    }
    frame->extended_data = frame->data;
    for (int plane = 0; plane < kPlanes && m_pools[plane]; ++plane) {
        m_planes[plane]->picture = picture;
        frame->buf[plane] = av_buffer_pool_get(m_pools[plane]);
        if (frame->buf[plane] == nullptr) {
            av_frame_unref(frame);
            return AVERROR(ENOMEM);
        }
        frame->data[plane] = frame->buf[plane]->data;
        frame->linesize[plane] = m_linesizes[plane];
    }
    return 0;
}
