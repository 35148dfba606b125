#pragma once

#include "Extensions/Kinetra/H264/FFMPEGInterface.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

namespace H264Testing {

// The real FFmpeg calls, with the picture buffers the decoder's get_buffer2 hands to libavcodec
// watched: each buffer met since the pictures' geometry last changed (or the codec was opened),
// counted once. A buffer pool gives a buffer back to the heap only when it is let go of, so these
// are the buffers the decoder's pools hold however few of them its pictures use at the moment.
// One decoder's thread at a time.
class PictureBufferWatch : public FFMPEGInterface {
public:
    // The bytes of the buffers met, and the pictures they are the first plane of.
    std::uint64_t bufferBytes() const { return m_bytes; }
    std::size_t pictures() const { return m_firstPlanes.size(); }
    // The geometry of the pictures met last.
    int width() const { return m_width; }
    int height() const { return m_height; }

    int avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options) override
    {
        forget();
        if (context->get_buffer2 != nullptr && context->get_buffer2 != &watched) {
            std::lock_guard<std::mutex> lock(registryMutex());
            registry()[context] = {this, context->get_buffer2};
            context->get_buffer2 = &watched;
        }
        return FFMPEGInterface::avcodec_open2(context, codec, options);
    }

    void avcodec_free_context(AVCodecContext** context) override
    {
        const AVCodecContext* const going = *context;
        FFMPEGInterface::avcodec_free_context(context);
        std::lock_guard<std::mutex> lock(registryMutex());
        registry().erase(going);
    }

private:
    using GetBuffer = int (*)(AVCodecContext*, AVFrame*, int);
    struct Watched {
        PictureBufferWatch* watch;
        GetBuffer inner;
    };

    static std::mutex& registryMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::map<const AVCodecContext*, Watched>& registry()
    {
        static std::map<const AVCodecContext*, Watched> contexts;
        return contexts;
    }

    static int watched(AVCodecContext* context, AVFrame* frame, int flags)
    {
        Watched entry{};
        {
            std::lock_guard<std::mutex> lock(registryMutex());
            entry = registry().at(context);
        }
        const int status = entry.inner(context, frame, flags);
        if (status == 0)
            entry.watch->note(*frame);
        return status;
    }

    void forget()
    {
        m_buffers.clear();
        m_firstPlanes.clear();
        m_bytes = 0;
        m_format = -1;
        m_width = m_height = 0;
    }

    void note(const AVFrame& frame)
    {
        if (frame.format != m_format || frame.width != m_width || frame.height != m_height) {
            forget();
            m_format = frame.format;
            m_width = frame.width;
            m_height = frame.height;
        }
        for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame.buf[plane]; ++plane) {
            if (m_buffers.insert(frame.buf[plane]->data).second)
                m_bytes += frame.buf[plane]->size;
            if (plane == 0)
                m_firstPlanes.insert(frame.buf[plane]->data);
        }
    }

    std::set<const std::uint8_t*> m_buffers;
    std::set<const std::uint8_t*> m_firstPlanes;
    std::uint64_t m_bytes = 0;
    int m_format = -1;
    int m_width = 0;
    int m_height = 0;
};

} // namespace H264Testing
