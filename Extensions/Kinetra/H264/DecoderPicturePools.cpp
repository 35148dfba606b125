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

// One plane's pool as its buffers see it: the account each is held to and its share. Freed by the
// pool once its last buffer is.
struct DecoderPicturePools::Plane {
    std::shared_ptr<IDecodedPictureAccount> account;
    // What one buffer holds: its bytes, the first plane's with the picture's macroblock tables.
    std::uint64_t share = 0;
    // Whether the picture being given buffers holds this plane's share for a new one: a pool
    // makes a buffer only then, so that a picture's new buffers are held (or refused) together.
    bool funded = false;

    static AVBufferRef* allocate(void* opaque, std::size_t size)
    {
        auto* plane = static_cast<Plane*>(opaque);
        if (!plane->funded)
            return nullptr;
        // Zeroed as libavcodec's own pool zeroes its buffers.
        auto* data = static_cast<std::uint8_t*>(av_mallocz(size));
        AVBufferRef* buffer = data ? av_buffer_create(data, size, &Plane::free, plane, 0) : nullptr;
        if (buffer == nullptr) {
            av_free(data);
            return nullptr;
        }
        // The share now goes with the buffer.
        plane->funded = false;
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
        auto* state = new Plane{m_account, size, false};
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
    // The buffers the pools keep first; what they lack is made only once the picture holds it.
    AVBufferRef* buffers[kPlanes] = {};
    IDecodedPictureAccount::Picture picture;
    for (int plane = 0; plane < kPlanes && m_pools[plane]; ++plane) {
        buffers[plane] = av_buffer_pool_get(m_pools[plane]);
        if (buffers[plane] == nullptr)
            picture.bytes += m_planes[plane]->share;
    }
    bool complete = true;
    if (picture.bytes != 0) {
        picture.width = static_cast<std::uint32_t>(frame->width);
        picture.height = static_cast<std::uint32_t>(frame->height);
        picture.referenceFrames = static_cast<std::uint32_t>(std::max(context->refs, 0));
        picture.reorderFrames = static_cast<std::uint32_t>(std::max(context->has_b_frames, 0));
        complete = m_account->hold(picture);
        std::uint64_t unused = 0;
        for (int plane = 0; complete && plane < kPlanes && m_pools[plane]; ++plane) {
            if (buffers[plane] != nullptr)
                continue;
            m_planes[plane]->funded = true;
            buffers[plane] = av_buffer_pool_get(m_pools[plane]);
            // A share no new buffer took (the heap refused, or a buffer came back meanwhile).
            if (m_planes[plane]->funded) {
                m_planes[plane]->funded = false;
                unused += m_planes[plane]->share;
            }
            if (buffers[plane] == nullptr) {
                // The planes after it were held too and will not be made.
                for (int rest = plane + 1; rest < kPlanes && m_pools[rest]; ++rest)
                    unused += buffers[rest] == nullptr ? m_planes[rest]->share : 0;
                complete = false;
            }
        }
        if (unused != 0)
            m_account->release(unused);
    }
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS; ++plane) {
        frame->data[plane] = nullptr;
        frame->linesize[plane] = 0;
    }
    frame->extended_data = frame->data;
    if (!complete) {
        // Buffers already made go back to their pools, still held while the pools keep them.
        for (AVBufferRef*& buffer : buffers)
            av_buffer_unref(&buffer);
        return AVERROR(ENOMEM);
    }
    for (int plane = 0; plane < kPlanes && m_pools[plane]; ++plane) {
        frame->buf[plane] = buffers[plane];
        frame->data[plane] = buffers[plane]->data;
        frame->linesize[plane] = m_linesizes[plane];
    }
    return 0;
}
