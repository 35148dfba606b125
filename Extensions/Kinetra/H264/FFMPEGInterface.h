#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libswscale/swscale.h>
}

// The thin call layer over the FFmpeg calls of the H.264 decoder: each operation calls the FFmpeg
// function of the same name with the same arguments. The decoder holds it shared so that a test can
// pass a substitute that counts calls or injects errors. Written to FFmpeg 5: the packet is
// allocated and freed (av_packet_alloc, av_packet_free) where older FFmpeg reset a stack packet.
// Stateless; called on the decoder's thread.
class FFMPEGInterface {
public:
    virtual ~FFMPEGInterface() = default;

    virtual const AVCodec* avcodec_find_decoder(AVCodecID id);
    virtual AVCodecContext* avcodec_alloc_context3(const AVCodec* codec);
    virtual AVHWDeviceType av_hwdevice_find_type_by_name(const char* name);
    virtual const AVCodecHWConfig* avcodec_get_hw_config(const AVCodec* codec, int index);
    virtual int av_hwdevice_ctx_create(AVBufferRef** deviceContext, AVHWDeviceType type, const char* device,
                                       AVDictionary* options, int flags);
    virtual AVBufferRef* av_buffer_ref(const AVBufferRef* buffer);
    virtual void av_packet_unref(AVPacket* packet);
    virtual int avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options);
    virtual AVCodecParserContext* av_parser_init(int codecId);
    virtual AVFrame* av_frame_alloc();
    virtual SwsContext* sws_getContext(int srcW, int srcH, AVPixelFormat srcFormat, int dstW, int dstH,
                                       AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter,
                                       const double* param);
    virtual AVPacket* av_packet_alloc();
    virtual int av_parser_parse2(AVCodecParserContext* parser, AVCodecContext* context, uint8_t** outData, int* outSize,
                                 const uint8_t* data, int size, int64_t pts, int64_t dts, int64_t pos);
    virtual int avcodec_send_packet(AVCodecContext* context, const AVPacket* packet);
    virtual int avcodec_receive_frame(AVCodecContext* context, AVFrame* frame);
    virtual int sws_scale(SwsContext* context, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
                          int srcSliceH, uint8_t* const dst[], const int dstStride[]);
    virtual void av_frame_free(AVFrame** frame);
    virtual void av_parser_close(AVCodecParserContext* parser);
    virtual void avcodec_free_context(AVCodecContext** context);
    virtual void sws_freeContext(SwsContext* context);
    virtual void av_packet_free(AVPacket** packet);
    virtual void av_buffer_unref(AVBufferRef** buffer);
};
